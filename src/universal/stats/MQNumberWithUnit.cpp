/*
 * Pairs a double with a shared unit that may be null, and leaves conversion and formatting to the
 * unit. Numbers are built from a unit, a unit key, parsed text or an archive. Without a unit the
 * formatted texts are absent, conversions answer an unchanged copy, and comparisons fall back to
 * raw values.
 */
#include "MQNumberWithUnit.h"

#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "MQUnit.h"
#include "TextScanner.h"

#include <cmath>

namespace {

// These keys are part of the archive form; after a change, archives written earlier would no
// longer be read correctly.
const QString kUnitKey = QStringLiteral("unit");
const QString kValueKey = QStringLiteral("value");

}

MQNumberWithUnit::MQNumberWithUnit(const std::shared_ptr<MQUnit>& unit, double value)
    : m_value(value)
    , m_unit(unit)
{
}

MQNumberWithUnit::MQNumberWithUnit(const KeyedUnarchiver& coder)
    : m_value(coder.decodeDouble(kValueKey))
{
    // A missing key leaves the unit null, matching encodeWithCoder, which writes no key for a
    // number without unit.
    if (const std::optional<QString> key = coder.decodeString(kUnitKey))
        m_unit = MQUnit::unitForKey(*key);
}

std::shared_ptr<MQNumberWithUnit> MQNumberWithUnit::numberWithUnit(const std::shared_ptr<MQUnit>& unit, double value)
{
    return std::make_shared<MQNumberWithUnit>(unit, value);
}

std::shared_ptr<MQNumberWithUnit> MQNumberWithUnit::numberWithUnitName(const QString& key, double value)
{
    return numberWithUnit(MQUnit::unitForKey(key), value);
}

// Minutes and seconds are first joined into seconds: "5:30" gives 5 * 60 + 30 = 330 in seconds. If
// a unit follows, as in "5:30 min/km", the 330 is divided by 60 again and gives 5.5 in that unit.
std::shared_ptr<MQNumberWithUnit> MQNumberWithUnit::numberWithUnitFromString(const QString& text)
{
    TextScanner scanner(text);
    // Stays in place for a bare number such as "12.5".
    std::shared_ptr<MQUnit> unit = MQUnit::unitForKey(QStringLiteral("dimensionless"));
    std::optional<double> value = scanner.scanDouble();
    if (!value)
        return nullptr;
    bool isTime = false;
    if (scanner.scanString(QStringLiteral(":"))) {
        if (const std::optional<double> seconds = scanner.scanDouble()) {
            *value = *value * 60 + *seconds;
            unit = MQUnit::unitForKey(QStringLiteral("second"));
            isTime = true;
        }
    }
    // Only one token is read as the unit; text after it is ignored. An unknown token fails the
    // whole parse instead of leaving a number without unit.
    if (const std::optional<QString> token = scanner.scanUpToWhitespace()) {
        unit = MQUnit::unitMatchingString(*token);
        if (!unit)
            return nullptr;
        if (isTime)
            *value /= 60;
    }
    return numberWithUnit(unit, *value);
}

void MQNumberWithUnit::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.setClassName(QStringLiteral("MQNumberWithUnit"));
    if (m_unit)
        coder.encodeString(m_unit->key(), kUnitKey);
    coder.encodeDouble(m_value, kValueKey);
}

std::shared_ptr<MQNumberWithUnit> MQNumberWithUnit::convertToUnit(const std::shared_ptr<MQUnit>& unit) const
{
    if (m_unit && m_unit->canConvertTo(unit))
        return numberWithUnit(unit, unit->convertDoubleFromUnit(m_value, m_unit));
    return numberWithUnit(m_unit, m_value);
}

std::shared_ptr<MQNumberWithUnit> MQNumberWithUnit::convertToGlobalSystem() const
{
    // Null is passed only when this number has no unit, and convertToUnit then answers the copy
    // without looking at its argument.
    return convertToUnit(m_unit ? m_unit->unitForGlobalSystem() : nullptr);
}

std::shared_ptr<MQNumberWithUnit> MQNumberWithUnit::convertToUnitName(const QString& key) const
{
    return convertToUnit(MQUnit::unitForKey(key));
}

bool MQNumberWithUnit::sameUnit(const MQNumberWithUnit& other) const
{
    // Units match by key, not by pointer. Two numbers without unit do not count as having the same
    // one.
    return m_unit && other.m_unit && m_unit->key() == other.m_unit->key();
}

QString MQNumberWithUnit::description() const
{
    return formatDouble().value_or(QString());
}

std::optional<QString> MQNumberWithUnit::formatDouble() const
{
    if (!m_unit)
        return std::nullopt;
    return m_unit->formatDouble(m_value);
}

std::optional<QString> MQNumberWithUnit::formatDoubleNoUnits() const
{
    if (!m_unit)
        return std::nullopt;
    return m_unit->formatDoubleNoUnits(m_value);
}

std::optional<AttributedString> MQNumberWithUnit::attributedStringWithValueAttr(
    const QVariantMap& valueAttr, const std::optional<QVariantMap>& unitAttr) const
{
    if (!m_unit)
        return std::nullopt;
    return m_unit->attributedStringFor(m_value, valueAttr, unitAttr);
}

double MQNumberWithUnit::otherValueInOwnUnit(const MQNumberWithUnit& other) const
{
    // When 2 km is compared with 1500 m and the units convert, the other value becomes 1.5, so
    // compare answers 1.
    if (other.m_unit && other.m_unit->canConvertTo(m_unit))
        return other.convertToUnit(m_unit)->value();
    return other.m_value;
}

int MQNumberWithUnit::compare(const MQNumberWithUnit& other) const
{
    const double otherValue = otherValueInOwnUnit(other);
    // If either value is NaN, both tests are false and the answer is 0.
    if (m_value < otherValue)
        return -1;
    if (m_value > otherValue)
        return 1;
    return 0;
}

int MQNumberWithUnit::compare(const MQNumberWithUnit& other, double tolerance) const
{
    const double otherValue = otherValueInOwnUnit(other);
    // The bound is exclusive. With tolerance 0.5, 10 against 10.4 gives 0, 10 against 10.5 gives
    // 1, and 10 against 9 gives -1.
    if (tolerance > std::fabs(otherValue - m_value))
        return 0;
    return m_value > otherValue ? -1 : 1;
}
