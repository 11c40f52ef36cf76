#include "RegularFile.h"

#include <cstring>

#include <sys/mount.h>

// The device file system, whose files are never inventory data.
bool RegularFile::isSystemFileSystemAt(const char* path)
{
    struct statfs info {};
    return ::statfs(path, &info) != 0 || std::strcmp(info.f_fstypename, "devfs") == 0;
}

