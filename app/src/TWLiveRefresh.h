#pragma once

#include "DirectoryWatcher.h"
#include "TWRefreshUnit.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <cstddef>
#include <functional>
#include <optional>

// Turns the changes in watched directories into rescans of the units they
// fall in. The first change of a batch starts a short spell
// (kCoalesceInterval, not restarted by later changes, so a storm cannot hold
// a rescan back); every change until then that falls in the same unit joins
// it. One batch is rescanned at a time: changes that come while it runs wait
// for the next. When directories cannot be watched (the budget, the
// platform's limit) it logs one warning for its life; the watcher polls
// them instead. Main thread.
class TWLiveRefresh : public QObject {
    Q_OBJECT

public:
    using UnitOfChange = std::function<std::optional<TWRefreshUnit>(const DirectoryWatcher::Event&)>;
    using Rescan = std::function<void(const QSet<TWRefreshUnit>&)>;

    static constexpr int kCoalesceInterval = 40;

    // unitOfChange maps an event to its unit (absent: nothing shown can have changed); rescan
    // starts the rescan of a batch, and its end is told by rescanDone.
    TWLiveRefresh(UnitOfChange unitOfChange, Rescan rescan, QObject* parent = nullptr);

    // Watches exactly these directories from now on, the first ones first; those not named before
    // are rescanned once (a change between their reading and their watch is not lost).
    void watchDirectories(const QStringList& directories);
    QStringList watchedDirectories() const { return m_watcher.directories(); }
    DirectoryWatcher& watcher() { return m_watcher; }
    // How many of the directories last named are watched through notifications, and how many were named.
    std::size_t watchedCount() const { return m_watchedCount; }
    std::size_t neededCount() const { return m_neededCount; }

    // The batch handed to rescan is done; the next one may start.
    void rescanDone();

signals:
    // The watched or needed count changed.
    void coverageChanged();

private:
    void noticeChange(const DirectoryWatcher::Event& event);
    void startBatch();

    UnitOfChange m_unitOfChange;
    Rescan m_rescan;
    DirectoryWatcher m_watcher;
    QTimer m_coalesce;
    QSet<TWRefreshUnit> m_pending;
    QSet<QString> m_named;
    bool m_rescanning = false;
    bool m_warnedAboutLimit = false;
    std::size_t m_watchedCount = 0;
    std::size_t m_neededCount = 0;
};
