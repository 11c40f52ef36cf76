/*
 * Turns offsets in seconds from the start of a week, month or year into axis labels and knob
 * positions. Formatting folds the offset into a weekday or month index, has the calendar find a
 * date with that index, and reads the name from a date formatter. Calendar and formatter are
 * filled in when absent and then kept, so formatting changes state although the methods are const.
 */
#include "MQUnitCalendarUnit.h"

#include "DateFormatter.h"
#include "Formatter.h"
#include "GregorianCalendar.h"

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400;
// An average month, 30.42 days.
constexpr double kSecondsPerMonth = 2628000;

// The whole periods in an offset, folded into one cycle of that many periods.
int cycleIndex(double offset, double periodLength, int periodsPerCycle)
{
    // Folding while still in double keeps the cast to int in range for large offsets. fmod keeps
    // the sign, so the next line lifts negative results: one second before the period gives -1,
    // then (-1 + 7) % 7 = 6, the last day of the week.
    const double index = std::fmod(std::floor(offset / periodLength), periodsPerCycle);
    return (static_cast<int>(index) + periodsPerCycle) % periodsPerCycle;
}

}

QString MQUnitCalendarUnit::formatDouble(double value, bool) const
{
    if (!m_calendar)
        m_calendar = GregorianCalendar::currentCalendar();
    const bool names = m_calendarUnit == CalendarUnitWeekOfYear || m_calendarUnit == CalendarUnitYear;
    if (names && std::isfinite(value)) {
        const QString text = m_calendarUnit == CalendarUnitWeekOfYear ? weekdayText(value) : monthText(value);
        if (!text.isEmpty())
            return text;
    }
    // Month units, non-finite values and failed name lookups end here as a rounded day count:
    // 259200 reads "3".
    return Formatter::format("%.0f", value / kSecondsPerDay);
}

QString MQUnitCalendarUnit::weekdayText(double offset) const
{
    // Time stamp 0 only picks some week to name days from; index 0 is the day on which the
    // calendar starts its weeks.
    const std::optional<double> weekStart = m_calendar->startOfUnit(CalendarUnitWeekOfYear, 0);
    if (!weekStart)
        return {};
    DateComponents days;
    days.setDay(cycleIndex(offset, kSecondsPerDay, 7));
    const std::optional<double> day = m_calendar->dateByAddingComponents(days, *weekStart);
    return day ? nameText(*day, QStringLiteral("EEE")) : QString();
}

QString MQUnitCalendarUnit::monthText(double offset) const
{
    DateComponents month;
    month.setYear(2001);
    month.setMonth(cycleIndex(offset, kSecondsPerMonth, 12) + 1);
    month.setDay(1);
    const std::optional<double> date = m_calendar->dateFromComponents(month);
    return date ? nameText(*date, QStringLiteral("MMM")) : QString();
}

QString MQUnitCalendarUnit::nameText(double date, const QString& pattern) const
{
    if (!m_dateFormatter)
        m_dateFormatter = DateFormatter::formatterWithDateFormat(pattern);
    // The name must be read in the zone the calendar found the day in.
    const QString zone = m_calendar->timeZoneIdentifier();
    if (m_dateFormatter->timeZoneIdentifier() != zone)
        m_dateFormatter->setTimeZone(zone);
    return m_dateFormatter->stringFromDate(date);
}

double MQUnitCalendarUnit::axisKnobSizeFor(double range, uint64_t numberOfKnobs) const
{
    if (numberOfKnobs == 0)
        return MQUnit::axisKnobSizeFor(range, numberOfKnobs);
    const double knobs = static_cast<double>(numberOfKnobs);
    // Steps are rounded up to whole average months: a range of 31536000 with 5 knobs is 2.4 months
    // per knob, so the step is 3 months, 7884000.
    if (m_calendarUnit == CalendarUnitYear)
        return std::ceil(range / knobs / kSecondsPerMonth) * kSecondsPerMonth;
    if (m_calendarUnit == CalendarUnitMonth || m_calendarUnit == CalendarUnitWeekOfYear)
        return std::ceil(range / knobs / kSecondsPerDay) * kSecondsPerDay;
    return MQUnit::axisKnobSizeFor(range, numberOfKnobs);
}

QList<double> MQUnitCalendarUnit::axisKnobs(uint64_t numberOfKnobs, double min, double max,
                                            bool extendToKnobs) const
{
    if (m_calendarUnit != CalendarUnitWeekOfYear || numberOfKnobs == 0)
        return MQUnit::axisKnobs(numberOfKnobs, min, max, extendToKnobs);
    QList<double> knobs;
    // Eight knobs, from 0 to 604800, bound the seven days whatever count and range were asked for.
    for (int day = 0; day <= 7; ++day)
        knobs.append(day * kSecondsPerDay);
    return knobs;
}

bool MQUnitCalendarUnit::isKindOfClassOf(const MQUnit& other) const
{
    return dynamic_cast<const MQUnitCalendarUnit*>(&other) != nullptr;
}
