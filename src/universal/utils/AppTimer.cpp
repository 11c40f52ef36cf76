/*
 * Keeps a start moment per name and turns it into seconds by subtracting it from the clock's
 * current reading. The constructor starts "init", so record has a moment to fall back on for
 * unknown names.
 */
#include "AppTimer.h"

#include <utility>

namespace {

const QString initName = QStringLiteral("init");

} // namespace

AppTimer::AppTimer()
    : AppTimer(&std::chrono::steady_clock::now)
{
}

AppTimer::AppTimer(Clock clock)
    : m_clock(std::move(clock))
{
    start(initName);
}

void AppTimer::start(const QString& name)
{
    m_timerData.insert(name, m_clock());
}

double AppTimer::elapsed(const QString& name) const
{
    const auto found = m_timerData.constFind(name);
    if (found == m_timerData.constEnd())
        return -1;
    return secondsSince(*found);
}

double AppTimer::elapsedAndReset(const QString& name)
{
    // Measured before start overwrites the moment; a first call answers -1 and starts the name.
    const double seconds = elapsed(name);
    start(name);
    return seconds;
}

void AppTimer::record(const QString& name)
{
    const auto found = m_timerData.constFind(name);
    const Moment since = found != m_timerData.constEnd() ? *found : m_timerData.value(initName);
    m_timerRecord.insert(name, secondsSince(since));
}

double AppTimer::secondsSince(Moment moment) const
{
    return std::chrono::duration<double>(m_clock() - moment).count();
}
