#pragma once

#include "DirectoryWatcher.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// Turns changes in watched directories into refresh requests: one request
// after a quiet spell (kQuietInterval with no change), and during a storm of
// changes at most one per kStormInterval. When directories cannot be watched
// (the platform's limit) it logs one warning for its life, and the changes in
// those directories then wait for a refresh on request. Main thread.
class TWLiveRefresh : public QObject {
    Q_OBJECT

public:
    static constexpr int kQuietInterval = 300;
    static constexpr int kStormInterval = 1000;

    explicit TWLiveRefresh(std::function<void()> refresh, QObject* parent = nullptr);

    // Watches exactly these directories from now on.
    void watchDirectories(const QStringList& directories);
    QStringList watchedDirectories() const { return m_watcher.directories(); }
    DirectoryWatcher& watcher() { return m_watcher; }

private:
    void noticeChange();
    void requestRefresh();

    std::function<void()> m_refresh;
    DirectoryWatcher m_watcher;
    QTimer m_quiet;
    QTimer m_storm;
    bool m_warnedAboutLimit = false;
};
