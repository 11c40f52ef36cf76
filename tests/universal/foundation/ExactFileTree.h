#pragma once

#include <QString>

// Test trees whose names need not be UTF-8: Qt's own removal re-encodes
// names and leaves such entries behind, so tests remove them through the
// exact bytes of their FileNameCodec paths.
namespace ExactFileTree {

// Removes the directory and everything under it (links themselves, never what they point to).
void remove(const QString& path);

}
