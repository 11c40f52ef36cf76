#pragma once

#include <QElapsedTimer>
#include <QTimer>

// A 1 ms timer on the main thread that remembers the longest gap between two
// beats: how long the event loop was kept from running.
class Heartbeat {
public:
    Heartbeat();

    void start();
    // The longest gap in milliseconds, counting the time since the last beat.
    double stop();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    qint64 m_longestGap = 0;
};
