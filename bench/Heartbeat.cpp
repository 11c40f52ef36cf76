/*
 * Measures event loop stalls by recording the longest time between beats of a 1 ms timer.
 */
#include "Heartbeat.h"

#include <algorithm>

Heartbeat::Heartbeat()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestGap = std::max(m_longestGap, now - m_lastBeat);
        m_lastBeat = now;
    });
}

void Heartbeat::start()
{
    m_clock.start();
    m_lastBeat = 0;
    m_longestGap = 0;
    m_timer.start();
}

double Heartbeat::stop()
{
    m_timer.stop();
    // Counts a gap no beat has ended: with a last beat at 2 ms, stopping at 50 gives 48.
    m_longestGap = std::max(m_longestGap, m_clock.nsecsElapsed() - m_lastBeat);
    return static_cast<double>(m_longestGap) / 1e6;
}
