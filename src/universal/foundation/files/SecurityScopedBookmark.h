#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A persistent grant to read a directory the user chose, kept in the user
// defaults as bytes.
//
// Linux has no sandbox grants: the bookmark is the directory's absolute path
// (UTF-8), resolving gives the path back, and "accessing" succeeds when the
// directory is readable. A macOS build keeps the same interface and puts its
// security-scoped bookmark calls in SecurityScopedBookmark.cpp.
class SecurityScopedBookmark {
public:
    // The bookmark for a directory; absent for an empty path.
    static std::optional<QByteArray> bookmarkDataForPath(const QString& path);
    // The directory a bookmark names; absent when the bytes name no absolute path.
    static std::optional<QString> resolveBookmarkData(const QByteArray& data);
    // Starts access to a resolved directory for the rest of the run; false when it cannot be read.
    static bool startAccessing(const QString& path);
    // Whether a directory the process cannot read may become readable by a grant the user
    // gives (a sandbox): false on Linux, where only the file system's own rights count.
    static bool grantsAreNeeded();
};
