/*
 * Holds a flock on an open directory descriptor; a failure at any step leaves the object unlocked.
 */
#include "DirectoryLock.h"

#include "FileNameCodec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DirectoryLock::DirectoryLock(const QString& directory)
{
    const std::optional<QByteArray> path = FileNameCodec::systemPath(directory);
    if (!path)
        return;
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor and
    // prolonging the lock.
    const int descriptor = ::open(path->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return;
    }
    m_descriptor = descriptor;
}

DirectoryLock::~DirectoryLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}
