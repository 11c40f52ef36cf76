#include "RegularFile.h"

#include "DirectoryReuse.h"
#include "FileNameCodec.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const QString& path)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    if (!native)
        return;
    const qsizetype slash = native->lastIndexOf('/');
    const QByteArray directory = slash < 0 ? QByteArrayLiteral(".") : slash == 0 ? QByteArrayLiteral("/") : native->left(slash);
    const QByteArray name = native->mid(slash + 1);
    if (!name.isEmpty())
        m_descriptor = openInDirectory(directory, name, m_size);
}

namespace {

bool isSameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}

// The entry must be a regular file before it is opened and the same file after, so that
// neither a link nor a swap between the two looks can make it something else.
int RegularFile::openInDirectory(const QByteArray& directoryPath, const QByteArray& name, qint64& size)
{
    DirectoryReuse* const reuse = DirectoryReuse::current();
    bool systemFileSystem = true;
    int directory = reuse ? reuse->descriptorFor(directoryPath, systemFileSystem) : -1;
    if (directory < 0) {
        directory = openDirectory(directoryPath);
        if (directory < 0)
            return -1;
        systemFileSystem = isSystemFileSystem(directory);
        if (reuse)
            reuse->keep(directoryPath, directory, systemFileSystem);
    }
    struct stat entry {};
    int descriptor = -1;
    if (!systemFileSystem && ::fstatat(directory, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(entry.st_mode))
        descriptor = openBeneath(directory, name.constData());
    if (!reuse)
        ::close(directory);
    struct stat opened {};
    if (descriptor >= 0 && (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || !isSameFile(entry, opened))) {
        ::close(descriptor);
        return -1;
    }
    size = opened.st_size;
    return descriptor;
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
