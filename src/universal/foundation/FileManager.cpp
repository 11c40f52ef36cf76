/*
 * Answers directory listings, attributes, existence checks and whole-file reads through POSIX
 * calls. A path first goes through nativePath, and one it refuses is treated like a missing item:
 * an empty listing, false or no value. Names found in a directory come back through
 * FileNameCodec::decode.
 */
#include "FileManager.h"

#include "FileNameCodec.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes the system calls take; absent for a text holding U+0000, which
// would otherwise name a shorter path than the one asked for.
std::optional<QByteArray> nativePath(const QString& path)
{
    QByteArray bytes = FileNameCodec::encode(path);
    if (bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

FileManager::Attributes attributesFromStat(const struct stat& status)
{
    // Whole milliseconds, the remainder cut off: 5 s and 250999999 ns give 5250.
    const qint64 milliseconds = qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
    return {uint64_t(status.st_size), QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC)};
}

bool isDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls visit(directory, entry) for every entry but "." and ".."; nothing when the directory cannot be opened.
template <typename Visit>
void forEachEntry(const QString& path, Visit visit)
{
    const std::optional<QByteArray> native = nativePath(path);
    DIR* directory = native ? ::opendir(native->constData()) : nullptr;
    if (!directory)
        return;
    // An entry is only good until the next readdir on the same stream, so visit has to take what
    // it needs before returning.
    while (const dirent* entry = ::readdir(directory)) {
        if (!isDotOrDotDot(entry->d_name))
            visit(directory, entry);
    }
    ::closedir(directory);
}

}

QStringList FileManager::contentsOfDirectory(const QString& path)
{
    QStringList names;
    forEachEntry(path, [&names](DIR*, const dirent* entry) { names.append(FileNameCodec::decode(entry->d_name)); });
    // readdir promises no order. The sort goes by code unit, so "B" comes before "a"; the listing
    // with attributes stays unsorted.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<FileManager::Entry> FileManager::contentsOfDirectoryWithAttributes(const QString& path)
{
    std::vector<Entry> entries;
    forEachEntry(path, [&entries](DIR* directory, const dirent* entry) {
        Entry listed{FileNameCodec::decode(entry->d_name), std::nullopt};
        struct stat status;
        // Looked up by the raw name inside the open directory, so no path is rebuilt from decoded
        // text. A symbolic link describes itself, and an entry that vanished meanwhile stays
        // listed without attributes.
        if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            listed.attributes = attributesFromStat(status);
        entries.push_back(std::move(listed));
    });
    return entries;
}

std::optional<FileManager::Attributes> FileManager::attributesOfItem(const QString& path)
{
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status;
    // lstat does not follow a final link: a dangling link has attributes here, while fileExists,
    // which follows it, answers false.
    if (!native || ::lstat(native->constData(), &status) != 0)
        return std::nullopt;
    return attributesFromStat(status);
}

bool FileManager::fileExists(const QString& path)
{
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status;
    return native && ::stat(native->constData(), &status) == 0;
}

bool FileManager::isReadableDirectory(const QString& path)
{
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status;
    // Reading the directory lists its names; reaching the entries behind them needs the execute
    // bit as well.
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && ::access(native->constData(), R_OK | X_OK) == 0;
}

std::optional<QByteArray> FileManager::contentsOfRegularFile(const QString& path, qint64 maxSize)
{
    // Non-blocking, so that opening a pipe whose writer never comes cannot hang us.
    const std::optional<QByteArray> native = nativePath(path);
    const int descriptor = native ? ::open(native->constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (descriptor < 0)
        return std::nullopt;
    struct stat info {};
    // Checked on the open descriptor rather than the path, so the file tested is the one read even
    // if the path is replaced in between.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize) {
        ::close(descriptor);
        return std::nullopt;
    }
    // One byte more than the size, to notice a file that grew since the stat.
    const qint64 expected = info.st_size;
    QByteArray data(expected + 1, Qt::Uninitialized);
    qint64 filled = 0;
    // One read may deliver less than asked for, hence the loop.
    while (filled < data.size()) {
        const ssize_t count = ::read(descriptor, data.data() + filled, static_cast<size_t>(data.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        filled += count;
    }
    ::close(descriptor);
    // With a size of 10 the buffer takes 11 bytes; filling all 11 means the file grew, and nothing
    // is answered.
    if (filled > expected)
        return std::nullopt;
    data.truncate(filled);
    return data;
}
