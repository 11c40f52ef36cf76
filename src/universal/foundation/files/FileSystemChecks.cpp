/*
 * Links the objects alive on one thread into a stack, t_current on top and m_outer beneath, each
 * with its own list of devices and first answers.
 */
#include "FileSystemChecks.h"

#include <algorithm>

namespace {

thread_local FileSystemChecks* t_current = nullptr;

}

FileSystemChecks::FileSystemChecks()
    : m_outer(t_current)
{
    t_current = this;
}

FileSystemChecks::~FileSystemChecks()
{
    t_current = m_outer;
}

FileSystemChecks* FileSystemChecks::current()
{
    return t_current;
}

std::optional<bool> FileSystemChecks::isSystemFileSystem(quint64 device) const
{
    const auto known = std::find_if(m_known.begin(), m_known.end(), [device](const auto& each) { return each.first == device; });
    if (known == m_known.end())
        return std::nullopt;
    return known->second;
}

void FileSystemChecks::remember(quint64 device, bool isSystemFileSystem)
{
    // The optional is tested, not its value, so a stored false also blocks a second entry.
    if (!this->isSystemFileSystem(device))
        m_known.emplace_back(device, isSystemFileSystem);
}
