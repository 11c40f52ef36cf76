/*
 * Fills the status bar with a stretching text, a Preferences button and a coverage label. Messages
 * pass through showStatus, which hides the button, so showUnreadableDirectory brings it back after
 * its message. The clock started by refreshStarted lends its time to the next scan result and is
 * invalidated by that result or by an unreadable directory. Without a status bar the widget
 * pointers stay null, and the methods test them first.
 */
#include "StatusPresenter.h"

#include "ElidedLabel.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QStringList>

namespace {

// Zero takes the plural: 0 gives "0 devices", 1 gives "1 device".
QString countText(std::size_t count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

}

StatusPresenter::StatusPresenter(QStatusBar* statusBar)
    : m_statusBar(statusBar)
{
    if (!m_statusBar)
        return;
    m_statusText = new ElidedLabel(m_statusBar);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statusBar->addWidget(m_statusText, 1);
    m_preferencesButton = new QToolButton(m_statusBar);
    m_preferencesButton->setObjectName(QStringLiteral("statusPreferencesButton"));
    m_preferencesButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_preferencesButton->hide();
    m_statusBar->addPermanentWidget(m_preferencesButton);
    m_coverageText = new QLabel(m_statusBar);
    m_coverageText->setObjectName(QStringLiteral("watchCoverageText"));
    m_coverageText->hide();
    m_statusBar->addPermanentWidget(m_coverageText);
}

void StatusPresenter::setPreferencesAction(QAction* action)
{
    if (!m_preferencesButton || !action)
        return;
    // The button takes its text and what a click does from the action.
    m_preferencesButton->setDefaultAction(action);
    m_preferencesButton->setAccessibleName(tr("Open the Preferences"));
    m_preferencesButton->hide();
}

void StatusPresenter::showStatus(const QString& text)
{
    if (!m_statusText)
        return;
    m_preferencesButton->hide();
    m_statusText->setFullText(text);
    m_statusBar->setAccessibleDescription(text);
}

QString StatusPresenter::statusText() const
{
    return m_statusText ? m_statusText->fullText() : QString();
}

void StatusPresenter::refreshStarted()
{
    m_refreshClock.start();
    showStatus(tr("Refreshing the simulator devices…"));
}

void StatusPresenter::showUnreadableDirectory(const QString& directory, Unreadable reason)
{
    // The time of a scan that found no readable directory must not be added to a later result.
    m_refreshClock.invalidate();
    switch (reason) {
    case Unreadable::Missing:
        showStatus(tr("The simulator devices directory %1 does not exist").arg(directory));
        break;
    case Unreadable::NotReadable:
        showStatus(tr("The simulator devices directory %1 cannot be read").arg(directory));
        break;
    case Unreadable::NotGranted:
        showStatus(tr("Access to the simulator devices directory %1 was not granted").arg(directory));
        break;
    }
    // This has to follow showStatus, which hides the button.
    if (m_preferencesButton && m_preferencesButton->defaultAction())
        m_preferencesButton->show();
}

void StatusPresenter::showScanResult(const TWInventoryCounts& counts)
{
    QStringList parts = {countText(counts.devices, tr("device"), tr("devices")),
                         countText(counts.applications, tr("application"), tr("applications")),
                         countText(counts.packages, tr("package"), tr("packages"))};
    // The time is added when refreshStarted ran before: 1234 ms reads "1.23 s". A rescan nobody
    // asked for finds the clock invalid and shows the counts alone.
    if (m_refreshClock.isValid())
        parts << QStringLiteral("%1 s").arg(double(m_refreshClock.elapsed()) / 1000.0, 0, 'f', 2);
    m_refreshClock.invalidate();
    showStatus(parts.join(QStringLiteral(" · ")));
}

void StatusPresenter::showWatchCoverage(std::size_t watched, std::size_t needed)
{
    if (!m_coverageText)
        return;
    // 3 watched of 5 needed shows the label; 5 of 5 empties and hides it, so watchCoverageText
    // answers an empty text.
    m_coverageText->setText(watched < needed ? tr("Live updates cover %1 of %2 folders").arg(watched).arg(needed) : QString());
    m_coverageText->setVisible(watched < needed);
}

QString StatusPresenter::watchCoverageText() const
{
    return m_coverageText ? m_coverageText->text() : QString();
}
