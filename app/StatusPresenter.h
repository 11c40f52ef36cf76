#pragma once

#include "TWInventoryCounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QLabel;
class QStatusBar;

// The window's status bar: a refresh running, what it found and how long it
// took, and what could not be done. Without a status bar (the preferences)
// it shows nothing and answers an empty text.
class StatusPresenter {
    Q_DECLARE_TR_FUNCTIONS(StatusPresenter)

public:
    explicit StatusPresenter(QStatusBar* statusBar);

    void showStatus(const QString& text);
    QString statusText() const;

    // A refresh this window asked for is running until its result is shown.
    void refreshStarted();
    // The devices directory could not be read: the grant was refused, or it is unreadable.
    void showUnreadableDirectory(const QString& directory, bool accessRefused);
    // What the refresh found, with its time when the window asked for it.
    void showScanResult(const TWInventoryCounts& counts);
    // "Live updates cover N of M folders" while not every folder is watched; nothing when all are.
    void showWatchCoverage(std::size_t watched, std::size_t needed);
    QString watchCoverageText() const;

private:
    QPointer<QStatusBar> m_statusBar;
    QPointer<QLabel> m_statusText;
    QPointer<QLabel> m_coverageText;
    QElapsedTimer m_refreshClock;
};
