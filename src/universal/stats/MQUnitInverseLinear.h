/*
 * Declares the unit type for reciprocal conversions; it overrides only the two conversions and the
 * class check, and inherits formatting and axis layout.
 */
#pragma once

#include "MQUnit.h"

// A unit inverse to its reference unit, as paces are to speeds:
// reference = multiplier / value + offset.
class MQUnitInverseLinear : public MQUnit {
public:
    using MQUnit::MQUnit;

    // The array holds key, display name and abbreviation, as for the MQUnit constructor; the
    // result is not registered.
    static std::shared_ptr<MQUnitInverseLinear> unitInverseLinearWithArray(const QStringList& array,
                                                                           const QString& reference,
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
    // With these defaults the conversion is a plain reciprocal, 1 / value.
    double m_multiplier = 1;
    double m_offset = 0;
};
