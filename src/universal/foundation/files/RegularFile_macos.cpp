#include "RegularFile.h"

#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>

int RegularFile::openDirectory(const QByteArray& directory)
{
    return ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The device file system, whose files are never inventory data.
bool RegularFile::isSystemFileSystem(int directory)
{
    struct statfs info {};
    return ::fstatfs(directory, &info) != 0 || std::strcmp(info.f_fstypename, "devfs") == 0;
}

int RegularFile::openBeneath(int directory, const char* name)
{
    return ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}
