/*
 * Gathers directory events into a set of units and hands the set to the rescan callback after a
 * short delay. noticeChange fills the set, the timer runs startBatch, and rescanDone lets the next
 * batch begin. The callback's owner must call rescanDone after each batch, or no later one starts.
 */
#include "TWLiveRefresh.h"

#include "DXLCLLogFile.h"

TWLiveRefresh::TWLiveRefresh(UnitOfChange unitOfChange, Rescan rescan, QObject* parent)
    : QObject(parent)
    , m_unitOfChange(std::move(unitOfChange))
    , m_rescan(std::move(rescan))
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceInterval);
    connect(&m_coalesce, &QTimer::timeout, this, &TWLiveRefresh::startBatch);
    connect(&m_watcher, &DirectoryWatcher::changed, this, &TWLiveRefresh::noticeChange);
}

void TWLiveRefresh::watchDirectories(const QStringList& directories)
{
    const QStringList unwatched = m_watcher.watchDirectories(directories);
    // A folder named for the first time may have changed between its reading and its watch: read it
    // once more. The first list is the one just read whole.
    QSet<QString> named(directories.begin(), directories.end());
    if (!m_named.isEmpty()) {
        for (const QString& directory : directories) {
            if (!m_named.contains(directory))
                noticeChange({directory, directory, DirectoryWatcher::Change::Modified});
        }
    }
    // Replaced only after the comparison above, which needs the previous list.
    m_named = std::move(named);
    const std::size_t needed = m_watcher.directories().size() + std::size_t(unwatched.size());
    const std::size_t watched = needed - std::size_t(unwatched.size());
    if (needed != m_neededCount || watched != m_watchedCount) {
        m_neededCount = needed;
        m_watchedCount = watched;
        emit coverageChanged();
    }
    if (unwatched.isEmpty() || m_warnedAboutLimit)
        return;
    m_warnedAboutLimit = true;
    DXLogWarn("Cannot watch %@ of %@ directories (watch budget): those are checked every few seconds", unwatched.size(),
              directories.size());
}

void TWLiveRefresh::noticeChange(const DirectoryWatcher::Event& event)
{
    const std::optional<TWRefreshUnit> unit = m_unitOfChange(event);
    if (!unit)
        return;
    m_pending.insert(*unit);
    // A running timer is left alone: changes at 0, 10 and 30 ms go out together about 40 ms after
    // the first.
    if (!m_rescanning && !m_coalesce.isActive())
        m_coalesce.start();
}

void TWLiveRefresh::startBatch()
{
    if (m_pending.isEmpty() || m_rescanning)
        return;
    // Set before the callback, so that a callback which calls rescanDone at once leaves the flag
    // false.
    m_rescanning = true;
    m_rescan(std::exchange(m_pending, {}));
}

void TWLiveRefresh::rescanDone()
{
    m_rescanning = false;
    // Changes noticed during the rescan did not start the timer, so it is started for them here.
    if (!m_pending.isEmpty() && !m_coalesce.isActive())
        m_coalesce.start();
}
