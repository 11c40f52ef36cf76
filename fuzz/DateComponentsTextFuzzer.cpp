// Feeds arbitrary bytes, as UTF-8 text, to the reader of short period texts
// ("3m", "1 y", "2W"). Whatever it answers may set at most one of month, year
// and week of year, never any other field, and only for a text that holds a
// digit and the unit's letter.
// Run through scripts/fuzz (seeds in fuzz/corpus/DateComponentsTextFuzzer).

#include "NSDateComponentsDXHelper.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DateComponents> components = NSDateComponentsDXHelper::dateComponentsFromString(text);
    if (!components)
        return 0;
    int set = 0;
    for (const CalendarUnit unit : DateComponents::kUnits) {
        if (!components->value(unit))
            continue;
        if (unit != CalendarUnitMonth && unit != CalendarUnitYear && unit != CalendarUnitWeekOfYear)
            std::abort();
        ++set;
    }
    const QString lower = text.toLower();
    const bool hasDigit = std::any_of(lower.cbegin(), lower.cend(), [](QChar c) { return c.isDigit(); });
    if (set > 1 || !hasDigit)
        std::abort();
    if ((components->month() && !lower.contains(u'm')) || (components->year() && !lower.contains(u'y'))
        || (components->weekOfYear() && !lower.contains(u'w')))
        std::abort();
    return 0;
}
