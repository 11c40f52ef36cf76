/*
 * Removes, renames, syncs and identifies file system entries through POSIX calls, with Qt used for
 * the trash. Each path first becomes system bytes through FileNameCodec, and a path with no such
 * form fails as EINVAL. Removal is a recursion between removeEntry and removeContents that works
 * relative to open directory descriptors, so an exchanged parent path cannot lead it elsewhere.
 * Failures are written as path and system reason into the caller's string, and the first one ends
 * the work, leaving what was already done in place.
 */
#include "FileTree.h"

#include "FileNameCodec.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Returning false lets callers write "call succeeded || failWith(...)", so the text is set only on
// failure.
bool failWith(QString& failure, const QString& path, int error)
{
    failure = QStringLiteral("%1: %2").arg(path, reason(error));
    return false;
}

// Empties the open directory, then removes name from parent.
bool removeEntry(int parent, const char* name, const QString& path, QString& failure);

bool removeContents(int directory, const QString& path, QString& failure)
{
    // An entry of a directory without write permission cannot be removed, even by its owner.
    ::fchmod(directory, S_IRWXU);
    // The stream owns the descriptor it is given and closedir closes it. A duplicate is handed
    // over so that directory stays usable for removing the entries and for the caller's own close.
    const int listed = ::dup(directory);
    DIR* stream = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!stream) {
        if (listed >= 0)
            ::close(listed);
        return failWith(failure, path, errno);
    }
    bool removed = true;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QString child = path + u'/' + FileNameCodec::decode(entry->d_name);
        if (!removeEntry(directory, entry->d_name, child, failure)) {
            removed = false;
            break;
        }
    }
    ::closedir(stream);
    return removed;
}

bool removeEntry(int parent, const char* name, const QString& path, QString& failure)
{
    struct stat status {};
    // An entry that is already gone counts as removed, so another process deleting in the same
    // tree does not make the removal fail.
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failWith(failure, path, errno);
    if (!S_ISDIR(status.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT || failWith(failure, path, errno);
    // If a link takes the directory's name after fstatat, O_NOFOLLOW makes this open fail instead
    // of leading the removal into the link's target.
    const int directory = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return failWith(failure, path, errno);
    const bool emptied = removeContents(directory, path, failure);
    ::close(directory);
    if (!emptied)
        return false;
    // AT_REMOVEDIR succeeds only on an empty directory, hence the emptying first.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT || failWith(failure, path, errno);
}

}

bool FileTree::removeTree(const QString& path, QString& failure)
{
    const std::optional<QByteArray> bytes = FileNameCodec::systemPath(path);
    if (!bytes)
        return failWith(failure, path, EINVAL);
    return removeEntry(AT_FDCWD, bytes->constData(), path, failure);
}

bool FileTree::rename(const QString& from, const QString& to, QString& failure)
{
    const std::optional<QByteArray> source = FileNameCodec::systemPath(from);
    const std::optional<QByteArray> target = FileNameCodec::systemPath(to);
    if (!source || !target)
        return failWith(failure, from, EINVAL);
    // The system's rename would silently replace an existing file. lstat also finds a link whose
    // target is missing, so such a link blocks the new name too.
    struct stat status {};
    if (::lstat(target->constData(), &status) == 0)
        return failWith(failure, to, EEXIST);
    return ::rename(source->constData(), target->constData()) == 0 || failWith(failure, from, errno);
}

bool FileTree::syncPath(const QString& path, QString& failure)
{
    const std::optional<QByteArray> bytes = FileNameCodec::systemPath(path);
    // A read-only descriptor is enough for fsync, and O_NONBLOCK keeps the open from waiting on a
    // pipe with no writer.
    const int descriptor = bytes ? ::open(bytes->constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK) : -1;
    if (descriptor < 0)
        return failWith(failure, path, bytes ? errno : EINVAL);
    const bool synced = ::fsync(descriptor) == 0;
    // Kept before close, which may set errno itself.
    const int error = errno;
    ::close(descriptor);
    return synced || failWith(failure, path, error);
}

bool FileTree::syncFileSystems(const QStringList& paths, QString& failure)
{
    // Devices already done. For paths on devices 5, 5 and 7 the second is skipped, so two syncs
    // are made.
    QList<dev_t> synced;
    for (const QString& path : paths) {
        const std::optional<QByteArray> bytes = FileNameCodec::systemPath(path);
        struct stat status {};
        if (!bytes || ::lstat(bytes->constData(), &status) != 0)
            return failWith(failure, path, bytes ? errno : EINVAL);
        if (synced.contains(status.st_dev))
            continue;
        if (!syncFileSystem(path, failure))
            return false;
        synced.append(status.st_dev);
    }
    return true;
}

std::optional<QString> FileTree::identity(const QString& path)
{
    const std::optional<QByteArray> bytes = FileNameCodec::systemPath(path);
    struct stat status {};
    if (!bytes || ::lstat(bytes->constData(), &status) != 0)
        return std::nullopt;
    // Device 2049 and file number 131 give "2049:131". A link is identified as itself, since lstat
    // does not follow it.
    return QStringLiteral("%1:%2").arg(qulonglong(status.st_dev)).arg(qulonglong(status.st_ino));
}

std::optional<QString> FileTree::moveToTrash(const QString& path, QString& failure)
{
    // The desktop's trash lives in the user's data folder, which a fresh account may not have yet.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile entry(path);
    if (!entry.moveToTrash()) {
        failure = QStringLiteral("%1: %2").arg(path, entry.errorString());
        return std::nullopt;
    }
    // After a successful move the QFile no longer carries the path it was constructed with.
    return entry.fileName();
}
