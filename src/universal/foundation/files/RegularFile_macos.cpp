#include "RegularFile.h"

#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The device file system, whose files are never inventory data.
bool isDeviceFileSystem(int directory)
{
    struct statfs info {};
    return ::fstatfs(directory, &info) != 0 || std::strcmp(info.f_fstypename, "devfs") == 0;
}

bool isSameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}

int RegularFile::openInDirectory(const QByteArray& directoryPath, const QByteArray& name, qint64& size)
{
    const int directory = ::open(directoryPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return -1;
    struct stat entry {};
    int descriptor = -1;
    if (!isDeviceFileSystem(directory) && ::fstatat(directory, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(entry.st_mode))
        descriptor = ::openat(directory, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    ::close(directory);
    struct stat opened {};
    if (descriptor >= 0 && (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || !isSameFile(entry, opened))) {
        ::close(descriptor);
        return -1;
    }
    size = opened.st_size;
    return descriptor;
}
