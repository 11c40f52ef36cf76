#pragma once

#include "MQUnit.h"

class DateFormatter;
class GregorianCalendar;

// Time stamps shown as dates. With useCalendarUnit set, axis knobs fall on
// the starts of calendar months, weeks or years instead of round numbers.
class MQUnitDate : public MQUnit {
public:
    using MQUnit::MQUnit;
    using MQUnit::formatDouble;

    // Made with short date style and no time on first formatting when absent.
    const std::shared_ptr<DateFormatter>& dateFormatter() const { return m_dateFormatter; }
    void setDateFormatter(const std::shared_ptr<DateFormatter>& formatter) { m_dateFormatter = formatter; }
    bool useCalendarUnit() const { return m_useCalendarUnit; }
    void setUseCalendarUnit(bool use) { m_useCalendarUnit = use; }
    uint64_t calendarUnit() const { return m_calendarUnit; }
    void setCalendarUnit(uint64_t unit) { m_calendarUnit = unit; }
    // The user's current calendar is filled in when first needed.
    const std::shared_ptr<GregorianCalendar>& calendar() const { return m_calendar; }
    // This unit's calendar (MQUnit::setCalendar sets it in the registry's units).
    void setCalendar(const std::shared_ptr<GregorianCalendar>& calendar) { m_calendar = calendar; }

    QString formatDouble(double value) const override;
    QString formatDoubleNoUnits(double value) const override;

    double axisKnobSizeFor(double range, uint64_t numberOfKnobs) const override;
    QList<double> axisKnobs(uint64_t numberOfKnobs, double min, double max, bool extendToKnobs) const override;

protected:
    bool isKindOfClassOf(const MQUnit& other) const override;

private:
    QString dateText(double value) const;
    const GregorianCalendar& installedCalendar() const;

    mutable std::shared_ptr<DateFormatter> m_dateFormatter;
    bool m_useCalendarUnit = false;
    uint64_t m_calendarUnit = 0;
    mutable std::shared_ptr<GregorianCalendar> m_calendar;
};
