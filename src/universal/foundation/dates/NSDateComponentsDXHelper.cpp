/*
 * Reads a count and a unit letter into a single DateComponents field, and picks one such field
 * back out by calendar-unit code.
 */
#include "NSDateComponentsDXHelper.h"

#include "TextScanner.h"

#include <limits>

std::optional<DateComponents> NSDateComponentsDXHelper::dateComponentsFromString(const QString& text)
{
    TextScanner scanner(text.toLower());
    const std::optional<qint64> count = scanner.scanInteger();
    // The scanner yields 64 bits; this range check is what keeps the cast to int below from
    // changing the value.
    if (!count || *count < std::numeric_limits<int>::min() || *count > std::numeric_limits<int>::max())
        return std::nullopt;
    const std::optional<QString> letters =
        scanner.scanCharacters([](QChar c) { return c == u'm' || c == u'y' || c == u'w'; });
    if (!letters)
        return std::nullopt;
    DateComponents components;
    const int value = static_cast<int>(*count);
    // The whole run is compared, not its first letter: "3m" sets month 3, while "3mm" matches no
    // branch and returns empty components rather than nullopt.
    if (*letters == u"m")
        components.setMonth(value);
    else if (*letters == u"y")
        components.setYear(value);
    else if (*letters == u"w")
        components.setWeekOfYear(value);
    return components;
}

int NSDateComponentsDXHelper::monthWeekOrYear(const DateComponents& components, uint64_t calendarUnit)
{
    // Codes are matched exactly, so a mask of several units gives 0.
    switch (calendarUnit) {
    case CalendarUnitYear:
        return components.year().value_or(0);
    case CalendarUnitMonth:
        return components.month().value_or(0);
    case CalendarUnitWeekOfYear:
        return components.weekOfYear().value_or(0);
    default:
        return 0;
    }
}
