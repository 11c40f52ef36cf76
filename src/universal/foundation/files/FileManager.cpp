/*
 * Answers questions about files and directories straight from system calls, without keeping state
 * between calls. Each path is first turned into its exact bytes, and one that cannot be passed on
 * counts as missing. The listings share forEachEntry, which hands each visitor the open
 * directory's descriptor, so entries are examined relative to it and not by a new walk of the
 * path.
 */
#include "FileManager.h"

#include "DirectoryEntries.h"
#include "FileNameCodec.h"
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileManager::Attributes attributesFromStat(const struct stat& status)
{
    // Whole milliseconds, the rest cut off: 5 s and 250999999 ns give 5250.
    const qint64 milliseconds = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return {uint64_t(status.st_size), QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC), S_ISDIR(status.st_mode)};
}

FileManager::EntryType typeFromMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileManager::EntryType::RegularFile;
    if (S_ISDIR(mode))
        return FileManager::EntryType::Directory;
    if (S_ISLNK(mode))
        return FileManager::EntryType::SymbolicLink;
    return FileManager::EntryType::Other;
}

// Trusts the type in the listing and calls fstatat only for DT_UNKNOWN, which some file systems
// give for their entries. Pipes, sockets and devices are Other.
FileManager::EntryType typeOfListedEntry(int directory, const DirectoryEntries::Entry& entry)
{
    switch (entry.type) {
    case DT_REG:
        return FileManager::EntryType::RegularFile;
    case DT_DIR:
        return FileManager::EntryType::Directory;
    case DT_LNK:
        return FileManager::EntryType::SymbolicLink;
    case DT_UNKNOWN:
        break;
    default:
        return FileManager::EntryType::Other;
    }
    struct stat status;
    // Without AT_SYMLINK_NOFOLLOW a link would be given its target's type, unlike the DT_LNK case
    // above. An entry that vanished since it was listed becomes Missing.
    if (::fstatat(directory, entry.name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return FileManager::EntryType::Missing;
    return typeFromMode(status.st_mode);
}

// Calls visit(directory, entry) for every entry but "." and ".."; nothing when the directory cannot be opened.
template <typename Visit>
void forEachEntry(const QString& path, Visit visit)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    if (!native)
        return;
    // Lives through the whole loop, so the descriptor given to visit is valid only during that
    // call.
    DirectoryEntries entries(native->constData());
    while (const std::optional<DirectoryEntries::Entry> entry = entries.next())
        visit(entries.descriptor(), *entry);
}

}

QStringList FileManager::contentsOfDirectory(const QString& path)
{
    QStringList names;
    forEachEntry(path, [&names](int, const DirectoryEntries::Entry& entry) { names.append(FileNameCodec::decode(entry.name)); });
    // QString's operator< compares code units and ignores the locale; contentsOfDirectoryWithTypes
    // sorts the same way, and the two orders must stay equal.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<FileManager::TypedEntry> FileManager::contentsOfDirectoryWithTypes(const QString& path)
{
    std::vector<TypedEntry> entries;
    forEachEntry(path, [&entries](int directory, const DirectoryEntries::Entry& entry) {
        entries.push_back({FileNameCodec::decode(entry.name), typeOfListedEntry(directory, entry)});
    });
    std::sort(entries.begin(), entries.end(),
              [](const TypedEntry& left, const TypedEntry& right) { return left.name < right.name; });
    return entries;
}

std::vector<FileManager::Entry> FileManager::contentsOfDirectoryWithAttributes(const QString& path)
{
    std::vector<Entry> entries;
    forEachEntry(path, [&entries](int directory, const DirectoryEntries::Entry& entry) {
        Entry listed{FileNameCodec::decode(entry.name), std::nullopt};
        struct stat status;
        // On failure the entry is still listed, only without attributes, so the number of entries
        // does not depend on this call.
        if (::fstatat(directory, entry.name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            listed.attributes = attributesFromStat(status);
        entries.push_back(std::move(listed));
    });
    return entries;
}

std::optional<FileManager::Attributes> FileManager::attributesOfItem(const QString& path)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    struct stat status;
    // The test of native must come first, as there is no path to pass to lstat without it.
    if (!native || ::lstat(native->constData(), &status) != 0)
        return std::nullopt;
    return attributesFromStat(status);
}

FileManager::EntryType FileManager::typeOfItem(const QString& path)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    struct stat status;
    if (!native || ::lstat(native->constData(), &status) != 0)
        return EntryType::Missing;
    return typeFromMode(status.st_mode);
}

bool FileManager::isSymbolicLink(const QString& path)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    struct stat status;
    return native && ::lstat(native->constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool FileManager::fileExists(const QString& path)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    struct stat status;
    // stat follows links where lstat does not: for a dangling link this is false while
    // isSymbolicLink is true. A path that cannot be reached for lack of permission also counts as
    // absent.
    return native && ::stat(native->constData(), &status) == 0;
}

bool FileManager::isReadableDirectory(const QString& path)
{
    const std::optional<QByteArray> native = FileNameCodec::systemPath(path);
    struct stat status;
    // Listing the names needs read permission, reaching the entries needs search permission
    // (X_OK); either alone is not enough.
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && ::access(native->constData(), R_OK | X_OK) == 0;
}

std::optional<QByteArray> FileManager::contentsOfRegularFile(const QString& path, qint64 maxSize)
{
    const RegularFile file(path);
    // The size is checked before anything is read, and the limit is inclusive: with maxSize 100, a
    // file of 100 bytes is read and one of 101 is refused.
    if (!file.isOpen() || file.size() > maxSize)
        return std::nullopt;
    return file.readAll();
}
