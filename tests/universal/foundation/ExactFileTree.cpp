/*
 * Deletes a tree by walking it with nftw on the encoded path and removing each entry.
 */
#include "ExactFileTree.h"

#include "FileNameCodec.h"

#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>

namespace {

// FTW_DEPTH visits contents first, so directories are empty when their turn comes; returning 0
// keeps the walk going even if a removal failed.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

}

void ExactFileTree::remove(const QString& path)
{
    ::nftw(FileNameCodec::encode(path).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
