/*
 * Converts values to and from a reference unit by a factor and an offset.
 */
#include "MQUnitLinear.h"

std::shared_ptr<MQUnitLinear> MQUnitLinear::unitLinearWithArray(const QStringList& array, const QString& reference,
                                                                double multiplier, double offset)
{
    auto unit = std::make_shared<MQUnitLinear>(array);
    unit->setMultiplier(multiplier);
    unit->setOffset(offset);
    unit->setReferenceUnit(reference);
    return unit;
}

double MQUnitLinear::valueToReferenceUnit(double value) const
{
    return value * m_multiplier + m_offset;
}

double MQUnitLinear::valueFromReferenceUnit(double value) const
{
    // Undoes the steps in reverse order, offset first. With multiplier 1.8 and offset 32, 100
    // becomes 212, and (212 - 32) / 1.8 gives 100 again.
    return (value - m_offset) / m_multiplier;
}

bool MQUnitLinear::isKindOfClassOf(const MQUnit& other) const
{
    return dynamic_cast<const MQUnitLinear*>(&other) != nullptr;
}
