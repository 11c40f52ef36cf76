#include "DirectoryWatcher.h"

#include <QFileInfo>
#include <QSet>

DirectoryWatcher::DirectoryWatcher(QObject* parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DirectoryWatcher::directoryChanged);
}

QStringList DirectoryWatcher::watchDirectories(const QStringList& directories)
{
    const QSet<QString> wanted(directories.begin(), directories.end());
    QStringList dropped;
    for (const QString& directory : m_watcher.directories()) {
        if (!wanted.contains(directory))
            dropped.append(directory);
    }
    if (!dropped.isEmpty())
        m_watcher.removePaths(dropped);

    const QStringList watched = m_watcher.directories();
    const QSet<QString> current(watched.begin(), watched.end());
    QStringList added;
    QSet<QString> seen;
    for (const QString& directory : directories) {
        if (!current.contains(directory) && !seen.contains(directory)) {
            seen.insert(directory);
            added.append(directory);
        }
    }
    QStringList refused;
    if (m_watchLimit) {
        const std::size_t room = *m_watchLimit > std::size_t(watched.size()) ? *m_watchLimit - std::size_t(watched.size()) : 0;
        if (std::size_t(added.size()) > room) {
            refused = added.mid(qsizetype(room));
            added.resize(qsizetype(room));
        }
    }
    if (!added.isEmpty())
        refused += m_watcher.addPaths(added);

    // A directory that vanished since it was named is no failure of the watcher.
    QStringList unwatchable;
    for (const QString& directory : refused) {
        if (QFileInfo(directory).isDir())
            unwatchable.append(directory);
    }
    return unwatchable;
}
