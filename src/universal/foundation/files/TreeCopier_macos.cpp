/*
 * The macOS steps of the copy: file data goes only through the reused buffer.
 */
#include "TreeCopier.h"

#include <sys/stat.h>

void TreeCopier::timesOf(const struct stat& status, struct timespec* times)
{
    times[0] = status.st_atimespec;
    times[1] = status.st_mtimespec;
}

bool TreeCopier::copyData(int from, int to, uint64_t)
{
    return copyDataThroughBuffer(from, to);
}
