#include "StatusPresenter.h"

#include <QLabel>
#include <QStatusBar>
#include <QStringList>

namespace {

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
    m_statusText = new QLabel(m_statusBar);
    m_statusText->setObjectName(QStringLiteral("statusText"));
    m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_statusBar->addWidget(m_statusText, 1);
    m_coverageText = new QLabel(m_statusBar);
    m_coverageText->setObjectName(QStringLiteral("watchCoverageText"));
    m_coverageText->hide();
    m_statusBar->addPermanentWidget(m_coverageText);
}

void StatusPresenter::showStatus(const QString& text)
{
    if (!m_statusText)
        return;
    m_statusText->setText(text);
    m_statusBar->setAccessibleDescription(text);
}

QString StatusPresenter::statusText() const
{
    return m_statusText ? m_statusText->text() : QString();
}

void StatusPresenter::refreshStarted()
{
    m_refreshClock.start();
    showStatus(tr("Refreshing the simulator devices…"));
}

void StatusPresenter::showUnreadableDirectory(const QString& directory, bool accessRefused)
{
    m_refreshClock.invalidate();
    showStatus(accessRefused ? tr("Access to the simulator devices directory %1 was not granted").arg(directory)
                             : tr("The simulator devices directory %1 cannot be read").arg(directory));
}

void StatusPresenter::showScanResult(const TWInventoryCounts& counts)
{
    QStringList parts = {countText(counts.devices, tr("device"), tr("devices")),
                         countText(counts.applications, tr("application"), tr("applications")),
                         countText(counts.packages, tr("package"), tr("packages"))};
    if (m_refreshClock.isValid())
        parts << QStringLiteral("%1 s").arg(double(m_refreshClock.elapsed()) / 1000.0, 0, 'f', 2);
    m_refreshClock.invalidate();
    showStatus(parts.join(QStringLiteral(" · ")));
}

void StatusPresenter::showWatchCoverage(std::size_t watched, std::size_t needed)
{
    if (!m_coverageText)
        return;
    m_coverageText->setText(watched < needed ? tr("Live updates cover %1 of %2 folders").arg(watched).arg(needed) : QString());
    m_coverageText->setVisible(watched < needed);
}

QString StatusPresenter::watchCoverageText() const
{
    return m_coverageText ? m_coverageText->text() : QString();
}
