#include "RegularFile.h"

#include <linux/magic.h>
#include <sys/statfs.h>

// The file systems whose files are views of processes, devices or the kernel.
bool RegularFile::isSystemFileSystemAt(const char* path)
{
    struct statfs info {};
    if (::statfs(path, &info) != 0)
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

