#pragma once

#include "MQUnit.h"

class DateFormatter;
class GregorianCalendar;

// Offsets in seconds from the start of a calendar period, shown as the
// weekday (week of year), the month (year) or the day count (month).
class MQUnitCalendarUnit : public MQUnit {
public:
    using MQUnit::MQUnit;
    using MQUnit::formatDouble;

    // Made for weekday or month names on first formatting when absent.
    const std::shared_ptr<DateFormatter>& dateFormatter() const { return m_dateFormatter; }
    void setDateFormatter(const std::shared_ptr<DateFormatter>& formatter) { m_dateFormatter = formatter; }
    uint64_t calendarUnit() const { return m_calendarUnit; }
    void setCalendarUnit(uint64_t unit) { m_calendarUnit = unit; }
    // The user's current calendar is filled in on first formatting.
    const std::shared_ptr<GregorianCalendar>& calendar() const { return m_calendar; }
    // This unit's calendar (MQUnit::setCalendar sets it in the registry's units).
    void setCalendar(const std::shared_ptr<GregorianCalendar>& calendar) { m_calendar = calendar; }

    // The flag is ignored: the text has no abbreviation.
    QString formatDouble(double value, bool addAbbr) const override;

    double axisKnobSizeFor(double range, uint64_t numberOfKnobs) const override;
    QList<double> axisKnobs(uint64_t numberOfKnobs, double min, double max, bool extendToKnobs) const override;

protected:
    bool isKindOfClassOf(const MQUnit& other) const override;

private:
    QString weekdayText(double offset) const;
    QString monthText(double offset) const;
    QString nameText(double date, const QString& pattern) const;

    mutable std::shared_ptr<DateFormatter> m_dateFormatter;
    uint64_t m_calendarUnit = 0;
    mutable std::shared_ptr<GregorianCalendar> m_calendar;
};
