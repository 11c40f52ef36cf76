#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstddef>
#include <memory>
#include <optional>

class DirectoryWatcherBackend;

// Tells what changed in watched directories: an entry created, removed,
// renamed or written in place, or the directory itself gone, each with the
// path it happened to, through the platform's file-system notifications
// (inotify on Linux; elsewhere Qt's watcher, which sees entries come and go
// but no writes in place).
//
// Watches are bounded: by setWatchLimit, else by a budget well under the
// platform's own limit. The directories beyond it are checked instead by a
// cheap periodic look at their own attributes (no listing, no reading), and a
// change found so is reported for the directory itself. Nothing is polled
// while every directory is watched.
class DirectoryWatcher : public QObject {
    Q_OBJECT

public:
    enum class Change {
        // An entry appeared (created, or renamed into the directory).
        Created,
        // An entry went (removed, or renamed out of the directory).
        Removed,
        // An entry was written or its attributes changed; also what a poll reports for its directory.
        Modified,
        // The watched directory itself was removed or renamed.
        DirectoryGone,
        // The platform dropped events: anything may have changed.
        Overflow,
    };

    struct Event {
        // The watched directory the event came from.
        QString directory;
        // The entry it happened to; the directory itself for DirectoryGone, Overflow and polled changes.
        QString path;
        Change change;
    };

    // The periodic check of the directories beyond the budget.
    static constexpr int kPollInterval = 3000;
    // The budget when the platform's limit is high; a quarter of the limit when that is less.
    static constexpr std::size_t kDefaultWatchBudget = 32768;

    explicit DirectoryWatcher(QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    // Watches exactly these directories from now on, the first ones first when
    // not all fit (those no longer named are dropped, those still named are
    // kept). Answers the ones that exist but could not be watched; they are polled.
    QStringList watchDirectories(const QStringList& directories);
    // The directories watched through notifications.
    QStringList directories() const;
    // The directories checked by polling instead.
    QStringList polledDirectories() const { return m_polled.keys(); }

    // At most that many directories are watched, as if the platform's limit were
    // that low; absent (the default) leaves the budget.
    void setWatchLimit(std::optional<std::size_t> limit) { m_watchLimit = limit; }
    // How many directories may be watched now.
    std::size_t watchBudget() const;

signals:
    void changed(const DirectoryWatcher::Event& event);
    // The watched directory an event came from.
    void directoryChanged(const QString& directory);

private:
    struct Stamp {
        qint64 modified = 0;
        qint64 changed = 0;
        qint64 size = 0;
        bool exists = false;

        bool operator==(const Stamp& other) const = default;
    };
    struct Polled {
        Stamp stamp;
        // Taken so soon after the directory's last change that a change within the same clock tick
        // would leave the stamp as it is: the next poll reports the directory once regardless.
        bool racy = false;
    };

    static Polled pollOf(const QString& directory);
    void report(const Event& event);
    void poll();

    std::unique_ptr<DirectoryWatcherBackend> m_backend;
    std::optional<std::size_t> m_watchLimit;
    QHash<QString, Polled> m_polled;
    QTimer m_pollTimer;
};
