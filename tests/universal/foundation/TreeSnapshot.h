#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Everything a copy must keep of a directory tree, taken without following
// links: for each entry below the root (its path relative to the root, as
// bytes), its kind, permission bits, modification time to the nanosecond,
// and its contents (a file's bytes, a link's target text). Two trees are
// the same to a user when their snapshots are equal.
namespace TreeSnapshot {

using Snapshot = QMap<QByteArray, QByteArray>;

// The root's own mode and times are left out: they belong to where it is kept.
Snapshot of(const QString& root);
// A readable line per entry, for a failed comparison.
QString describe(const Snapshot& snapshot);

}
