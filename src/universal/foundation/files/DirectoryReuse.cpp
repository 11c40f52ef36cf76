/*
 * Lets nested scopes on one thread share an open directory: each object takes over the thread's
 * current slot and gives it back when destroyed, so objects must end in reverse order on the
 * thread that made them.
 */
#include "DirectoryReuse.h"

#include <unistd.h>

namespace {

thread_local DirectoryReuse* t_current = nullptr;

}

DirectoryReuse::DirectoryReuse()
    : m_outer(t_current)
{
    t_current = this;
}

DirectoryReuse::~DirectoryReuse()
{
    t_current = m_outer;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

DirectoryReuse* DirectoryReuse::current()
{
    return t_current;
}

int DirectoryReuse::descriptorFor(const QByteArray& path, bool& isSystemFileSystem) const
{
    // On a miss isSystemFileSystem is left untouched, so it means something only when the result
    // is not -1.
    if (m_descriptor < 0 || path != m_path)
        return -1;
    isSystemFileSystem = m_isSystemFileSystem;
    return m_descriptor;
}

void DirectoryReuse::keep(const QByteArray& path, int descriptor, bool isSystemFileSystem)
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_path = path;
    m_descriptor = descriptor;
    m_isSystemFileSystem = isSystemFileSystem;
}
