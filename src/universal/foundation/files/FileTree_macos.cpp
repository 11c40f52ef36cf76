#include "FileTree.h"

#include "FileNameCodec.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// The system has no per-file-system sync: every dirty buffer is written, then the drive is told to
// empty its own cache.
bool FileTree::syncFileSystem(const QString& path, QString& failure)
{
    ::sync();
    const std::optional<QByteArray> bytes = FileNameCodec::systemPath(path);
    const int descriptor = bytes ? ::open(bytes->constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) : -1;
    bool synced = descriptor >= 0 && ::fcntl(descriptor, F_FULLFSYNC) == 0;
    const int error = errno;
    if (descriptor >= 0)
        ::close(descriptor);
    if (!synced)
        failure = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(bytes ? error : EINVAL)));
    return synced;
}
