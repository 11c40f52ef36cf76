#pragma once

#include "CalendarUnit.h"
#include "DateComponents.h"

#include "LockedPimpl.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// One calendar period: its start and its length in seconds.
struct CalendarPeriod {
    double start = 0;
    double duration = 0;
};

// Gregorian calendar arithmetic in a time zone, with a locale's week rules
// (first weekday, minimum days in the first week). Dates are time stamps:
// seconds since 2001-01-01 00:00:00 UTC.
//
// Safe to use from several threads: each operation runs under the calendar's
// own lock.
class GregorianCalendar {
public:
    // The user's calendar: DateDefaults' locale and time zone.
    GregorianCalendar();
    GregorianCalendar(const QString& localeIdentifier, const QString& timeZoneIdentifier);
    GregorianCalendar(const GregorianCalendar& other);
    GregorianCalendar& operator=(const GregorianCalendar& other);
    ~GregorianCalendar();

    // A new calendar for the user's current locale and time zone.
    static std::shared_ptr<GregorianCalendar> currentCalendar();

    QString localeIdentifier() const;
    // Also resets the week rules to the new locale's.
    void setLocale(const QString& localeIdentifier);
    QString timeZoneIdentifier() const;
    // False (and no change) for a zone identifier that is not known.
    bool setTimeZone(const QString& timeZoneIdentifier);

    // 1 is Sunday, 2 Monday, ... 7 Saturday.
    int firstWeekday() const;
    void setFirstWeekday(int weekday);
    int minimumDaysInFirstWeek() const;
    void setMinimumDaysInFirstWeek(int days);

    // The period of a unit (year, month, week of year or of month, day, weekday, hour,
    // minute, second) that contains the date; nothing for other units or dates out of range.
    std::optional<CalendarPeriod> rangeOfUnit(uint64_t unit, double date) const;
    std::optional<double> startOfUnit(uint64_t unit, double date) const;

    // The fields of the date named by the set of units.
    DateComponents components(uint64_t units, double date) const;
    // One field of the date; nothing for an unsupported unit or a date out of range.
    std::optional<int> component(uint64_t unit, double date) const;
    // Whole units between two dates, taken from the largest unit to the smallest
    // (negative when toDate is earlier).
    DateComponents components(uint64_t units, double fromDate, double toDate) const;

    // The date moved by the components, largest unit first.
    std::optional<double> dateByAddingComponents(const DateComponents& components, double date) const;
    // The date the components name; absent year, month and day count as 1, absent time fields as 0.
    std::optional<double> dateFromComponents(const DateComponents& components) const;

private:
    class Private;
    LockedPimpl<Private> d;
};
