#pragma once

#include "CalendarUnit.h"

#include <array>
#include <cstdint>
#include <optional>

// A set of calendar fields (year, month, week of year, ...), each either set
// to a count or left undefined. Used both for the fields of one date and for
// amounts to add to a date or between two dates.
class DateComponents {
public:
    // The units, in order from largest to smallest, that components can hold.
    static constexpr std::array<CalendarUnit, 12> kUnits = {
        CalendarUnitEra,     CalendarUnitYear,           CalendarUnitYearForWeekOfYear,
        CalendarUnitMonth,   CalendarUnitWeekOfYear,     CalendarUnitWeekOfMonth,
        CalendarUnitWeekday, CalendarUnitWeekdayOrdinal, CalendarUnitDay,
        CalendarUnitHour,    CalendarUnitMinute,         CalendarUnitSecond,
    };

    // The value of one unit (a single code), absent when undefined or not a held unit.
    std::optional<int> value(uint64_t unit) const;
    // Sets one unit (a single code); other codes are ignored.
    void setValue(int value, uint64_t unit);
    void clearValue(uint64_t unit);
    // True when no unit is set.
    bool isEmpty() const;

    std::optional<int> era() const { return value(CalendarUnitEra); }
    void setEra(int era) { setValue(era, CalendarUnitEra); }
    std::optional<int> year() const { return value(CalendarUnitYear); }
    void setYear(int year) { setValue(year, CalendarUnitYear); }
    std::optional<int> yearForWeekOfYear() const { return value(CalendarUnitYearForWeekOfYear); }
    void setYearForWeekOfYear(int year) { setValue(year, CalendarUnitYearForWeekOfYear); }
    std::optional<int> month() const { return value(CalendarUnitMonth); }
    void setMonth(int month) { setValue(month, CalendarUnitMonth); }
    std::optional<int> weekOfYear() const { return value(CalendarUnitWeekOfYear); }
    void setWeekOfYear(int week) { setValue(week, CalendarUnitWeekOfYear); }
    std::optional<int> weekOfMonth() const { return value(CalendarUnitWeekOfMonth); }
    void setWeekOfMonth(int week) { setValue(week, CalendarUnitWeekOfMonth); }
    // 1 is Sunday, 7 Saturday.
    std::optional<int> weekday() const { return value(CalendarUnitWeekday); }
    void setWeekday(int weekday) { setValue(weekday, CalendarUnitWeekday); }
    std::optional<int> weekdayOrdinal() const { return value(CalendarUnitWeekdayOrdinal); }
    void setWeekdayOrdinal(int ordinal) { setValue(ordinal, CalendarUnitWeekdayOrdinal); }
    std::optional<int> day() const { return value(CalendarUnitDay); }
    void setDay(int day) { setValue(day, CalendarUnitDay); }
    std::optional<int> hour() const { return value(CalendarUnitHour); }
    void setHour(int hour) { setValue(hour, CalendarUnitHour); }
    std::optional<int> minute() const { return value(CalendarUnitMinute); }
    void setMinute(int minute) { setValue(minute, CalendarUnitMinute); }
    std::optional<int> second() const { return value(CalendarUnitSecond); }
    void setSecond(int second) { setValue(second, CalendarUnitSecond); }

    bool operator==(const DateComponents&) const = default;

private:
    static std::optional<size_t> indexOf(uint64_t unit);

    std::array<std::optional<int>, kUnits.size()> m_values;
};
