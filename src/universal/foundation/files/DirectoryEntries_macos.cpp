/*
 * Lists a directory through a C library stream opened over the object's own descriptor, which
 * stays available for looking up entries relative to it.
 */
#include "DirectoryEntries.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}

DirectoryEntries::DirectoryEntries(const char* path)
    : m_descriptor(::open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC))
{
    if (m_descriptor >= 0)
        m_stream = ::fdopendir(m_descriptor);
    // Without a stream the descriptor still belongs to this object, so it is closed here, and -1
    // makes isOpen report the failure.
    if (!m_stream && m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

DirectoryEntries::~DirectoryEntries()
{
    // The stream owns the descriptor.
    if (m_stream)
        ::closedir(m_stream);
}

std::optional<DirectoryEntries::Entry> DirectoryEntries::next()
{
    while (m_stream) {
        const dirent* entry = ::readdir(m_stream);
        if (!entry)
            return std::nullopt;
        // The name points into the stream's storage, which a later readdir may overwrite.
        if (!isDotOrDotDot(entry->d_name))
            return Entry{entry->d_name, entry->d_type};
    }
    return std::nullopt;
}
