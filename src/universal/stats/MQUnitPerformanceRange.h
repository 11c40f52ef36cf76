#pragma once

#include "MQUnit.h"

// A value shown as its place in a range: min reads 0.0 and max 100.0.
class MQUnitPerformanceRange : public MQUnit {
public:
    using MQUnit::MQUnit;
    using MQUnit::formatDouble;

    // A new unit, not registered and without key.
    static std::shared_ptr<MQUnitPerformanceRange> performanceUnitFrom(double min, double max);

    double max() const { return m_max; }
    void setMax(double max) { m_max = max; }
    double min() const { return m_min; }
    void setMin(double min) { m_min = min; }

    // The percentage without sign; the flag is ignored.
    QString formatDouble(double value, bool addAbbr) const override;

    // Both use the unit's own range instead of the given one.
    double axisKnobSizeFor(double range, uint64_t numberOfKnobs) const override;
    QList<double> axisKnobs(uint64_t numberOfKnobs, double min, double max, bool extendToKnobs) const override;

protected:
    bool isKindOfClassOf(const MQUnit& other) const override;

private:
    double m_max = 0;
    double m_min = 0;
};
