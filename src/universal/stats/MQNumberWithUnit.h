#pragma once

#include "AttributedString.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class KeyedArchiver;
class KeyedUnarchiver;
class MQUnit;

// One measured value and its unit: a distance in kilometres, a pace in
// minutes per kilometre, a duration in seconds. Conversions answer new
// numbers; the receiver never changes.
class MQNumberWithUnit {
public:
    MQNumberWithUnit(const std::shared_ptr<MQUnit>& unit, double value);
    // Reads the archive form: the unit's key under "unit", the value under "value".
    explicit MQNumberWithUnit(const KeyedUnarchiver& coder);

    static std::shared_ptr<MQNumberWithUnit> numberWithUnit(const std::shared_ptr<MQUnit>& unit, double value);
    // Without unit when the key is not registered.
    static std::shared_ptr<MQNumberWithUnit> numberWithUnitName(const QString& key, double value);
    // A number and a unit abbreviation ("12.5 km"), or minutes:seconds ("5:30", "5:30 min/km");
    // nothing when the text does not start with a number or names no known unit.
    static std::shared_ptr<MQNumberWithUnit> numberWithUnitFromString(const QString& text);

    void encodeWithCoder(KeyedArchiver& coder) const;

    double value() const { return m_value; }
    void setValue(double value) { m_value = value; }
    const std::shared_ptr<MQUnit>& unit() const { return m_unit; }
    void setUnit(const std::shared_ptr<MQUnit>& unit) { m_unit = unit; }

    // The number in the target unit; a copy of this number when the two do not convert.
    std::shared_ptr<MQNumberWithUnit> convertToUnit(const std::shared_ptr<MQUnit>& unit) const;
    std::shared_ptr<MQNumberWithUnit> convertToGlobalSystem() const;
    std::shared_ptr<MQNumberWithUnit> convertToUnitName(const QString& key) const;

    bool sameUnit(const MQNumberWithUnit& other) const;
    QVariant number() const { return m_value; }

    // The texts are empty or absent for a number without unit.
    QString description() const;
    std::optional<QString> formatDouble() const;
    std::optional<QString> formatDoubleNoUnits() const;
    std::optional<AttributedString> attributedStringWithValueAttr(const QVariantMap& valueAttr,
                                                                  const std::optional<QVariantMap>& unitAttr) const;

    // -1 when this value is smaller than the other (in this number's unit), +1 when larger, 0 when equal.
    int compare(const MQNumberWithUnit& other) const;
    // 0 within the tolerance; otherwise +1 when this value is smaller and -1 when it is larger:
    // the reverse of compare.
    int compare(const MQNumberWithUnit& other, double tolerance) const;

private:
    // The other number's value in this number's unit where they convert, else its raw value.
    double otherValueInOwnUnit(const MQNumberWithUnit& other) const;

    double m_value = 0;
    std::shared_ptr<MQUnit> m_unit;
};
