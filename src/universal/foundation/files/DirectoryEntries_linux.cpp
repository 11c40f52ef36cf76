/*
 * Lists a directory by reading batches of kernel records into the object's buffer and handing them
 * out one at a time. The next batch overwrites the last, which is why a returned name is
 * short-lived.
 */
#include "DirectoryEntries.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The record the kernel writes for each entry.
struct KernelEntry {
    ino64_t inode;
    off64_t offset;
    unsigned short length;
    unsigned char type;
    // Only the start of the name, which runs on past the struct to its null character.
    char name[1];
};

}

DirectoryEntries::DirectoryEntries(const char* path)
    : m_descriptor(::open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC))
{
}

DirectoryEntries::~DirectoryEntries()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<DirectoryEntries::Entry> DirectoryEntries::next()
{
    while (m_descriptor >= 0) {
        if (m_offset >= m_filled) {
            long count = 0;
            do
                count = ::syscall(SYS_getdents64, m_descriptor, m_buffer.data(), m_buffer.size());
            while (count < 0 && errno == EINTR);
            // Zero is the end and a negative count an error; callers see both as no entry.
            if (count <= 0)
                return std::nullopt;
            m_filled = count;
            m_offset = 0;
        }
        const auto* entry = reinterpret_cast<const KernelEntry*>(m_buffer.data() + m_offset);
        // Records vary in size, so the step is the record's own length, not sizeof.
        m_offset += entry->length;
        if (!isDotOrDotDot(entry->name))
            return Entry{entry->name, entry->type};
    }
    return std::nullopt;
}
