#pragma once

#include "DateComponents.h"

#include <QString>

#include <cstdint>
#include <optional>

// Short period texts made of a count and a unit letter ("3m", "1 y", "2W"),
// and the one period field that a calendar-unit code names.
class NSDateComponentsDXHelper {
public:
    NSDateComponentsDXHelper() = delete;

    // A count, then a run of the letters m, y, w (case and blanks before each do not
    // matter): "m" sets the month, "y" the year, "w" the week of year; a longer run
    // gives components with nothing set. Nothing when the count is missing, does not
    // fit an int, or no letter follows it. Whatever follows the run is ignored.
    static std::optional<DateComponents> dateComponentsFromString(const QString& text);

    // The year for year (4), the month for month (8), the week of year for week of
    // year (8192); 0 for any other code or a field that is not set.
    static int monthWeekOrYear(const DateComponents& components, uint64_t calendarUnit);
};
