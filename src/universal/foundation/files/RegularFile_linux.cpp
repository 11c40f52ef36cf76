#include "RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

int RegularFile::openDirectory(const QByteArray& directory)
{
    return ::open(directory.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The file systems whose files are views of processes, devices or the kernel.
bool RegularFile::isSystemFileSystem(int directory)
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

// No link followed anywhere beneath the directory; the plain no-follow open serves kernels without openat2.
int RegularFile::openBeneath(int directory, const char* name)
{
    open_how how {};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long descriptor = ::syscall(SYS_openat2, directory, name, &how, sizeof how);
    if (descriptor >= 0 || (errno != ENOSYS && errno != EPERM))
        return int(descriptor);
    return ::openat(directory, name, int(how.flags));
}
