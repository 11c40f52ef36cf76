#pragma once

#include "DatabaseFile.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Finds the databases of a data container by their first 16 bytes
// ("SQLite format 3" and a zero byte), whatever their names, and the files
// named like a database that are not SQLite. The walk is bounded in depth and
// in entries, never follows a symbolic link, and reads only the header of
// regular files through the guarded open; it runs off the main thread.
class DatabaseFileFinder {
public:
    struct Limits {
        int depth = 12;
        int entries = 50000;
        int results = 500;
    };

    static const QByteArray kSQLiteHeader;

    // The files found, in path order.
    static std::vector<DatabaseFile> findInDirectory(const QString& directory, const Limits& limits);
    static std::vector<DatabaseFile> findInDirectory(const QString& directory) { return findInDirectory(directory, Limits()); }

    // Whether a name is one a user might expect to be a database (by its extension).
    static bool hasDatabaseName(const QString& name);
    // Whether a name is one of SQLite's companions (-wal, -shm, -journal), which are never listed.
    static bool isCompanionName(const QString& name);
};
