/*
 * Walks a directory tree with nftw and turns each entry below the root into a value in a sorted
 * map, so that two trees compare as plain data. of() sets the thread-local state, runs the walk
 * and clears the pointer; record() is called back per entry, cuts the root off its path and stores
 * what contentsOf() gives, with mode and time added. describe() prints the map in key order.
 */
#include "TreeSnapshot.h"

#include "FileNameCodec.h"

#include <QCryptographicHash>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// nftw passes its callback no argument of the caller's, so record() finds its map through this
// pointer, which is set only while of() walks. Being per thread, walks on two threads do not mix.
thread_local TreeSnapshot::Snapshot* g_snapshot = nullptr;
thread_local qsizetype g_rootLength = 0;

QByteArray contentsOf(const char* path, const struct stat& status)
{
    if (S_ISLNK(status.st_mode)) {
        QByteArray target(qsizetype(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(path, target.data(), size_t(target.size()));
        return "link:" + target.left(length < 0 ? 0 : length);
    }
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? "dir" : "special";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    FILE* stream = ::fopen(path, "rb");
    if (stream) {
        char buffer[65536];
        size_t read = 0;
        while ((read = ::fread(buffer, 1, sizeof buffer, stream)) > 0)
            hash.addData(QByteArrayView(buffer, qsizetype(read)));
        ::fclose(stream);
    }
    return "file:" + hash.result().toHex();
}

int record(const char* path, const struct stat* status, int, struct FTW* position)
{
    if (position->level == 0)
        return 0;
    // For the root "/tmp/t" the length is 6, and "/tmp/t/a/b" becomes "a/b": the extra one skips
    // the slash.
    const QByteArray relative = QByteArray(path).mid(g_rootLength + 1);
    // A link's own mode is not kept by every system; its target and time are.
    const QByteArray mode = S_ISLNK(status->st_mode) ? QByteArray("-") : QByteArray::number(status->st_mode & 07777, 8);
    g_snapshot->insert(relative, contentsOf(path, *status) + " mode " + mode + " mtime "
                                     + QByteArray::number(qlonglong(status->st_mtim.tv_sec)) + "."
                                     + QByteArray::number(qlonglong(status->st_mtim.tv_nsec)));
    return 0;
}

}

TreeSnapshot::Snapshot TreeSnapshot::of(const QString& root)
{
    Snapshot snapshot;
    const QByteArray path = FileNameCodec::encode(root);
    g_snapshot = &snapshot;
    g_rootLength = path.size();
    ::nftw(path.constData(), record, 16, FTW_PHYS);
    g_snapshot = nullptr;
    return snapshot;
}

QString TreeSnapshot::describe(const Snapshot& snapshot)
{
    QString text;
    for (auto entry = snapshot.begin(); entry != snapshot.end(); ++entry)
        text += FileNameCodec::displayText(FileNameCodec::decode(entry.key())) + u' ' + QString::fromUtf8(entry.value()) + u'\n';
    return text;
}
