#pragma once

#include "DateComponents.h"

#include <cstdint>
#include <memory>
#include <optional>

class GregorianCalendar;

// A moving calendar period (a year, a month or a week of year) that a dated
// series is walked through in date order. For each date, bucket() says whether
// it set up or moved the current period; dates several periods ahead skip the
// empty ones. With a reference date the periods are whole units stepped from
// its day; without one they are the calendar's own years, months or weeks.
// Dates are time stamps: seconds since 2001-01-01 00:00:00 UTC.
//
// Used from one thread at a time.
class MQStatsDateBuckets {
public:
    // Codes other than year, month and week of year log an error and give month periods.
    // A missing calendar means the user's current one.
    static std::shared_ptr<MQStatsDateBuckets> statsDateBucketFor(uint64_t calendarUnit,
                                                                  std::optional<double> referenceDate,
                                                                  std::shared_ptr<GregorianCalendar> calendar);

    // True when this call set up or moved the current period, false when the date is
    // inside it. A date on the calendar day of bucketEnd belongs to the next period. A
    // date that is not finite or that the calendar cannot place is logged and changes nothing.
    bool bucket(double date);
    // A period is set and bucketStart <= date <= bucketEnd.
    bool contains(double date) const;

    // componentUnit becomes n of calendarUnit, the other two of week, month, year 0.
    void setComponentUnitFor(int n);
    // The week of year, month or year of the components, by calendarUnit.
    int componentUnitValueFrom(const DateComponents& components) const;

    std::optional<double> refOrNil() const { return m_refOrNil; }
    uint64_t calendarUnit() const { return m_calendarUnit; }
    std::optional<double> bucketStart() const { return m_bucketStart; }
    std::optional<double> bucketEnd() const { return m_bucketEnd; }
    const std::optional<DateComponents>& componentUnit() const { return m_componentUnit; }
    const std::shared_ptr<GregorianCalendar>& calendar() const { return m_calendar; }

private:
    MQStatsDateBuckets() = default;

    void setUpPeriodAround(double date);
    void movePeriodTo(double date);
    // start + componentUnit, cut to the start of its calendar day.
    std::optional<double> periodStartAfter(double start) const;
    bool isPastEnd(double date) const;

    std::optional<double> m_refOrNil;
    uint64_t m_calendarUnit = 0;
    std::optional<double> m_bucketStart;
    std::optional<double> m_bucketEnd;
    std::optional<DateComponents> m_componentUnit;
    std::shared_ptr<GregorianCalendar> m_calendar;
};
