#pragma once

#include "CopyProgress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct stat;
struct timespec;

// Copies a directory tree without ever following a symbolic link: every
// entry is opened relative to its already opened directory with no-follow
// flags, links are made again as links holding the same target text,
// sockets, FIFOs and devices are left out (and listed in skipped()), and
// modes and modification times are kept. Names are bytes: a name that is
// not UTF-8 arrives as it was (paths are FileNameCodec texts). File data
// streams through one reused buffer (or the kernel's own copy where it has
// one), so a file of any size costs the same memory; progress is counted in
// a CopyProgress, whose cancel stops the copy between two pieces.
class TreeCopier {
public:
    // Trees nested deeper than this are refused rather than copied (each level holds a descriptor).
    static constexpr int kMaximumDepth = 256;

    // Which top-level entries of the source take part; every entry when empty.
    using TopLevelFilter = std::function<bool(const QString& name)>;

    // What a walk of the source found before copying.
    struct Survey {
        uint64_t files = 0;
        uint64_t bytes = 0;
        // The first entry that cannot be read, with why; absent when every one can.
        std::optional<QString> unreadable;
        QString reason;
    };

    enum class Outcome { Copied, Failed, Cancelled };

    explicit TreeCopier(CopyProgress& progress);

    // Walks the tree as copyContents would, opening every directory and regular file to read.
    static Survey survey(const QString& source, const TopLevelFilter& filter = {});

    // Copies the entries of the directory source into the existing directory destination (which keeps
    // its own mode and times). After a failure or a cancel the destination holds part of the copy.
    Outcome copyContents(const QString& source, const QString& destination, const TopLevelFilter& filter = {});
    // Why the last copy failed (the path and the system's reason).
    const QString& failure() const { return m_failure; }
    // The entries left out of the last copy because they are neither files, directories nor links.
    const QStringList& skipped() const { return m_skipped; }

private:
    bool copyDirectory(int source, int destination, const QString& path, int depth, const TopLevelFilter& filter);
    bool copyEntry(int source, int destination, const QByteArray& name, const QString& path, int depth);
    bool copySubdirectory(int source, int destination, const QByteArray& name, const QString& path,
                          const struct stat& status, int depth);
    bool copyRegularFile(int source, int destination, const QByteArray& name, const QString& path,
                         const struct stat& status);
    bool copySymbolicLink(int source, int destination, const QByteArray& name, const QString& path,
                          const struct stat& status);
    // The platform's steps: the access and modification times of a status, as utimensat takes them;
    static void timesOf(const struct stat& status, struct timespec* times);
    // and the data of one open file into another, the progress counted as it goes;
    // false with errno set on failure, false with errno 0 when cancelled.
    bool copyData(int from, int to, uint64_t size);
    // Through the reused buffer: the portable way.
    bool copyDataThroughBuffer(int from, int to);
    bool fail(const QString& path, int error);

    CopyProgress& m_progress;
    std::vector<char> m_buffer;
    QString m_failure;
    QStringList m_skipped;
};
