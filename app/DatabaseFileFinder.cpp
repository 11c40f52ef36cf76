/*
 * Walks a directory tree and lists the files that hold an SQLite database or are merely named like
 * one. findInDirectory() starts walkDirectory(), which calls itself for subdirectories and hands
 * other entries to examine(), where header and name decide the kind. One Walk is shared by all
 * levels, so its limits bound the whole search rather than each directory.
 */
#include "DatabaseFileFinder.h"

#include "FileManager.h"
#include "RegularFile.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

// The explicit length keeps the zero byte; without it the array would stop at 15 bytes.
const QByteArray DatabaseFileFinder::kSQLiteHeader = QByteArray("SQLite format 3\0", 16);

namespace {

struct Walk {
    const DatabaseFileFinder::Limits& limits;
    QString root;
    int visited = 0;
    std::vector<DatabaseFile> found;
};

void examine(Walk& walk, const QString& path, const QString& name)
{
    // The relative path drops the root and the slash after it: root /c and path /c/a/b.db give
    // a/b.db.
    DatabaseFile file{path, path.mid(walk.root.size() + 1), 0, DatabaseFile::Kind::NotSupported};
    // The guarded open takes regular files only: a pipe is never opened, as that would wait for a writer.
    const RegularFile opened(path);
    if (opened.isOpen()) {
        file.size = opened.size();
        // Content comes before name, so a database called notes.txt is listed, while a regular
        // file with neither the header nor a database's name is dropped.
        if (opened.read(0, DatabaseFileFinder::kSQLiteHeader.size()) == DatabaseFileFinder::kSQLiteHeader)
            file.kind = DatabaseFile::Kind::SQLite;
        else if (!DatabaseFileFinder::hasDatabaseName(name))
            return;
    } else if (DatabaseFileFinder::hasDatabaseName(name)) {
        file.kind = QFileInfo(path).isFile() ? DatabaseFile::Kind::Unreadable : DatabaseFile::Kind::NotRegularFile;
    } else {
        return;
    }
    walk.found.push_back(file);
}

void walkDirectory(Walk& walk, const QString& directory, int depth)
{
    const QStringList names = FileManager::contentsOfDirectory(directory);
    for (const QString& name : names) {
        // Once a limit is reached, the callers' loops meet the same test on their next entry, so
        // the whole walk unwinds.
        if (++walk.visited > walk.limits.entries || static_cast<int>(walk.found.size()) >= walk.limits.results)
            return;
        const QString path = directory + u'/' + name;
        // Links are skipped before the directory test, which keeps a link to a parent from sending
        // the walk round in circles.
        if (FileManager::isSymbolicLink(path) || DatabaseFileFinder::isCompanionName(name))
            continue;
        if (FileManager::isReadableDirectory(path)) {
            // The root is depth 1, so with a limit of 12 the entries of a directory at depth 12
            // are examined but its subdirectories are not entered.
            if (depth < walk.limits.depth)
                walkDirectory(walk, path, depth + 1);
            continue;
        }
        examine(walk, path, name);
    }
}

}

std::vector<DatabaseFile> DatabaseFileFinder::findInDirectory(const QString& directory, const Limits& limits)
{
    Walk walk{limits, directory, 0, {}};
    if (!FileManager::isSymbolicLink(directory))
        walkDirectory(walk, directory, 1);
    // Sorting comes after the limits have applied, so a search cut short holds the first files
    // met, not the first by path.
    std::sort(walk.found.begin(), walk.found.end(),
              [](const DatabaseFile& a, const DatabaseFile& b) { return a.relativePath < b.relativePath; });
    return walk.found;
}

bool DatabaseFileFinder::hasDatabaseName(const QString& name)
{
    static const QStringList extensions = {QStringLiteral("sqlite"), QStringLiteral("sqlite3"), QStringLiteral("sqlitedb"),
                                           QStringLiteral("db"), QStringLiteral("db3"), QStringLiteral("store"),
                                           QStringLiteral("realm"), QStringLiteral("database")};
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place does not count: .db is no match, while Notes.DB is.
    return dot > 0 && extensions.contains(name.mid(dot + 1).toLower());
}

bool DatabaseFileFinder::isCompanionName(const QString& name)
{
    return name.endsWith(QStringLiteral("-wal")) || name.endsWith(QStringLiteral("-shm"))
        || name.endsWith(QStringLiteral("-journal"));
}
