#pragma once

#include "AttributedString.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

class GregorianCalendar;

// A unit of measure: how its values convert to the other units that share its
// reference unit, how they read as text, and how a chart axis of them is laid
// out. The process keeps one registry of named units, built on first use;
// registry units are shared by everyone who holds them.
//
// Units are shared objects: create them with std::make_shared (operations that
// answer the unit itself need that). Values are plain doubles; time stamps are
// seconds since 2001-01-01 00:00:00 UTC.
//
// The registry and the process-wide settings take no locks: use them from one
// thread at a time.
class MQUnit : public std::enable_shared_from_this<MQUnit> {
public:
    // Unit systems for unitForSystem.
    static constexpr int32_t kSystemNone = 0;
    static constexpr int32_t kSystemMetric = 1;
    static constexpr int32_t kSystemImperial = 2;

    MQUnit() = default;
    // Key, display name and abbreviation, then optionally the keys of the fraction
    // and compound units (looked up in the registry).
    explicit MQUnit(const QStringList& array);
    MQUnit(const MQUnit&) = delete;
    MQUnit& operator=(const MQUnit&) = delete;
    virtual ~MQUnit();

    // The registry.
    static std::shared_ptr<MQUnit> unitForKey(const QString& key);
    // A unit whose abbreviation, key or display name is the text (or the signs ℃ and ℉).
    static std::shared_ptr<MQUnit> unitMatchingString(const QString& text);
    // Every registered unit, in registration order.
    static QList<std::shared_ptr<MQUnit>> registeredUnits();

    // Process-wide settings.
    static void setGlobalSystem(int32_t system);
    static int32_t getGlobalSystem();
    // 0: stride lengths and cadence count one foot; 1: both feet. Other values are ignored.
    static void setStrideStyle(int32_t style);
    static int32_t strideStyle();
    static QStringList strideStyleDescriptions();
    // Installs the calendar in the registry's calendar-based units.
    static void setCalendar(const std::shared_ptr<GregorianCalendar>& calendar);

    static QString formatBytes(uint64_t bytes);
    static double kilojoulesFromWatts(double watts, double seconds);
    static double wattsFromKilojoules(double kilojoules, double seconds);

    int32_t format() const { return m_format; }
    void setFormat(int32_t format) { m_format = format; }
    const QString& key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    const QString& display() const { return m_display; }
    void setDisplay(const QString& display) { m_display = display; }
    const QString& abbr() const { return m_abbr; }
    void setAbbr(const QString& abbr) { m_abbr = abbr; }
    const std::optional<QString>& referenceUnit() const { return m_referenceUnit; }
    void setReferenceUnit(const std::optional<QString>& referenceUnit) { m_referenceUnit = referenceUnit; }
    const std::shared_ptr<MQUnit>& fractionUnit() const { return m_fractionUnit; }
    void setFractionUnit(const std::shared_ptr<MQUnit>& unit) { m_fractionUnit = unit; }
    const std::shared_ptr<MQUnit>& compoundUnit() const { return m_compoundUnit; }
    void setCompoundUnit(const std::shared_ptr<MQUnit>& unit) { m_compoundUnit = unit; }
    double scaling() const { return m_scaling; }
    void setScaling(double scaling) { m_scaling = scaling; }

    QString description() const { return m_key; }
    QString debugDescription() const { return m_key; }

    bool matchString(const QString& text) const;
    // -1, 0 or +1 by the order of the two keys.
    int compare(const MQUnit& other) const;
    bool isEqualToUnit(const std::shared_ptr<MQUnit>& other) const;
    // The same object, or a unit of this unit's class (or a subclass of it) with the same key.
    bool isEqual(const std::shared_ptr<MQUnit>& other) const;

    bool canConvertTo(const std::shared_ptr<MQUnit>& other) const;
    // Of two convertible units, the one to show their values in together.
    std::shared_ptr<MQUnit> commonUnit(const std::shared_ptr<MQUnit>& other) const;
    // The value, given in this unit, expressed in the other; unchanged when they do not convert.
    double convertDoubleToUnit(double value, const std::shared_ptr<MQUnit>& unit) const;
    // The value, given in the other unit, expressed in this one; unchanged when they do not convert.
    double convertDoubleFromUnit(double value, const std::shared_ptr<MQUnit>& unit) const;
    virtual double valueToReferenceUnit(double value) const;
    virtual double valueFromReferenceUnit(double value) const;

    // The partner of this unit in a unit system, or this unit itself.
    std::shared_ptr<MQUnit> unitForSystem(int32_t system) const;
    std::shared_ptr<MQUnit> unitForGlobalSystem() const;

    // The pieces of a value's text: the number (with minutes:seconds where the unit
    // has a fraction unit), then abbreviations and finer pieces.
    QStringList formatComponentsForDouble(double value) const;
    virtual QString formatDouble(double value, bool addAbbr) const;
    virtual QString formatDouble(double value) const;
    virtual QString formatDoubleNoUnits(double value) const;
    // Numbers styled with the value attributes, abbreviations with the unit attributes
    // (left out when there are none).
    AttributedString attributedStringFor(double value, const QVariantMap& valueAttr,
                                         const std::optional<QVariantMap>& unitAttr) const;

    // A round step for an axis over the range with that many knobs.
    virtual double axisKnobSizeFor(double range, uint64_t numberOfKnobs) const;
    // Evenly spaced values from min to max; with extendToKnobs they start and end on round steps.
    virtual QList<double> axisKnobs(uint64_t numberOfKnobs, double min, double max, bool extendToKnobs) const;

protected:
    // Whether the other unit is of this unit's class or of a subclass of it.
    virtual bool isKindOfClassOf(const MQUnit& other) const;
    // This unit as a shared object; null for a unit that is not held by a shared pointer.
    std::shared_ptr<MQUnit> self() const;

private:
    bool sharesReferenceWith(const MQUnit& other) const;
    static double convertValue(double value, const MQUnit& from, const MQUnit& to);
    QStringList numberComponents(double value) const;

    int32_t m_format = 0;
    QString m_key;
    QString m_display;
    QString m_abbr;
    std::optional<QString> m_referenceUnit;
    std::shared_ptr<MQUnit> m_fractionUnit;
    std::shared_ptr<MQUnit> m_compoundUnit;
    double m_scaling = 0;
};
