#pragma once

#include "MQUnit.h"

// A unit whose values convert to the reference unit by a factor and an
// offset: reference = value x multiplier + offset.
class MQUnitLinear : public MQUnit {
public:
    using MQUnit::MQUnit;

    static std::shared_ptr<MQUnitLinear> unitLinearWithArray(const QStringList& array, const QString& reference,
                                                             double multiplier, double offset);

    double multiplier() const { return m_multiplier; }
    void setMultiplier(double multiplier) { m_multiplier = multiplier; }
    double offset() const { return m_offset; }
    void setOffset(double offset) { m_offset = offset; }

    double valueToReferenceUnit(double value) const override;
    double valueFromReferenceUnit(double value) const override;

protected:
    bool isKindOfClassOf(const MQUnit& other) const override;

private:
    double m_multiplier = 1;
    double m_offset = 0;
};
