/*
 * Shows values as percentages of a fixed range and lays out axes over that same range, whatever
 * range the caller passes.
 */
#include "MQUnitPerformanceRange.h"

#include "Formatter.h"

std::shared_ptr<MQUnitPerformanceRange> MQUnitPerformanceRange::performanceUnitFrom(double min, double max)
{
    auto unit = std::make_shared<MQUnitPerformanceRange>();
    unit->setMin(min);
    unit->setMax(max);
    return unit;
}

QString MQUnitPerformanceRange::formatDouble(double value, bool) const
{
    // From min 50 to max 150, the value 75 reads "25.0". Values outside the range are not clamped,
    // and the limits must differ because their difference is the divisor.
    return Formatter::format("%.1f", (value - m_min) / (m_max - m_min) * 100.0);
}

double MQUnitPerformanceRange::axisKnobSizeFor(double, uint64_t numberOfKnobs) const
{
    return MQUnit::axisKnobSizeFor(m_max - m_min, numberOfKnobs);
}

QList<double> MQUnitPerformanceRange::axisKnobs(uint64_t numberOfKnobs, double, double, bool) const
{
    return MQUnit::axisKnobs(numberOfKnobs, m_min, m_max, false);
}

bool MQUnitPerformanceRange::isKindOfClassOf(const MQUnit& other) const
{
    return dynamic_cast<const MQUnitPerformanceRange*>(&other) != nullptr;
}
