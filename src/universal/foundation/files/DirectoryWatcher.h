#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

#include <cstddef>
#include <optional>

// Tells when the entries of watched directories change (an entry created,
// removed, renamed, or the directory itself removed), through the platform's
// file-system notifications (inotify on Linux, FSEvents on macOS).
//
// The platform bounds how many directories one user may watch. A directory
// that exists but cannot be watched is reported back, so that the owner can
// fall back to refreshing on request.
class DirectoryWatcher : public QObject {
    Q_OBJECT

public:
    explicit DirectoryWatcher(QObject* parent = nullptr);

    // Watches exactly these directories from now on (those no longer named are
    // dropped, those still named are kept). Answers the ones that exist but could
    // not be watched.
    QStringList watchDirectories(const QStringList& directories);
    QStringList directories() const { return m_watcher.directories(); }

    // At most that many directories are watched, as if the platform's limit were
    // that low; absent (the default) leaves the platform's own limit.
    void setWatchLimit(std::optional<std::size_t> limit) { m_watchLimit = limit; }

signals:
    void directoryChanged(const QString& directory);

private:
    QFileSystemWatcher m_watcher;
    std::optional<std::size_t> m_watchLimit;
};
