/*
 * Sorts dates into successive calendar periods by remembering one period, its start and its end.
 * statsDateBucketFor settles the unit, the calendar and the reference day; bucket() then leaves
 * the period alone, steps it forward, or works it out afresh for a first date or one before its
 * start. The steps go through m_componentUnit, so setComponentUnitFor must be called before
 * periodStartAfter.
 */
#include "MQStatsDateBuckets.h"

#include "CalendarUnit.h"
#include "DXLCLLogFile.h"
#include "GregorianCalendar.h"
#include "NSDateDXHelper.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

// The switches on m_calendarUnit handle just these three; another code would leave the step
// without an amount.
bool isSupportedUnit(uint64_t unit)
{
    return unit == CalendarUnitYear || unit == CalendarUnitMonth || unit == CalendarUnitWeekOfYear;
}

QDateTime describedDate(double date)
{
    // 11323 days of 86400 seconds, so a date of 0 is shown as 2001-01-01 00:00 UTC.
    constexpr double kSecondsFrom1970To2001 = 978307200.0;
    return QDateTime::fromMSecsSinceEpoch(qRound64((date + kSecondsFrom1970To2001) * 1000.0), QTimeZone::utc());
}

}

std::shared_ptr<MQStatsDateBuckets> MQStatsDateBuckets::statsDateBucketFor(uint64_t calendarUnit,
                                                                           std::optional<double> referenceDate,
                                                                           std::shared_ptr<GregorianCalendar> calendar)
{
    std::shared_ptr<MQStatsDateBuckets> bucket(new MQStatsDateBuckets());
    bucket->m_calendarUnit = calendarUnit;
    if (!isSupportedUnit(calendarUnit)) {
        DXLogError("unsupported calendar unit %d, using month", calendarUnit);
        bucket->m_calendarUnit = CalendarUnitMonth;
    }
    bucket->m_calendar = calendar ? std::move(calendar) : GregorianCalendar::currentCalendar();
    if (referenceDate) {
        // Asking for nothing finer than the day drops the time, so the reference becomes the start
        // of its day.
        const DateComponents day = bucket->m_calendar->components(
            CalendarUnitEra | CalendarUnitYear | CalendarUnitMonth | CalendarUnitDay, *referenceDate);
        // Days 29 to 31 are missing from some months, so periods stepped from them cannot start on
        // the same day each time. The date is still used.
        if (day.day().value_or(0) >= 29 && (calendarUnit == CalendarUnitYear || calendarUnit == CalendarUnitMonth))
            DXLogWarn("Ref date too close to end of month %@", describedDate(*referenceDate));
        if (day.day())
            bucket->m_refOrNil = bucket->m_calendar->dateFromComponents(day);
        else
            DXLogError("Ref date %f outside the calendar, periods are the calendar's own", *referenceDate);
    }
    return bucket;
}

bool MQStatsDateBuckets::bucket(double date)
{
    if (!m_calendar->component(CalendarUnitDay, date)) {
        DXLogError("Date %f outside the calendar, ignored", date);
        return false;
    }
    if (m_bucketStart && m_bucketEnd && *m_bucketStart <= date) {
        if (!isPastEnd(date))
            return false;
        movePeriodTo(date);
        return true;
    }
    setUpPeriodAround(date);
    return m_bucketStart.has_value();
}

bool MQStatsDateBuckets::contains(double date) const
{
    return m_bucketStart && m_bucketEnd && *m_bucketStart <= date && date <= *m_bucketEnd;
}

void MQStatsDateBuckets::setComponentUnitFor(int n)
{
    if (!m_componentUnit)
        m_componentUnit = DateComponents();
    switch (m_calendarUnit) {
    case CalendarUnitWeekOfYear:
        m_componentUnit->setWeekOfYear(n);
        m_componentUnit->setMonth(0);
        m_componentUnit->setYear(0);
        break;
    case CalendarUnitMonth:
        m_componentUnit->setWeekOfYear(0);
        m_componentUnit->setMonth(n);
        m_componentUnit->setYear(0);
        break;
    case CalendarUnitYear:
        m_componentUnit->setWeekOfYear(0);
        m_componentUnit->setMonth(0);
        m_componentUnit->setYear(n);
        break;
    default:
        break;
    }
}

int MQStatsDateBuckets::componentUnitValueFrom(const DateComponents& components) const
{
    switch (m_calendarUnit) {
    case CalendarUnitWeekOfYear:
        return components.weekOfYear().value_or(0);
    case CalendarUnitMonth:
        return components.month().value_or(0);
    case CalendarUnitYear:
        return components.year().value_or(0);
    default:
        return 0;
    }
}

void MQStatsDateBuckets::setUpPeriodAround(double date)
{
    std::optional<double> start;
    if (m_refOrNil) {
        const double ref = *m_refOrNil;
        const int n = componentUnitValueFrom(m_calendar->components(m_calendarUnit, date, ref));
        // Less than one whole unit after the reference: the period starts at the reference itself.
        if (n == 0 && ref < date) {
            start = ref;
        } else {
            // n counts whole units from the date to the reference. For months, 20 March to 15 June
            // gives 2, so the start is 3 months before, 15 March; 20 March to 15 January gives -2,
            // so it is 2 months after, again 15 March.
            setComponentUnitFor(n >= 0 ? -(n + 1) : -n);
            start = periodStartAfter(ref);
        }
    } else {
        start = m_calendar->startOfUnit(m_calendarUnit, date);
    }
    // The step above may have been many units or negative; the end lies exactly one unit after the
    // start.
    setComponentUnitFor(1);
    const std::optional<double> end = start ? periodStartAfter(*start) : std::nullopt;
    if (!end) {
        DXLogError("No calendar period around %@", describedDate(date));
        return;
    }
    // Stored only once both are known, so a failure leaves the earlier period whole.
    m_bucketStart = start;
    m_bucketEnd = end;
}

void MQStatsDateBuckets::movePeriodTo(double date)
{
    // Past this many empty periods the walk jumps to the last one instead of stepping.
    constexpr int kMaxSteps = 1024;
    const int ahead = componentUnitValueFrom(m_calendar->components(m_calendarUnit, *m_bucketEnd, date));
    if (ahead > kMaxSteps) {
        // Jumps one unit short, as the loop below makes at least one step and sets the start from
        // the end. With 2000 whole units ahead, the end moves 1999, and two steps then reach the
        // period from 2000 to 2001.
        setComponentUnitFor(ahead - 1);
        if (const std::optional<double> jumped = periodStartAfter(*m_bucketEnd))
            m_bucketEnd = jumped;
    }
    setComponentUnitFor(1);
    do {
        const std::optional<double> next = periodStartAfter(*m_bucketEnd);
        // Each step must move forward, or the walk would never reach the date.
        if (!next || *next <= *m_bucketEnd) {
            DXLogError("Calendar period cannot move past %@", describedDate(*m_bucketEnd));
            return;
        }
        m_bucketStart = m_bucketEnd;
        m_bucketEnd = next;
    } while (isPastEnd(date));
}

std::optional<double> MQStatsDateBuckets::periodStartAfter(double start) const
{
    const std::optional<double> moved = m_calendar->dateByAddingComponents(*m_componentUnit, start);
    // Adding units keeps the wall-clock time, which is not midnight after a day whose
    // midnight the clocks skipped: periods start at the beginning of their day.
    return moved ? m_calendar->startOfUnit(CalendarUnitDay, *moved) : std::nullopt;
}

bool MQStatsDateBuckets::isPastEnd(double date) const
{
    // Reads m_bucketEnd without a check, so it may be called only once a period is set.
    return NSDateDXHelper::compareCalendarDay(*m_bucketEnd, date, true, *m_calendar) < 0;
}
