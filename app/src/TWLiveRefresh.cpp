#include "TWLiveRefresh.h"

#include "DXLCLLogFile.h"

TWLiveRefresh::TWLiveRefresh(std::function<void()> refresh, QObject* parent)
    : QObject(parent)
    , m_refresh(std::move(refresh))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietInterval);
    m_storm.setSingleShot(true);
    m_storm.setInterval(kStormInterval);
    connect(&m_quiet, &QTimer::timeout, this, &TWLiveRefresh::requestRefresh);
    connect(&m_storm, &QTimer::timeout, this, &TWLiveRefresh::requestRefresh);
    connect(&m_watcher, &DirectoryWatcher::directoryChanged, this, &TWLiveRefresh::noticeChange);
}

void TWLiveRefresh::watchDirectories(const QStringList& directories)
{
    const QStringList unwatched = m_watcher.watchDirectories(directories);
    if (unwatched.isEmpty() || m_warnedAboutLimit)
        return;
    m_warnedAboutLimit = true;
    DXLogWarn("Cannot watch %@ of %@ directories (system limit?): changes there show after a refresh", unwatched.size(),
              directories.size());
}

void TWLiveRefresh::noticeChange()
{
    // Every change restarts the quiet spell; the storm timer, started by the
    // first change of a burst, bounds how long a burst can hold a refresh back.
    m_quiet.start();
    if (!m_storm.isActive())
        m_storm.start();
}

void TWLiveRefresh::requestRefresh()
{
    m_quiet.stop();
    m_storm.stop();
    m_refresh();
}
