/*
 * Formats the current local time for log lines, taking seconds and microseconds from a single
 * clock reading so that they belong together.
 */
#include "WallClock.h"

#include <cstdio>
#include <ctime>

#include <sys/time.h>

QByteArray WallClock::localTimeStamp()
{
    timeval now {};
    ::gettimeofday(&now, nullptr);
    tm local {};
    const time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    char buffer[64];
    // Microseconds are cut, not rounded: 315999 prints as 315.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec / 1000));
    return QByteArray(buffer);
}
