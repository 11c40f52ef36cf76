/*
 * Shows time stamps as dates and places axis knobs on calendar boundaries. Both text methods go
 * through one helper, which makes a formatter when none is set. With calendar units on, the knobs
 * start at the calendar period that contains the minimum and advance by calendar arithmetic;
 * otherwise the base class lays out the axis.
 */
#include "MQUnitDate.h"

#include "DateFormatter.h"
#include "GregorianCalendar.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400;
// An average month, 30.42 days.
constexpr double kSecondsPerMonth = 2628000;

bool steppedByPeriods(uint64_t unit)
{
    return unit == CalendarUnitMonth || unit == CalendarUnitWeekOfYear || unit == CalendarUnitYear;
}

}

QString MQUnitDate::formatDouble(double value) const
{
    return dateText(value);
}

QString MQUnitDate::formatDoubleNoUnits(double value) const
{
    return dateText(value);
}

QString MQUnitDate::dateText(double value) const
{
    if (m_useCalendarUnit)
        installedCalendar();
    if (!m_dateFormatter)
        m_dateFormatter = DateFormatter::formatterWithStyles(DateFormatter::Style::Short, DateFormatter::Style::None);
    return m_dateFormatter->stringFromDate(value);
}

const GregorianCalendar& MQUnitDate::installedCalendar() const
{
    if (!m_calendar)
        m_calendar = GregorianCalendar::currentCalendar();
    return *m_calendar;
}

double MQUnitDate::axisKnobSizeFor(double range, uint64_t numberOfKnobs) const
{
    if (!m_useCalendarUnit || numberOfKnobs == 0)
        return MQUnit::axisKnobSizeFor(range, numberOfKnobs);
    const double knobs = static_cast<double>(numberOfKnobs);
    if (m_calendarUnit == CalendarUnitWeekOfYear || m_calendarUnit == CalendarUnitMonth)
        return std::ceil(range / knobs / kSecondsPerDay) * kSecondsPerDay;
    if (m_calendarUnit == CalendarUnitYear)
        return std::ceil(range / knobs / kSecondsPerMonth) * kSecondsPerMonth;
    return MQUnit::axisKnobSizeFor(range, numberOfKnobs);
}

QList<double> MQUnitDate::axisKnobs(uint64_t numberOfKnobs, double min, double max, bool extendToKnobs) const
{
    if (!m_useCalendarUnit || numberOfKnobs == 0)
        return MQUnit::axisKnobs(numberOfKnobs, min, max, extendToKnobs);
    const GregorianCalendar& calendar = installedCalendar();
    // The first knob is the start of the period holding min, so it can lie before min.
    std::optional<double> knob = calendar.startOfUnit(m_calendarUnit, min);
    if (!knob)
        return MQUnit::axisKnobs(numberOfKnobs, min, max, extendToKnobs);

    int64_t periods = 1;
    DateComponents step;
    if (steppedByPeriods(m_calendarUnit)) {
        // Whole periods up to max are shared out among the knobs, with a step of at least one
        // period. For 24 months and 5 knobs, 24 / 5 gives steps of 4 months. The knob count is
        // capped first so that it stays positive as a signed divisor.
        periods = calendar.components(m_calendarUnit, *knob, max).value(m_calendarUnit).value_or(0);
        const int64_t knobs = static_cast<int64_t>(std::min<uint64_t>(numberOfKnobs, INT_MAX));
        step.setValue(static_cast<int>(std::max<int64_t>(periods / knobs, 1)), m_calendarUnit);
    }

    QList<double> knobs;
    // Bounds the loop at 101 knobs however long the range is.
    const int64_t rounds = std::min<int64_t>(periods + 1, 101);
    for (int64_t i = 0; i < rounds && *knob < max; ++i) {
        knobs.append(*knob);
        // The calendar does the adding because months and years differ in length; a fixed number
        // of seconds would drift off their starts.
        const std::optional<double> next = calendar.dateByAddingComponents(step, *knob);
        if (!next)
            break;
        knob = next;
    }
    // max closes the axis only if the steps reached it, not when the loop stopped at its cap or on
    // a failed date.
    if (*knob >= max)
        knobs.append(max);
    return knobs;
}

bool MQUnitDate::isKindOfClassOf(const MQUnit& other) const
{
    return dynamic_cast<const MQUnitDate*>(&other) != nullptr;
}
