#include "RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The file systems whose files are views of processes, devices or the kernel.
bool isKernelFileSystem(int directory)
{
    struct statfs info {};
    if (::fstatfs(directory, &info) != 0)
        return true;
    switch (info.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
        return true;
    default:
        return false;
    }
}

// Opens the entry beneath the directory with no link followed; the plain
// no-follow open serves kernels without openat2.
int openBeneath(int directory, const char* name)
{
    open_how how {};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long descriptor = ::syscall(SYS_openat2, directory, name, &how, sizeof how);
    if (descriptor >= 0 || (errno != ENOSYS && errno != EPERM))
        return int(descriptor);
    return ::openat(directory, name, int(how.flags));
}

bool isSameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}

int RegularFile::openInDirectory(const QByteArray& directoryPath, const QByteArray& name, qint64& size)
{
    const int directory = ::open(directoryPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return -1;
    struct stat entry {};
    int descriptor = -1;
    if (!isKernelFileSystem(directory) && ::fstatat(directory, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(entry.st_mode))
        descriptor = openBeneath(directory, name.constData());
    ::close(directory);
    struct stat opened {};
    if (descriptor >= 0 && (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || !isSameFile(entry, opened))) {
        ::close(descriptor);
        return -1;
    }
    size = opened.st_size;
    return descriptor;
}
