#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The file system as the inventory reads it: directory listings with hidden
// entries, the attributes of an entry itself (a link is not followed), and
// existence and readability tests.
//
// Name listings come in code-unit order of the names, so that every rule that
// depends on the listing order gives the same answer on every file system.
// Names and paths are FileNameCodec texts: a name that is not valid UTF-8 is
// listed with its undecodable bytes kept, so a path built from it reaches the
// same entry again (show such names through FileNameCodec::displayText).
class FileManager {
public:
    struct Attributes {
        uint64_t size = 0;
        QDateTime modificationDate;
        // A directory itself, not a link to one.
        bool isDirectory = false;
    };

    // What an entry itself is (a symbolic link is not followed).
    enum class EntryType { Missing, RegularFile, Directory, SymbolicLink, Other };

    struct Entry {
        QString name;
        // Absent when the entry could not be examined (for example it vanished after the listing).
        std::optional<Attributes> attributes;
    };

    struct TypedEntry {
        QString name;
        EntryType type = EntryType::Missing;
    };

    // The entry names of a directory, "." and ".." left out; empty when it is missing or unreadable.
    static QStringList contentsOfDirectory(const QString& path);
    // The same names in the same order, each with the type of the entry itself, taken from the listing
    // (one lstat only where the file system does not tell types): links are told without a path walk each.
    static std::vector<TypedEntry> contentsOfDirectoryWithTypes(const QString& path);
    // The entries with each one's own size and modification date, read in one pass over the directory
    // and left in the file system's order (large folders are surveyed, not shown).
    static std::vector<Entry> contentsOfDirectoryWithAttributes(const QString& path);

    // The size and modification date of the item itself (a symbolic link answers for the link).
    static std::optional<Attributes> attributesOfItem(const QString& path);
    // The type of the entry itself, with one lstat.
    static EntryType typeOfItem(const QString& path);
    // Whether the entry itself is a symbolic link (whatever it points to, or nothing).
    static bool isSymbolicLink(const QString& path);
    // Whether something exists at the path, following symbolic links (a dangling link is nothing).
    static bool fileExists(const QString& path);
    // Whether the path is a directory whose entries this process may list and open.
    static bool isReadableDirectory(const QString& path);
    // The bytes of a regular file of at most maxSize bytes, with one open and
    // one stat; absent for anything else (a directory, a device or pipe, a
    // larger file, or one that grew while it was read).
    static std::optional<QByteArray> contentsOfRegularFile(const QString& path, qint64 maxSize);
};
