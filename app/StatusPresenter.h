#pragma once

#include "TWInventoryCounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class ElidedLabel;
class QAction;
class QStatusBar;
class QToolButton;

// The window's status bar: a refresh running, what it found and how long it
// took, and what could not be done, cut to fit with the whole text as its
// tooltip. Without a status bar (the preferences) it shows nothing and answers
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

private:
    QPointer<QStatusBar> m_statusBar;
    QPointer<ElidedLabel> m_statusText;
    QPointer<QToolButton> m_preferencesButton;
    QElapsedTimer m_refreshClock;
};
