#pragma once

#include "TWInventoryCounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class ElidedLabel;
class QAction;
class QLabel;
class QStatusBar;
class QToolButton;

// The window's status bar: a refresh running, what it found and how long it
// took, and what could not be done, cut to fit with the whole text as its
// tooltip; beside it how much of the disk live updates cover. Without a status bar (the preferences) it shows nothing and answers
// an empty text.
class StatusPresenter {
    Q_DECLARE_TR_FUNCTIONS(StatusPresenter)

public:
    explicit StatusPresenter(QStatusBar* statusBar);

    void showStatus(const QString& text);
    QString statusText() const;

    // A refresh this window asked for is running until its result is shown.
    void refreshStarted();
    enum class Unreadable { Missing, NotReadable, NotGranted };
    // The devices directory could not be read, and why; the Preferences are offered beside it.
    void showUnreadableDirectory(const QString& directory, Unreadable reason);
    // What offers the Preferences while the devices directory cannot be read.
    void setPreferencesAction(QAction* action);
    // What the refresh found, with its time when the window asked for it.
    void showScanResult(const TWInventoryCounts& counts);
    // "Live updates cover N of M folders" while not every folder is watched; nothing when all are.
    void showWatchCoverage(std::size_t watched, std::size_t needed);
    QString watchCoverageText() const;

private:
    QPointer<QStatusBar> m_statusBar;
    QPointer<ElidedLabel> m_statusText;
    QPointer<QToolButton> m_preferencesButton;
    QPointer<QLabel> m_coverageText;
    QElapsedTimer m_refreshClock;
};
