#pragma once

#include <QByteArray>

// The time of day on the local clock, as the log file stamps its lines.
class WallClock {
public:
    WallClock() = delete;

    // Now as "2016-05-12 09:41:07.315": local date and time to the millisecond.
    static QByteArray localTimeStamp();
};
