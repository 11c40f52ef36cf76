/*
 * Builds and holds the process-wide set of named units. Static tables describe the plain and
 * convertible units, and the constructor turns runs of their rows into objects, interleaved so
 * that the list has a fixed registration order; date units are made in code. Each unit goes into
 * both a hash for lookup by key and a list that keeps the order. Links to larger units are set
 * last, when both ends exist, and are cut again on destruction. A separate pair of maps translates
 * keys between the metric and imperial systems.
 */
#include "MQUnitRegistry.h"

#include "CalendarUnit.h"
#include "DateFormatter.h"
#include "MQUnit.h"
#include "MQUnitCalendarUnit.h"
#include "MQUnitDate.h"
#include "MQUnitInverseLinear.h"
#include "MQUnitLinear.h"

#include <iterator>

namespace {

// A unit with no reference unit and no conversion factors: just its three texts and the format
// code handed to setFormat.
struct PlainUnit {
    const char16_t* key;
    const char16_t* display;
    const char16_t* abbr;
    int32_t format;
};

// Rows are registered by position, so adding, removing or moving one means adjusting the run
// lengths below and the index of the last row, "shots".
const PlainUnit kPlainUnits[] = {
    {u"kilojoule", u"Kilojoule", u"kj", 3},
    {u"revolution", u"Revolutions", u"rev", 3},
    {u"numberOfActivities", u"Activities", u"Activities", 3},
    {u"sampleCount", u"Samples", u"Samples", 3},
    {u"percent", u"Percent", u"%", 3},
    {u"ml/kg/min", u"ml/kg/min", u"ml/kg/min", 3},
    {u"volt", u"Volt", u"", 3},
    {u"watt", u"Watts", u"W", 3},
    {u"strokesPerMinute", u"strokes/min", u"strokes/min", 1},
    {u"kilocalorie", u"Calories", u"C", 1},
    {u"rpm", u"Revolutions per Minute", u"rpm", 1},
    {u"dimensionless", u"Dimensionless", u"", 1},
    {u"te", u"Training Effect", u"", 3},
    {u"if", u"Intensity Factor", u"", 4},
    {u"step", u"Steps", u"s", 1},
    {u"stepsPerMinute", u"Steps per Minute", u"spm", 1},
    {u"strideRate", u"Stride rate", u"Stride rate", 3},
    {u"year", u"Year", u"", 3},
    {u"day", u"Days", u"d", 3},
    {u"bpm", u"Beats per Minute", u"bpm", 1},
    {u"mpm", u"Meters per Minute", u"mpm", 3},
    {u"cpm", u"Centimeters per Minute", u"cpm", 3},
    {u"cps", u"Centimeters per Second", u"cps", 3},
    {u"centimetersPerMillisecond", u"Centimeters per Millisecond", u"Centimeters per Millisecond", 3},
    {u"byte", u"bytes", u"b", 3},
    {u"megabyte", u"megabytes", u"Mb", 3},
    {u"terabyte", u"terrabytes", u"tb", 3},
    {u"kilobyte", u"kilobytes", u"kb", 3},
    {u"gigabyte", u"gigabytes", u"gb", 3},
    {u"shots", u"shots", u"shots", 1},
};

// Selects the class a table row is built as, and with it the meaning of the multiplier.
enum class Kind { Linear, InverseLinear };

// For Linear rows the reference value is value * multiplier + offset; for InverseLinear rows it is
// multiplier / value + offset. The fraction is the key of a finer unit, or null for none.
struct ConvertibleUnit {
    const char16_t* key;
    const char16_t* display;
    const char16_t* abbr;
    Kind kind;
    const char16_t* reference;
    double multiplier;
    double offset;
    int32_t format;
    const char16_t* fraction;
};

constexpr Kind L = Kind::Linear;
constexpr Kind I = Kind::InverseLinear;

// A reference unit names itself, with multiplier 1 and offset 0. Inverse rows hold the distance
// covered in one unit of time: "minperkm" has 1000 / 60 = 16.67, so 5 minutes per kilometer is
// 3.33 meters per second. A row's fraction unit must stand above it, since it is looked up while
// the table is being read.
const ConvertibleUnit kConvertibleUnits[] = {
    {u"radian", u"Radian", u"rad", L, u"radian", 1, 0, 1, nullptr},
    {u"dd", u"Decimal Degrees", u"dd", L, u"radian", 0.017453292519943295, 0, 1, nullptr},
    {u"semicircle", u"Semicircle", u"sc", L, u"radian", 1.4629180792671596e-9, 0, 1, nullptr},
    {u"ms", u"Milliseconds", u"ms", L, u"second", 0.001, 0, 0, nullptr},
    {u"second", u"Seconds", u"", L, u"second", 1, 0, 0, nullptr},
    {u"minute", u"Minutes", u"", L, u"second", 60, 0, 0, u"second"},
    {u"hour", u"Hours", u"", L, u"second", 3600, 0, 0, u"minute"},
    {u"mps", u"Meters per Second", u"mps", L, u"mps", 1, 0, 2, nullptr},
    {u"kph", u"Kilometers per Hour", u"km/h", L, u"mps", 0.2777777777777778, 0, 2, nullptr},
    {u"mph", u"Miles per Hour", u"mph", L, u"mps", 0.44704, 0, 2, nullptr},
    {u"secperkm", u"Seconds per Kilometer", u"sec/km", I, u"mps", 1000, 0, 0, nullptr},
    {u"minperkm", u"Minutes per Kilometer", u"min/km", I, u"mps", 16.666666666666668, 0, 0, u"secperkm"},
    {u"secpermile", u"Seconds per Mile", u"sec/mi", I, u"mps", 1609.344, 0, 0, nullptr},
    {u"minpermile", u"Minutes per Mile", u"min/mi", I, u"mps", 26.822400000000002, 0, 0, u"secpermile"},
    {u"sec100yd", u"sec/100 yd", u"sec/100 yd", I, u"mps", 91.44, 0, 0, nullptr},
    {u"sec100m", u"sec/100 m", u"sec/100 m", I, u"mps", 100, 0, 0, nullptr},
    {u"min100m", u"min/100 m", u"min/100 m", I, u"mps", 1.6666666666666667, 0, 0, u"sec100m"},
    {u"min100yd", u"min/100 yd", u"min/100 yd", I, u"mps", 1.524, 0, 0, u"sec100yd"},
    {u"hmph", u"100m/hour", u"100m/hour", L, u"mps", 0.027777777777777776, 0, 2, nullptr},
    {u"hydph", u"100yd/hour", u"100yd/hour", L, u"mps", 0.0254, 0, 2, nullptr},
    {u"development", u"Development", u"m", L, u"meter", 1, 0, 3, nullptr},
    {u"stride", u"Stride", u"m", L, u"meter", 1, 0, 3, nullptr},
    {u"strideyd", u"Strideyd", u"yd", L, u"meter", 0.9144, 0, 3, nullptr},
    {u"meter", u"Meters", u"m", L, u"meter", 1, 0, 1, nullptr},
    {u"mile", u"Miles", u"mi", L, u"meter", 1609.344, 0, 3, nullptr},
    {u"kilometer", u"Kilometers", u"km", L, u"meter", 1000, 0, 3, nullptr},
    // Foot and inch keep the slightly-off factors their stored values were made with.
    {u"foot", u"Feet", u"ft", L, u"meter", 0.304799999536704, 0, 3, nullptr},
    {u"yard", u"Yards", u"yd", L, u"meter", 0.9144, 0, 3, nullptr},
    {u"inch", u"Inches", u"in", L, u"meter", 0.025400000025908, 0, 3, nullptr},
    {u"centimeter", u"Centimeters", u"cm", L, u"meter", 0.01, 0, 2, nullptr},
    {u"kilogram", u"Kilograms", u"kg", L, u"kilogram", 1, 0, 3, nullptr},
    {u"pound", u"Pounds", u"lbs", L, u"kilogram", 0.45359237, 0, 3, nullptr},
    {u"gram", u"Gram", u"", L, u"kilogram", 0.001, 0, 3, nullptr},
    {u"celcius", u"°Celsius", u"°C", L, u"fahrenheit", 1.8, 32, 1, nullptr},
    {u"fahrenheit", u"°Fahrenheit", u"°F", L, u"fahrenheit", 1, 0, 1, nullptr},
};

// Where each run of the two tables goes in the registration order.
constexpr int kFirstPlainRun = 20;     // "kilojoule" to "bpm"
constexpr int kSpeedPlainRun = 4;      // "mpm" to "centimetersPerMillisecond"
constexpr int kBytePlainRun = 5;       // "byte" to "gigabyte"
constexpr int kAngleToSpeedRun = 20;   // "radian" to "hydph"
constexpr int kDistanceRun = 10;       // "development" to "centimeter"
// The three convertible runs add up to 20 + 10 + 5 = 35 rows, the whole table.
constexpr int kMassAndHeatRun = 5;     // "kilogram" to "fahrenheit"

// Both members are registry keys; the compound is the larger unit.
struct CompoundLink {
    const char16_t* unit;
    const char16_t* compound;
};

const CompoundLink kCompoundLinks[] = {
    {u"minute", u"hour"},
    {u"second", u"minute"},
    {u"meter", u"kilometer"},
    {u"yard", u"mile"},
    {u"centimeter", u"meter"},
};

// The text must end in a null character, as no length is passed.
QString text(const char16_t* characters)
{
    return QString::fromUtf16(characters);
}

// The order is the one the MQUnit constructor reads: key, display name, abbreviation.
QStringList names(const char16_t* key, const char16_t* display, const char16_t* abbr)
{
    return {text(key), text(display), text(abbr)};
}

// The abbreviation stays empty. Giving the formatter here keeps the unit from making its default
// short-date one.
std::shared_ptr<MQUnitDate> dateUnit(const QString& key, const QString& display,
                                     const std::shared_ptr<DateFormatter>& formatter)
{
    auto unit = std::make_shared<MQUnitDate>(QStringList{key, display, QString()});
    unit->setDateFormatter(formatter);
    return unit;
}

// No calendar is set here; the unit fills one in when it first needs it, unless one has been
// installed by then.
std::shared_ptr<MQUnitDate> calendarDateUnit(const QString& key, const QString& display, const QString& pattern,
                                             uint64_t calendarUnit)
{
    auto unit = dateUnit(key, display, DateFormatter::formatterWithDateFormat(pattern));
    unit->setUseCalendarUnit(true);
    unit->setCalendarUnit(calendarUnit);
    return unit;
}

// No formatter is given: the unit makes one for weekday or month names when it first formats a
// name.
std::shared_ptr<MQUnitCalendarUnit> calendarUnit(const QString& key, const QString& display, uint64_t unit)
{
    auto made = std::make_shared<MQUnitCalendarUnit>(QStringList{key, display, QString()});
    made->setCalendarUnit(unit);
    return made;
}

}

MQUnitRegistry& MQUnitRegistry::shared()
{
    // Built by the first call and destroyed at program exit.
    static MQUnitRegistry registry;
    return registry;
}

MQUnitRegistry::MQUnitRegistry()
{
    m_byKey.reserve(60);
    addPlainUnits(0, kFirstPlainRun);
    addConvertibleUnits(0, kAngleToSpeedRun);
    addPlainUnits(kFirstPlainRun, kSpeedPlainRun);
    addConvertibleUnits(kAngleToSpeedRun, kDistanceRun);
    addPlainUnits(kFirstPlainRun + kSpeedPlainRun, kBytePlainRun);
    addConvertibleUnits(kAngleToSpeedRun + kDistanceRun, kMassAndHeatRun);
    addDateUnits();
    // Index 20 + 4 + 5 = 29 is the last plain row, "shots".
    addPlainUnits(kFirstPlainRun + kSpeedPlainRun + kBytePlainRun, 1);
    // This has to come after the units are added: "minute" links to "hour", which is registered
    // later than it.
    linkCompoundUnits();
}

// Fraction and compound links form cycles of shared pointers: "minute" holds "second" as its
// fraction, and "second" holds "minute" as its compound. Without clearing them, these units would
// never be freed. Units still held elsewhere live on, but without their links.
MQUnitRegistry::~MQUnitRegistry()
{
    for (const std::shared_ptr<MQUnit>& unit : std::as_const(m_units)) {
        unit->setFractionUnit(nullptr);
        unit->setCompoundUnit(nullptr);
    }
}

std::shared_ptr<MQUnit> MQUnitRegistry::unitForKey(const QString& key) const
{
    // An unknown key gives a null pointer.
    return m_byKey.value(key);
}

void MQUnitRegistry::add(const std::shared_ptr<MQUnit>& unit)
{
    // The key must be set before this call and be unique: a second unit with the same key would
    // replace the first in the hash, while the list would keep both.
    m_byKey.insert(unit->key(), unit);
    m_units.append(unit);
}

void MQUnitRegistry::addPlainUnits(int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        const PlainUnit& entry = kPlainUnits[i];
        auto unit = std::make_shared<MQUnit>(names(entry.key, entry.display, entry.abbr));
        unit->setFormat(entry.format);
        add(unit);
    }
}

void MQUnitRegistry::addConvertibleUnits(int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        const ConvertibleUnit& entry = kConvertibleUnits[i];
        const QStringList array = names(entry.key, entry.display, entry.abbr);
        // Held by the base type because the two factories return different classes.
        std::shared_ptr<MQUnit> unit;
        const QString reference = referenceText(text(entry.reference));
        if (entry.kind == Kind::Linear)
            unit = MQUnitLinear::unitLinearWithArray(array, reference, entry.multiplier, entry.offset);
        else
            unit = MQUnitInverseLinear::unitInverseLinearWithArray(array, reference, entry.multiplier, entry.offset);
        unit->setFormat(entry.format);
        // The finer unit is always registered before the unit that shows its fractions.
        if (entry.fraction)
            unit->setFractionUnit(unitForKey(text(entry.fraction)));
        add(unit);
    }
}

// Returns the stored copy of an equal string, so units with the same reference share one piece of
// string data. The ten units based on "meter" then hold a single text between them.
QString MQUnitRegistry::referenceText(const QString& reference)
{
    const auto found = m_references.constFind(reference);
    if (found != m_references.constEnd())
        return *found;
    m_references.insert(reference);
    return reference;
}

void MQUnitRegistry::addDateUnits()
{
    using Style = DateFormatter::Style;
    add(dateUnit(QStringLiteral("date"), QStringLiteral("Date"),
                 DateFormatter::formatterWithStyles(Style::Medium, Style::None)));
    add(dateUnit(QStringLiteral("dateshort"), QStringLiteral("Short Date"),
                 DateFormatter::formatterWithStyles(Style::Short, Style::None)));
    add(dateUnit(QStringLiteral("datetime"), QStringLiteral("Date and Time"),
                 DateFormatter::formatterWithStyles(Style::Medium, Style::Short)));
    add(dateUnit(QStringLiteral("timeofday"), QStringLiteral("Time of Day"),
                 DateFormatter::formatterWithStyles(Style::None, Style::Short)));
    add(calendarDateUnit(QStringLiteral("datemonth"), QStringLiteral("Month"), QStringLiteral("MMM yy"),
                         CalendarUnitMonth));
    add(calendarDateUnit(QStringLiteral("dateyear"), QStringLiteral("Calendar Year"), QStringLiteral("yyyy"),
                         CalendarUnitYear));
    // Named by the period they span but labelled by its parts: "weekly" shows weekdays, "monthly"
    // day counts and "yearly" month names.
    add(calendarUnit(QStringLiteral("weekly"), QStringLiteral("Day of Week"), CalendarUnitWeekOfYear));
    add(calendarUnit(QStringLiteral("monthly"), QStringLiteral("Day of Month"), CalendarUnitMonth));
    add(calendarUnit(QStringLiteral("yearly"), QStringLiteral("Month of Year"), CalendarUnitYear));
}

void MQUnitRegistry::linkCompoundUnits()
{
    // Each unit key in the links must be registered, since the lookup result is used without a
    // null check.
    for (const CompoundLink& link : kCompoundLinks)
        unitForKey(text(link.unit))->setCompoundUnit(unitForKey(text(link.compound)));
}

// Translates a unit key to its partner in system 1 (metric) or 2 (imperial). Keys without a
// partner, keys already in that system and other system numbers come back unchanged: "mile" gives
// "kilometer" for 1 and stays "mile" for 2.
QString MQUnitRegistry::keyForSystem(const QString& key, int system)
{
    struct SystemMaps {
        QHash<QString, QString> toMetric;
        QHash<QString, QString> toImperial;
    };
    static const SystemMaps maps = [] {
        // The two arrays are paired by index, so they must be edited together. Going there and
        // back need not return the same key: "foot" gives "meter", and "meter" gives "yard".
        const char16_t* const metric[] = {u"meter",   u"meter",   u"kilometer", u"minperkm", u"kph",
                                          u"celcius", u"min100m", u"hmph",      u"stride",   u"kilogram"};
        const char16_t* const imperial[] = {u"yard",       u"foot",     u"mile",  u"minpermile", u"mph",
                                            u"fahrenheit", u"min100yd", u"hydph", u"strideyd",   u"pound"};
        static_assert(std::size(metric) == std::size(imperial));
        SystemMaps made;
        for (size_t i = 0; i < std::size(metric); ++i) {
            made.toMetric.insert(text(imperial[i]), text(metric[i]));
            // "meter" pairs with both yard and foot; it turns into yards, the first pairing.
            if (!made.toImperial.contains(text(metric[i])))
                made.toImperial.insert(text(metric[i]), text(imperial[i]));
        }
        return made;
    }();
    if (system == 1)
        return maps.toMetric.value(key, key);
    if (system == 2)
        return maps.toImperial.value(key, key);
    return key;
}
