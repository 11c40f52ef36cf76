#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Whole trees and durable names: what a crash-safe change of a directory
// needs besides copying and exchanging. Paths are FileNameCodec texts; a
// function that fails says why in failure.
class FileTree {
public:
    // Removes the entry and, for a directory, everything beneath it; links are removed, never followed.
    static bool removeTree(const QString& path, QString& failure);
    // Renames an entry; refused when something already has the new name.
    static bool rename(const QString& from, const QString& to, QString& failure);
    // Makes what was written to the file or directory durable (a directory: its entries' names).
    static bool syncPath(const QString& path, QString& failure);
    // Makes everything written to the file system holding the path durable (the platform's step).
    static bool syncFileSystem(const QString& path, QString& failure);
    // The same for every file system that holds one of the paths, each synced once.
    static bool syncFileSystems(const QStringList& paths, QString& failure);
    // The entry itself (device and file number) as a text that changes when another entry takes the
    // name; absent when nothing is there.
    static std::optional<QString> identity(const QString& path);
    // Moves the entry to the user's Trash (the desktop's trash folder, the Finder's on macOS); the path
    // it has there, or absent with failure said.
    static std::optional<QString> moveToTrash(const QString& path, QString& failure);
};
