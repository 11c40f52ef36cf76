#include "RegularFile.h"

#include "FileNameCodec.h"
#include "FileSystemChecks.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const QString& path)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    // A path ending in a slash names a directory, never a regular file.
    if (native && !native->isEmpty() && !native->endsWith('/'))
        m_descriptor = openChecked(*native, m_size, m_missing);
}

namespace {

bool isSameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}

// The entry must be a regular file before it is opened and the same file after, so that
// neither a link nor a swap between the two looks can make it something else.
int RegularFile::openChecked(const QByteArray& path, qint64& size, bool& missing)
{
    struct stat entry {};
    if (::fstatat(AT_FDCWD, path.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        missing = errno == ENOENT || errno == ENOTDIR;
        return -1;
    }
    if (!S_ISREG(entry.st_mode) || isOnSystemFileSystem(path, quint64(entry.st_dev)))
        return -1;
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return -1;
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || !isSameFile(entry, opened)) {
        ::close(descriptor);
        return -1;
    }
    size = opened.st_size;
    return descriptor;
}

bool RegularFile::isOnSystemFileSystem(const QByteArray& path, quint64 device)
{
    FileSystemChecks* const checks = FileSystemChecks::current();
    if (checks) {
        if (const std::optional<bool> known = checks->isSystemFileSystem(device))
            return *known;
    }
    const bool system = isSystemFileSystemAt(path.constData());
    if (checks)
        checks->remember(device, system);
    return system;
}

RegularFile::~RegularFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<QByteArray> RegularFile::read(qint64 offset, qint64 length) const
{
    if (!isOpen() || offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
        return std::nullopt;
    QByteArray bytes = readUpTo(offset, length, length);
    if (bytes.size() != length)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> RegularFile::readAll() const
{
    if (!isOpen())
        return std::nullopt;
    // One byte more than the size, to notice a file that grew since it was opened; a read that
    // comes back with exactly the size has met the end, so a file of known size takes one read.
    QByteArray bytes = readUpTo(0, m_size + 1, m_size);
    if (bytes.size() != m_size)
        return std::nullopt;
    return bytes;
}

QByteArray RegularFile::readUpTo(qint64 offset, qint64 length, qint64 expected) const
{
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < length) {
        const ssize_t count = ::pread(m_descriptor, bytes.data() + filled, static_cast<size_t>(length - filled),
                                      static_cast<off_t>(offset + filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        filled += count;
        if (filled == expected)
            break;
    }
    bytes.truncate(filled);
    return bytes;
}
