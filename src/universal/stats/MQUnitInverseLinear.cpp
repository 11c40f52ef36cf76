/*
 * Converts between a unit and the reference unit it is inverse to, dividing the multiplier by the
 * value in both directions.
 */
#include "MQUnitInverseLinear.h"

std::shared_ptr<MQUnitInverseLinear> MQUnitInverseLinear::unitInverseLinearWithArray(const QStringList& array,
                                                                                     const QString& reference,
                                                                                     double multiplier, double offset)
{
    auto unit = std::make_shared<MQUnitInverseLinear>(array);
    unit->setMultiplier(multiplier);
    unit->setOffset(offset);
    unit->setReferenceUnit(reference);
    return unit;
}

double MQUnitInverseLinear::valueToReferenceUnit(double value) const
{
    // With multiplier 1000, a pace of 250 seconds per kilometer becomes 4 meters per second.
    return m_multiplier / value + m_offset;
}

double MQUnitInverseLinear::valueFromReferenceUnit(double value) const
{
    // Solves the same equation for the value, so the offset comes off before the division: 1000 /
    // (4 - 0) = 250.
    return m_multiplier / (value - m_offset);
}

bool MQUnitInverseLinear::isKindOfClassOf(const MQUnit& other) const
{
    return dynamic_cast<const MQUnitInverseLinear*>(&other) != nullptr;
}
