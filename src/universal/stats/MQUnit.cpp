/*
 * Looks up, converts and formats measurement units. A conversion goes through a reference that
 * both units share, first valueToReferenceUnit, then valueFromReferenceUnit; in this base class
 * both return the value unchanged. Formatting runs from formatDouble through
 * formatComponentsForDouble to numberComponents, which may hand parts of the value to a larger
 * compound unit or a smaller fraction unit. The units come from one shared registry, so
 * setStrideStyle and setCalendar change them for every holder.
 */
#include "MQUnit.h"

#include "ByteCount.h"
#include "Formatter.h"
#include "Localization.h"
#include "MQUnitCalendarUnit.h"
#include "MQUnitDate.h"
#include "MQUnitInverseLinear.h"
#include "MQUnitRegistry.h"

#include <atomic>
#include <cmath>

namespace {

// Setting the system changes no unit, only what unitForGlobalSystem picks afterwards; the stride
// style also rewrites the scaling of registry units.
std::atomic<int32_t> globalSystem{MQUnit::kSystemNone};
std::atomic<int32_t> globalStrideStyle{0};

// A rounded fraction this close to one whole unit carries over into the whole part.
constexpr double kCarryThreshold = 0.9999999999;

QStringView numberFormat(int32_t format, double value)
{
    switch (format) {
    case 0:
        return u"%02.0f";
    case 1:
        return u"%.0f";
    case 2:
        return u"%.1f";
    case 3:
        // Two decimals up to about 12.6, one above: 12 reads 12.00 and 13 reads 13.0. The test for
        // a positive value keeps zero and negatives away from the logarithm.
        return value > 0 && std::log10(value) >= 1.1 ? u"%.1f" : u"%.2f";
    case 4:
        return u"%.3f";
    default:
        return u"%.2f";
    }
}

}

MQUnit::MQUnit(const QStringList& array)
{
    // value() gives an empty string for a missing entry, so a short array is accepted.
    m_key = array.value(0);
    m_display = array.value(1);
    m_abbr = array.value(2);
    if (array.size() > 3) {
        m_fractionUnit = unitForKey(array.at(3));
        // Format 0 makes numberComponents join whole and fraction with a colon; with another
        // format they stay separate pieces.
        m_format = 0;
    }
    if (array.size() > 4)
        m_compoundUnit = unitForKey(array.at(4));
}

MQUnit::~MQUnit() = default;

std::shared_ptr<MQUnit> MQUnit::unitForKey(const QString& key)
{
    return MQUnitRegistry::shared().unitForKey(key);
}

std::shared_ptr<MQUnit> MQUnit::unitMatchingString(const QString& text)
{
    // A unit without an abbreviation would otherwise match empty text.
    if (text.isEmpty())
        return nullptr;
    // Walked from the end: where units share an abbreviation ("m", "yd"), the plain
    // distance units are registered after their stride and development namesakes.
    const QList<std::shared_ptr<MQUnit>>& units = MQUnitRegistry::shared().units();
    for (auto unit = units.crbegin(); unit != units.crend(); ++unit) {
        if ((*unit)->matchString(text))
            return *unit;
    }
    // The one-character degree signs are tried only after no registered unit has matched the text.
    if (text == u"\u2103")
        return unitForKey(QStringLiteral("celcius"));
    if (text == u"\u2109")
        return unitForKey(QStringLiteral("fahrenheit"));
    return nullptr;
}

QList<std::shared_ptr<MQUnit>> MQUnit::registeredUnits()
{
    return MQUnitRegistry::shared().units();
}

void MQUnit::setGlobalSystem(int32_t system)
{
    globalSystem = system;
}

int32_t MQUnit::getGlobalSystem()
{
    return globalSystem;
}

void MQUnit::setStrideStyle(int32_t style)
{
    MQUnitRegistry& registry = MQUnitRegistry::shared();
    // An unknown style leaves both the stored style and the scalings untouched.
    if (style != 0 && style != 1)
        return;
    globalStrideStyle = style;
    // Style 1 halves stride lengths and doubles the step rate, so their product stays the same: 2
    // at 90 per minute becomes 1 at 180. numberComponents applies the scaling for display;
    // convertValue does not use it.
    const double strideScaling = style == 0 ? 1.0 : 0.5;
    registry.unitForKey(QStringLiteral("stride"))->setScaling(strideScaling);
    registry.unitForKey(QStringLiteral("strideyd"))->setScaling(strideScaling);
    registry.unitForKey(QStringLiteral("stepsPerMinute"))->setScaling(style == 0 ? 1.0 : 2.0);
}

int32_t MQUnit::strideStyle()
{
    return globalStrideStyle;
}

QStringList MQUnit::strideStyleDescriptions()
{
    return {Localization::localizedString(QStringLiteral("Same Foot")),
            Localization::localizedString(QStringLiteral("Between Feet"))};
}

void MQUnit::setCalendar(const std::shared_ptr<GregorianCalendar>& calendar)
{
    for (const char16_t* key : {u"datemonth", u"dateyear", u"timeofday"}) {
        // The cast gives null for a key with no unit or one of another type, and that key is
        // skipped.
        if (auto unit = std::dynamic_pointer_cast<MQUnitDate>(unitForKey(QString::fromUtf16(key))))
            unit->setCalendar(calendar);
    }
    for (const char16_t* key : {u"weekly", u"monthly", u"yearly"}) {
        if (auto unit = std::dynamic_pointer_cast<MQUnitCalendarUnit>(unitForKey(QString::fromUtf16(key))))
            unit->setCalendar(calendar);
    }
}

QString MQUnit::formatBytes(uint64_t bytes)
{
    return ByteCount::format(bytes);
}

double MQUnit::kilojoulesFromWatts(double watts, double seconds)
{
    // Watts times seconds are joules: 200 W held for 3600 s is 720000 J, or 720 kJ.
    return watts * seconds / 1000.0;
}

double MQUnit::wattsFromKilojoules(double kilojoules, double seconds)
{
    return kilojoules * 1000.0 / seconds;
}

bool MQUnit::matchString(const QString& text) const
{
    return text == m_abbr || text == m_key || text == m_display;
}

int MQUnit::compare(const MQUnit& other) const
{
    // Orders by key text, not by the size of the unit, and reduces the result to -1, 0 or 1.
    const int order = m_key.compare(other.m_key);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool MQUnit::isEqualToUnit(const std::shared_ptr<MQUnit>& other) const
{
    // The key alone decides here, whereas isEqual also asks isKindOfClassOf.
    return other && m_key == other->m_key;
}

bool MQUnit::isEqual(const std::shared_ptr<MQUnit>& other) const
{
    if (!other)
        return false;
    if (other.get() == this)
        return true;
    return isKindOfClassOf(*other) && m_key == other->m_key;
}

bool MQUnit::isKindOfClassOf(const MQUnit&) const
{
    return true;
}

std::shared_ptr<MQUnit> MQUnit::self() const
{
    // Null when no shared_ptr owns this object; commonUnit and unitForSystem pass that null on.
    return std::const_pointer_cast<MQUnit>(weak_from_this().lock());
}

bool MQUnit::canConvertTo(const std::shared_ptr<MQUnit>& other) const
{
    return other && sharesReferenceWith(*other);
}

bool MQUnit::sharesReferenceWith(const MQUnit& other) const
{
    // A unit without a reference converts to nothing, so canConvertTo is false even for the unit
    // itself.
    if (!m_referenceUnit || !other.m_referenceUnit)
        return false;
    // Registry units of one reference share the text itself, which saves comparing characters.
    const QString& mine = *m_referenceUnit;
    const QString& theirs = *other.m_referenceUnit;
    return (mine.constData() == theirs.constData() && mine.size() == theirs.size()) || mine == theirs;
}

double MQUnit::convertValue(double value, const MQUnit& from, const MQUnit& to)
{
    // Units that cannot be converted give the value back unchanged, with no sign of failure; a
    // caller that must know asks canConvertTo first. For the same unit, skipping the round trip
    // also avoids rounding.
    if (&from == &to || !from.sharesReferenceWith(to))
        return value;
    return to.valueFromReferenceUnit(from.valueToReferenceUnit(value));
}

std::shared_ptr<MQUnit> MQUnit::commonUnit(const std::shared_ptr<MQUnit>& other) const
{
    if (!canConvertTo(other))
        return self();
    // Of two units of the same kind, the one whose 1.0 is larger in the reference wins, and a tie
    // keeps this one. If just one is inverse, its negative sign makes it lose while both reference
    // values are positive: an inverse 5 against a plain 2 compares -5 with 2, and the plain unit
    // is returned.
    const double signThis = dynamic_cast<const MQUnitInverseLinear*>(this) ? -1.0 : 1.0;
    const double signOther = dynamic_cast<const MQUnitInverseLinear*>(other.get()) ? -1.0 : 1.0;
    const double referenceThis = valueToReferenceUnit(1.0);
    const double referenceOther = other->valueToReferenceUnit(1.0);
    if (signThis * signOther == 1.0)
        return referenceOther > referenceThis ? other : self();
    return signOther * referenceOther > signThis * referenceThis ? other : self();
}

double MQUnit::convertDoubleToUnit(double value, const std::shared_ptr<MQUnit>& unit) const
{
    return unit ? convertValue(value, *this, *unit) : value;
}

double MQUnit::convertDoubleFromUnit(double value, const std::shared_ptr<MQUnit>& unit) const
{
    return unit ? convertValue(value, *unit, *this) : value;
}

double MQUnit::valueToReferenceUnit(double value) const
{
    return value;
}

double MQUnit::valueFromReferenceUnit(double value) const
{
    return value;
}

std::shared_ptr<MQUnit> MQUnit::unitForSystem(int32_t system) const
{
    const QString key = MQUnitRegistry::keyForSystem(m_key, system);
    // With no different key, or no unit found under it, this unit stays in use.
    if (key != m_key) {
        if (std::shared_ptr<MQUnit> partner = unitForKey(key))
            return partner;
    }
    return self();
}

std::shared_ptr<MQUnit> MQUnit::unitForGlobalSystem() const
{
    return unitForSystem(globalSystem);
}

QStringList MQUnit::formatComponentsForDouble(double x) const
{
    if (m_compoundUnit) {
        const double compound = convertValue(x, *this, *m_compoundUnit);
        // Strictly more than one compound unit is needed. If that unit is sixty times as large, 60
        // converts to 1 and stays here, while 90 becomes 1.5 and is handed on, perhaps to a still
        // larger unit.
        if (std::fabs(compound) > 1)
            return m_compoundUnit->formatComponentsForDouble(compound);
    }
    return numberComponents(x);
}

QStringList MQUnit::numberComponents(double x) const
{
    // A scaling of zero counts as no scaling.
    const double v = m_scaling != 0 ? x * m_scaling : x;
    // Whole units and a fraction only exist for finite values.
    if (!m_fractionUnit || !std::isfinite(v)) {
        QStringList pieces{Formatter::format(numberFormat(m_format, v), v)};
        if (!m_abbr.isEmpty())
            pieces.append(m_abbr);
        return pieces;
    }
    // Whole units and their fraction are split from the magnitude, so that
    // minus ninety seconds reads -01:30 and not -02:30.
    if (v < 0) {
        QStringList pieces = numberComponents(-x);
        pieces[0].prepend(u'-');
        return pieces;
    }
    double whole = std::floor(v);
    double fraction = convertValue(x - whole, *this, *m_fractionUnit);
    // Tests the fraction as it will be rounded, so that 1.9999 minutes, with 59.994 seconds left
    // over, reads 02:00 and not 01:60. The threshold lies just under 1 because converting the
    // rounded fraction back can fall slightly short.
    if (convertValue(std::round(fraction), *m_fractionUnit, *this) > kCarryThreshold) {
        whole += 1;
        fraction = 0;
    }
    const QStringList fractionPieces = m_fractionUnit->formatComponentsForDouble(fraction);
    QStringList pieces{Formatter::format(m_format != 0 ? QStringView(u"%.0f") : QStringView(u"%02.0f"), whole)};
    if (m_format == 0) {
        // Only the number of the fraction is used, not its abbreviation: 1.5 minutes gives 01 and
        // 30, joined as 01:30.
        pieces[0] += u':' + fractionPieces.value(0);
        if (!m_abbr.isEmpty())
            pieces.append(m_abbr);
    } else {
        // Added even when empty, so that numbers keep the even positions and abbreviations the odd
        // ones, which attributedStringFor relies on.
        pieces.append(m_abbr);
        pieces.append(fractionPieces);
    }
    return pieces;
}

QString MQUnit::formatDouble(double value, bool addAbbr) const
{
    const QStringList pieces = formatComponentsForDouble(value);
    if (pieces.isEmpty())
        return QStringLiteral("ERROR");
    // Without abbreviations only the first piece is returned, which for a colon format already
    // contains the fraction.
    return addAbbr ? pieces.join(u' ') : pieces.first();
}

QString MQUnit::formatDouble(double value) const
{
    return formatDouble(value, true);
}

QString MQUnit::formatDoubleNoUnits(double value) const
{
    return formatDouble(value, false);
}

AttributedString MQUnit::attributedStringFor(double value, const QVariantMap& valueAttr,
                                             const std::optional<QVariantMap>& unitAttr) const
{
    const QVariantMap& spaceAttr = unitAttr ? *unitAttr : valueAttr;
    AttributedString text;
    const QStringList pieces = formatComponentsForDouble(value);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool isValue = i % 2 == 0;
        // Without unit attributes the abbreviations are dropped together with the space before
        // them.
        if (!isValue && !unitAttr)
            continue;
        if (!text.isEmpty())
            text.append(QStringLiteral(" "), spaceAttr);
        text.append(pieces.at(i), isValue ? valueAttr : *unitAttr);
    }
    return text;
}

double MQUnit::axisKnobSizeFor(double range, uint64_t numberOfKnobs) const
{
    // Fewer than two knobs or a range near zero has no step; axisKnobs takes the 0 as a cue to
    // choose its own.
    if (numberOfKnobs < 2 || std::fabs(range) < 1e-12)
        return 0;
    // A step is a length: reversed bounds get the same step as ordered ones.
    const double step = std::fabs(range) / static_cast<double>(numberOfKnobs - 1);
    // Rounds the step up to a whole multiple of a power of ten: a range of 100 with 5 knobs has 4
    // gaps of 25, the magnitude is 10, and 2.5 goes up to 3, giving 30. Narrowing to float drops
    // tiny excesses that would push the ceiling one multiple too far.
    const float magnitude = std::pow(10.0f, std::ceil(std::log10(static_cast<float>(step)) - 1.0f));
    return std::ceil(static_cast<float>(step / magnitude)) * magnitude;
}

QList<double> MQUnit::axisKnobs(uint64_t numberOfKnobs, double min, double max, bool extendToKnobs) const
{
    const uint64_t count = std::min<uint64_t>(numberOfKnobs, 100);
    double low = min;
    double size = axisKnobSizeFor(max - low, count);
    // Equal bounds give no step, so half the lower bound serves as both start and step: 10 to 10
    // extends to 5, 10, 15. Near zero the step is 1.
    if (std::fabs(size) < 1e-10) {
        low *= 0.5;
        size = std::fabs(low) < 1e-10 ? 1.0 : low;
    }
    // Starts at the multiple of the step at or below the minimum. For 12 to 95 with 5 knobs the
    // step is 30: extended, the knobs are 0, 30, 60, 90, 120; otherwise the ends are cut to the
    // bounds, giving 12, 30, 60, 90, 95.
    const double first = std::floor(static_cast<float>(low / size)) * size;
    QList<double> knobs{extendToKnobs ? first : low};
    double value = first;
    // The count limits the loop, so the list holds at most count + 1 knobs even if max is not
    // passed.
    for (uint64_t i = 0; i < count; ++i) {
        value += size;
        if (value > max) {
            knobs.append(extendToKnobs ? value : max);
            break;
        }
        knobs.append(value);
    }
    return knobs;
}
