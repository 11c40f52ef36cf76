#include "TreeCopier.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

void TreeCopier::timesOf(const struct stat& status, struct timespec* times)
{
    times[0] = status.st_atim;
    times[1] = status.st_mtim;
}

// The kernel copies (and may share the blocks on file systems that can); where it cannot between these two
// files, the buffer does.
bool TreeCopier::copyData(int from, int to, uint64_t size)
{
    constexpr std::size_t kPiece = 8 * 1024 * 1024;
    bool first = true;
    for (;;) {
        if (m_progress.isCancelled()) {
            errno = 0;
            return false;
        }
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, kPiece, 0);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied < 0 && first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return copyDataThroughBuffer(from, to);
        if (copied < 0)
            return false;
        // Some file systems answer 0 at once for a file with data; the buffer reads what is there.
        if (copied == 0)
            return first && size > 0 ? copyDataThroughBuffer(from, to) : true;
        first = false;
        m_progress.bytes += uint64_t(copied);
    }
}
