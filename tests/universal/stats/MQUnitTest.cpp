/*
 * Checks the unit registry and what its units do: look up texts, link to finer and coarser units,
 * convert through a shared reference, switch between unit systems and format values as pieces,
 * joined text or styled runs. Most tests are tables of cases that run in a loop and fetch units by
 * key, so they share the same unit objects. The global system, the stride style and the
 * localization table are process-wide, so a test that changes one sets it back before it ends.
 */
#include "DateTestSupport.h"
#include "Localization.h"
#include "MQUnit.h"
#include "MQUnitCalendarUnit.h"
#include "MQUnitDate.h"
#include "MQUnitInverseLinear.h"
#include "MQUnitLinear.h"

#include <QHash>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The constant exists for its initialiser: the environment must be registered before the tests
// start running. GoogleTest owns the object from then on.
const auto* const fixedDates = testing::AddGlobalTestEnvironment(new DateTestSupport::FixedDateDefaults);

// Fetches the shared registry object, so two calls with one key give equal pointers, which many
// checks below compare. An unknown key is reported by name and yields null.
std::shared_ptr<MQUnit> unit(const char* key)
{
    auto found = MQUnit::unitForKey(QString::fromUtf8(key));
    EXPECT_TRUE(found) << key;
    return found;
}

// Keeps the borders between pieces visible in one string, so "330 | sec/km" cannot be mistaken for
// a single piece that contains a space.
std::string joined(const QStringList& pieces)
{
    return pieces.join(u" | "_s).toStdString();
}

// Every unit of the registry in registration order, with the class it must have.
enum class Kind { Plain, Linear, Inverse, Date, Calendar };

// One row of the expected registry; its position in the table is part of the expectation.
struct Registered {
    const char* key;
    Kind kind;
};

// Compared with the registry index by index, so a unit added to the registry needs its row at the
// same position, and both counts of 74 in the test below have to change with it.
const Registered kRegistry[] = {
    {"kilojoule", Kind::Plain}, {"revolution", Kind::Plain}, {"numberOfActivities", Kind::Plain},
    {"sampleCount", Kind::Plain}, {"percent", Kind::Plain}, {"ml/kg/min", Kind::Plain}, {"volt", Kind::Plain},
    {"watt", Kind::Plain}, {"strokesPerMinute", Kind::Plain}, {"kilocalorie", Kind::Plain}, {"rpm", Kind::Plain},
    {"dimensionless", Kind::Plain}, {"te", Kind::Plain}, {"if", Kind::Plain}, {"step", Kind::Plain},
    {"stepsPerMinute", Kind::Plain}, {"strideRate", Kind::Plain}, {"year", Kind::Plain}, {"day", Kind::Plain},
    {"bpm", Kind::Plain},
    {"radian", Kind::Linear}, {"dd", Kind::Linear}, {"semicircle", Kind::Linear}, {"ms", Kind::Linear},
    {"second", Kind::Linear}, {"minute", Kind::Linear}, {"hour", Kind::Linear}, {"mps", Kind::Linear},
    {"kph", Kind::Linear}, {"mph", Kind::Linear}, {"secperkm", Kind::Inverse}, {"minperkm", Kind::Inverse},
    {"secpermile", Kind::Inverse}, {"minpermile", Kind::Inverse}, {"sec100yd", Kind::Inverse},
    {"sec100m", Kind::Inverse}, {"min100m", Kind::Inverse}, {"min100yd", Kind::Inverse}, {"hmph", Kind::Linear},
    {"hydph", Kind::Linear},
    {"mpm", Kind::Plain}, {"cpm", Kind::Plain}, {"cps", Kind::Plain}, {"centimetersPerMillisecond", Kind::Plain},
    {"development", Kind::Linear}, {"stride", Kind::Linear}, {"strideyd", Kind::Linear}, {"meter", Kind::Linear},
    {"mile", Kind::Linear}, {"kilometer", Kind::Linear}, {"foot", Kind::Linear}, {"yard", Kind::Linear},
    {"inch", Kind::Linear}, {"centimeter", Kind::Linear},
    {"byte", Kind::Plain}, {"megabyte", Kind::Plain}, {"terabyte", Kind::Plain}, {"kilobyte", Kind::Plain},
    {"gigabyte", Kind::Plain},
    {"kilogram", Kind::Linear}, {"pound", Kind::Linear}, {"gram", Kind::Linear}, {"celcius", Kind::Linear},
    {"fahrenheit", Kind::Linear},
    {"date", Kind::Date}, {"dateshort", Kind::Date}, {"datetime", Kind::Date}, {"timeofday", Kind::Date},
    {"datemonth", Kind::Date}, {"dateyear", Kind::Date}, {"weekly", Kind::Calendar}, {"monthly", Kind::Calendar},
    {"yearly", Kind::Calendar},
    {"shots", Kind::Plain},
};

// Plain is what remains when none of the four casts succeeds. The casts also accept subclasses, so
// the result names a family rather than an exact class.
Kind kindOf(const MQUnit& unit)
{
    if (dynamic_cast<const MQUnitLinear*>(&unit))
        return Kind::Linear;
    if (dynamic_cast<const MQUnitInverseLinear*>(&unit))
        return Kind::Inverse;
    if (dynamic_cast<const MQUnitDate*>(&unit))
        return Kind::Date;
    if (dynamic_cast<const MQUnitCalendarUnit*>(&unit))
        return Kind::Calendar;
    return Kind::Plain;
}

}

TEST(MQUnitRegistry, HoldsSeventyFourUnitsInRegistrationOrder)
{
    const QList<std::shared_ptr<MQUnit>> units = MQUnit::registeredUnits();
    // Both sizes are asserted first, because the loop uses one index for the two lists.
    ASSERT_EQ(units.size(), 74);
    ASSERT_EQ(std::size(kRegistry), 74u);
    for (qsizetype i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i]->key().toStdString(), kRegistry[i].key) << "position " << i;
        EXPECT_EQ(kindOf(*units[i]), kRegistry[i].kind) << kRegistry[i].key;
        // Compares pointers: a lookup must return the registered object itself, not an equal one.
        EXPECT_EQ(MQUnit::unitForKey(units[i]->key()), units[i]) << kRegistry[i].key;
        EXPECT_EQ(units[i]->description(), units[i]->key());
    }
    // An unknown key and a null key both give a null pointer rather than a default unit.
    EXPECT_FALSE(MQUnit::unitForKey(u"parsec"_s));
    EXPECT_FALSE(MQUnit::unitForKey(QString()));
}

// Samples one or two units of several families. A reference of nullopt means that the unit has
// none, which also decides whether it can be converted.
TEST(MQUnitRegistry, UnitsCarryTheirTableFields)
{
    struct Case {
        const char* key;
        const char* display;
        const char* abbr;
        int32_t format;
        std::optional<QString> reference;
    };
    const Case cases[] = {
        {"kilojoule", "Kilojoule", "kj", 3, std::nullopt},
        {"if", "Intensity Factor", "", 4, std::nullopt},
        {"terabyte", "terrabytes", "tb", 3, std::nullopt},
        {"kph", "Kilometers per Hour", "km/h", 2, u"mps"_s},
        {"minperkm", "Minutes per Kilometer", "min/km", 0, u"mps"_s},
        {"celcius", "°Celsius", "°C", 1, u"fahrenheit"_s},
        {"centimeter", "Centimeters", "cm", 2, u"meter"_s},
        {"datemonth", "Month", "", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = unit(c.key);
        EXPECT_EQ(found->display(), QString::fromUtf8(c.display)) << c.key;
        EXPECT_EQ(found->abbr(), QString::fromUtf8(c.abbr)) << c.key;
        EXPECT_EQ(found->format(), c.format) << c.key;
        EXPECT_EQ(found->referenceUnit(), c.reference) << c.key;
    }
    const auto celcius = std::dynamic_pointer_cast<MQUnitLinear>(unit("celcius"));
    // A value becomes its reference by multiplying and then adding: 100 * 1.8 + 32 = 212
    // fahrenheit.
    EXPECT_EQ(celcius->multiplier(), 1.8);
    EXPECT_EQ(celcius->offset(), 32.0);
    EXPECT_EQ(std::dynamic_pointer_cast<MQUnitLinear>(unit("foot"))->multiplier(), 0.304799999536704);
}

// Fraction links lead to the finer unit, compound links to the coarser one. They are separate
// tables, since a link one way does not imply the way back: meter leads to kilometer, but
// kilometer has no fraction unit.
TEST(MQUnitRegistry, FractionAndCompoundLinks)
{
    const QHash<QString, QString> fractions{{u"minute"_s, u"second"_s},       {u"hour"_s, u"minute"_s},
                                            {u"minperkm"_s, u"secperkm"_s},   {u"minpermile"_s, u"secpermile"_s},
                                            {u"min100m"_s, u"sec100m"_s},     {u"min100yd"_s, u"sec100yd"_s}};
    const QHash<QString, QString> compounds{{u"minute"_s, u"hour"_s},       {u"second"_s, u"minute"_s},
                                            {u"meter"_s, u"kilometer"_s},   {u"yard"_s, u"mile"_s},
                                            {u"centimeter"_s, u"meter"_s}};
    for (const std::shared_ptr<MQUnit>& registered : MQUnit::registeredUnits()) {
        const QString key = registered->key();
        // A key missing from the table yields a null string, for which unitForKey returns null.
        // Units not listed are thus checked to have no link.
        EXPECT_EQ(registered->fractionUnit(), MQUnit::unitForKey(fractions.value(key))) << key.toStdString();
        EXPECT_EQ(registered->compoundUnit(), MQUnit::unitForKey(compounds.value(key))) << key.toStdString();
    }
}

TEST(MQUnit, InitWithArrayLooksUpFractionAndCompoundUnits)
{
    // The strings are key, display text and abbreviation, then optionally the keys of the fraction
    // and compound units, which are resolved in the registry.
    const auto lap = std::make_shared<MQUnit>(QStringList{u"lap"_s, u"Laps"_s, u"lp"_s, u"second"_s, u"minute"_s});
    EXPECT_EQ(lap->key(), u"lap"_s);
    EXPECT_EQ(lap->display(), u"Laps"_s);
    EXPECT_EQ(lap->abbr(), u"lp"_s);
    EXPECT_EQ(lap->fractionUnit(), unit("second"));
    EXPECT_EQ(lap->compoundUnit(), unit("minute"));
    EXPECT_EQ(lap->format(), 0);

    // With three strings both links stay null. A fraction key that the registry does not know also
    // ends in null, not in an error.
    const auto plain = std::make_shared<MQUnit>(QStringList{u"x"_s, u"X"_s, u"x"_s});
    EXPECT_FALSE(plain->fractionUnit());
    EXPECT_FALSE(plain->compoundUnit());
    const auto unknown = std::make_shared<MQUnit>(QStringList{u"y"_s, u"Y"_s, u"y"_s, u"nothing"_s});
    EXPECT_FALSE(unknown->fractionUnit());
}

TEST(MQUnit, MatchingTexts)
{
    struct Case {
        QString text;
        const char* expected;
    };
    // Key, display text and abbreviation all match, but as exact text: another case or a trailing
    // space finds nothing. The single-character signs for both temperature scales are accepted
    // beside the two-character forms.
    const Case cases[] = {
        {u"km"_s, "kilometer"},       {u"kilometer"_s, "kilometer"}, {u"Kilometers"_s, "kilometer"},
        {u"km/h"_s, "kph"},           {u"min/km"_s, "minperkm"},     {u"°C"_s, "celcius"},
        {u"℃"_s, "celcius"},          {u"℉"_s, "fahrenheit"},        {u"°F"_s, "fahrenheit"},
        {u"m"_s, "meter"},            {u"yd"_s, "yard"},             {u"s"_s, "step"},
        {u"Stride rate"_s, "strideRate"}, {u"KM"_s, nullptr},        {u"km "_s, nullptr},
        {u"parsec"_s, nullptr},       {QString(), nullptr},
    };
    for (const Case& c : cases) {
        const auto matched = MQUnit::unitMatchingString(c.text);
        // A null expectation marks a text that must match no unit.
        if (c.expected)
            EXPECT_EQ(matched, unit(c.expected)) << c.text.toStdString();
        else
            EXPECT_FALSE(matched) << c.text.toStdString();
    }
}

// An abbreviation can belong to several units. matchString is true for each of them, while
// unitMatchingString has to choose one of that group.
TEST(MQUnit, SharedAbbreviationsMatchEveryUnitThatCarriesThem)
{
    struct Case {
        QString abbr;
        QStringList keys;
    };
    const Case cases[] = {
        {u"yd"_s, {u"strideyd"_s, u"yard"_s}},
        {u"m"_s, {u"development"_s, u"stride"_s, u"meter"_s}},
    };
    for (const Case& c : cases) {
        QStringList matching;
        for (const std::shared_ptr<MQUnit>& registered : MQUnit::registeredUnits()) {
            if (registered->matchString(c.abbr))
                matching.append(registered->key());
        }
        EXPECT_EQ(matching, c.keys) << c.abbr.toStdString();
        EXPECT_TRUE(c.keys.contains(MQUnit::unitMatchingString(c.abbr)->key()));
    }
}

TEST(MQUnit, ConversionsBetweenUnitsOfOneReference)
{
    struct Case {
        const char* from;
        double value;
        const char* to;
        double expected;
    };
    // Values pass through the shared reference: 5 min/km is 300 seconds per 1000 meters, or 3.33
    // mps, which is 12 kph. Without a shared reference the number comes back unchanged, as 42
    // meters do when asked for in seconds.
    const Case cases[] = {
        {"kph", 36, "mps", 10},
        {"minperkm", 5, "kph", 12},
        {"celcius", 100, "fahrenheit", 212},
        {"fahrenheit", 32, "celcius", 0},
        {"meter", 42, "second", 42},
        {"kilometer", 10, "mile", 6.2137119223733395},
        {"minperkm", 5, "minpermile", 8.04672},
        {"minperkm", 5, "secperkm", 300},
        {"hour", 1.5, "second", 5400},
        {"dd", 180, "radian", M_PI},
        {"semicircle", 2147483648.0, "dd", 180},
        {"pound", 1, "gram", 453.59237},
        {"kilojoule", 5, "watt", 5},
        {"date", 5, "dateshort", 5},
    };
    for (const Case& c : cases) {
        const auto from = unit(c.from);
        const auto to = unit(c.to);
        // Both directions of the call are checked with the same numbers, so converting to a unit
        // and converting from one cannot drift apart.
        EXPECT_NEAR(from->convertDoubleToUnit(c.value, to), c.expected, 1e-9) << c.from << " -> " << c.to;
        EXPECT_NEAR(to->convertDoubleFromUnit(c.value, from), c.expected, 1e-9) << c.from << " -> " << c.to;
    }
    // A null target returns the value as it is.
    EXPECT_EQ(unit("meter")->convertDoubleToUnit(3, nullptr), 3.0);
    EXPECT_TRUE(unit("kph")->canConvertTo(unit("minperkm")));
    // Conversion of unrelated units returns the input without any sign of failure, so callers need
    // canConvertTo to tell. A unit without a reference cannot convert even to itself.
    EXPECT_FALSE(unit("meter")->canConvertTo(unit("second")));
    EXPECT_FALSE(unit("kilojoule")->canConvertTo(unit("kilojoule")));
    EXPECT_FALSE(unit("meter")->canConvertTo(nullptr));
}

// For related units the order makes no difference: meter and kilometer give kilometer either way.
// For unrelated units the one the method is called on wins, so meter with second gives meter.
TEST(MQUnit, CommonUnitOfTwoUnits)
{
    struct Case {
        const char* first;
        const char* second;
        const char* expected;
    };
    const Case cases[] = {
        {"meter", "kilometer", "kilometer"},   {"kilometer", "meter", "kilometer"},
        {"minperkm", "secperkm", "secperkm"},  {"secperkm", "minperkm", "secperkm"},
        {"kph", "minperkm", "kph"},            {"minperkm", "kph", "kph"},
        {"meter", "second", "meter"},          {"kilojoule", "watt", "kilojoule"},
        {"mile", "mile", "mile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit(c.first)->commonUnit(unit(c.second)), unit(c.expected)) << c.first << " " << c.second;
}

// System 1 is metric and 2 imperial; 0 and unknown numbers such as 3 leave the unit alone, as does
// a unit without a counterpart. The mapping cannot always be undone: foot leads to meter, but
// meter leads to yard.
TEST(MQUnit, UnitSystems)
{
    struct Case {
        const char* key;
        int32_t system;
        const char* expected;
    };
    const Case cases[] = {
        {"kilometer", 2, "mile"},     {"secperkm", 2, "secperkm"}, {"meter", 2, "yard"},
        {"celcius", 2, "fahrenheit"}, {"kilogram", 2, "pound"},    {"stride", 2, "strideyd"},
        {"mile", 1, "kilometer"},     {"foot", 1, "meter"},        {"yard", 1, "meter"},
        {"min100yd", 1, "min100m"},   {"kilometer", 1, "kilometer"}, {"kilometer", 0, "kilometer"},
        {"mile", 0, "mile"},          {"mile", 3, "mile"},         {"watt", 2, "watt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unit(c.key)->unitForSystem(c.system), unit(c.expected)) << c.key << " in " << c.system;

    MQUnit::setGlobalSystem(MQUnit::kSystemImperial);
    EXPECT_EQ(MQUnit::getGlobalSystem(), 2);
    EXPECT_EQ(unit("kph")->unitForGlobalSystem(), unit("mph"));
    // Puts the process-wide setting back to none, which also shows that kph then stays kph.
    MQUnit::setGlobalSystem(MQUnit::kSystemNone);
    EXPECT_EQ(unit("kph")->unitForGlobalSystem(), unit("kph"));
}

// Style 1 halves stride lengths and doubles the step rate, so 2.5 reads 1.25 m and 85 reads 170
// spm. The factor sits on the shared registry units and applies when a value is formatted.
TEST(MQUnit, StrideStyleScalesStridesAndCadence)
{
    EXPECT_EQ(MQUnit::strideStyle(), 0);
    MQUnit::setStrideStyle(1);
    EXPECT_EQ(MQUnit::strideStyle(), 1);
    EXPECT_EQ(unit("stride")->scaling(), 0.5);
    EXPECT_EQ(unit("strideyd")->scaling(), 0.5);
    EXPECT_EQ(unit("stepsPerMinute")->scaling(), 2.0);
    EXPECT_EQ(unit("stride")->formatDouble(2.5), u"1.25 m"_s);
    EXPECT_EQ(unit("stepsPerMinute")->formatDouble(85), u"170 spm"_s);
    // A style outside the known ones is ignored and the previous one stays.
    MQUnit::setStrideStyle(7);
    EXPECT_EQ(MQUnit::strideStyle(), 1);
    // Returning to 0 must reset the factors on the units as well, or later texts would still be
    // scaled.
    MQUnit::setStrideStyle(0);
    EXPECT_EQ(unit("stride")->scaling(), 1.0);
    EXPECT_EQ(unit("stepsPerMinute")->scaling(), 1.0);
    EXPECT_EQ(unit("stride")->formatDouble(2.5), u"2.50 m"_s);
}

// Texts are looked up at each call, so a new table takes effect at once; a text without a
// translation falls back to its English key. The table is emptied again at the end.
TEST(MQUnit, StrideStyleDescriptionsAreLocalized)
{
    EXPECT_EQ(MQUnit::strideStyleDescriptions(), (QStringList{u"Same Foot"_s, u"Between Feet"_s}));
    Localization::setTable({{u"Same Foot"_s, u"Même pied"_s}});
    EXPECT_EQ(MQUnit::strideStyleDescriptions(), (QStringList{u"Même pied"_s, u"Between Feet"_s}));
    Localization::setTable({});
}

TEST(MQUnit, FormattingPieces)
{
    struct Case {
        const char* key;
        double value;
        const char* expected;
    };
    // Above one whole compound unit the value moves up: 1000 m stays in meters and 1001 becomes
    // 1.00 km, with the size judged without its sign. Clock texts round to the second before
    // splitting: 0.99999 minutes is 59.9994 seconds, so 60, and carries to 01:00 instead of 00:60.
    // The switch itself looks at the unrounded value, so 59.9 seconds stays in seconds and reads
    // 60.
    const Case cases[] = {
        {"second", 75, "01:15"},
        {"second", 3700, "01:01:40"},
        {"secperkm", 330, "330 | sec/km"},
        {"minperkm", 5.5, "05:30 | min/km"},
        {"meter", 1500, "1.50 | km"},
        {"meter", 500, "500 | m"},
        {"minute", 0.99999, "01:00"},
        {"minute", 0.99, "00:59"},
        {"meter", 1000, "1000 | m"},
        {"meter", 1001, "1.00 | km"},
        {"meter", -1500, "-1.50 | km"},
        {"minperkm", 4.99999, "05:00 | min/km"},
        {"hour", 1.5, "01:30:00"},
        {"second", 59.9, "60"},
        {"second", 7, "07"},
        {"minute", 1.9999, "02:00"},
        {"centimeter", 150, "2 | m"},
        {"yard", 1761, "1.00 | mi"},
        {"percent", 12.5, "12.50 | %"},
        {"percent", 12.6, "12.6 | %"},
        {"percent", 0, "0.00 | %"},
        {"percent", -50, "-50.00 | %"},
        {"volt", 12, "12.00"},
        {"if", 0.85, "0.850"},
        {"bpm", 142.4, "142 | bpm"},
        {"mps", 3.46, "3.5 | mps"},
        {"kilojoule", 1234.5, "1234.5 | kj"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(unit(c.key)->formatComponentsForDouble(c.value)), c.expected) << c.key << " " << c.value;
}

TEST(MQUnit, NegativeDurationsKeepWholeAndFractionTogether)
{
    struct Case {
        const char* key;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"second", -90, "-01:30"},
        {"minute", -0.5, "-00:30"},
        {"second", -3700, "-01:01:40"},
        {"minperkm", -5.5, "-05:30 | min/km"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joined(unit(c.key)->formatComponentsForDouble(c.value)), c.expected) << c.key << " " << c.value;
}

TEST(MQUnit, FractionPiecesFollowTheAbbreviationOutsideClockFormat)
{
    // One unit is 30 seconds, so 1.5 splits into 1 whole and 0.5 * 30 = 15 seconds.
    const auto halfMinute =
        MQUnitLinear::unitLinearWithArray({u"halfminute"_s, u"Half Minutes"_s, u"hm"_s}, u"second"_s, 30, 0);
    // A format other than 0 keeps the two numbers apart instead of joining them with a colon as a
    // clock does.
    halfMinute->setFormat(1);
    halfMinute->setFractionUnit(unit("second"));
    EXPECT_EQ(joined(halfMinute->formatComponentsForDouble(1.5)), "1 | hm | 15");
    EXPECT_EQ(halfMinute->formatDouble(1.5), u"1 hm 15"_s);
    // Just the first piece survives here, so the 15 seconds are dropped along with the
    // abbreviation.
    EXPECT_EQ(halfMinute->formatDoubleNoUnits(1.5), u"1"_s);
}

// The full text joins the pieces with spaces; passing false, or asking for no units, returns the
// first piece alone.
TEST(MQUnit, FormatDoubleJoinsOrKeepsTheFirstPiece)
{
    EXPECT_EQ(unit("minperkm")->formatDouble(5.5), u"05:30 min/km"_s);
    EXPECT_EQ(unit("minperkm")->formatDouble(5.5, false), u"05:30"_s);
    EXPECT_EQ(unit("minperkm")->formatDoubleNoUnits(5.5), u"05:30"_s);
    EXPECT_EQ(unit("second")->formatDouble(3700), u"01:01:40"_s);
    // The number is already in kilometers although no unit says so, so a caller that adds its own
    // label cannot assume meters.
    EXPECT_EQ(unit("meter")->formatDoubleNoUnits(1500), u"1.50"_s);
    // NaN and infinity cannot be split into minutes and seconds, so they are written as words,
    // with the abbreviation where the unit has one.
    EXPECT_EQ(unit("meter")->formatDouble(std::numeric_limits<double>::quiet_NaN()), u"nan m"_s);
    EXPECT_EQ(unit("second")->formatDouble(HUGE_VAL), u"inf"_s);
    EXPECT_EQ(unit("minperkm")->formatDouble(std::numeric_limits<double>::quiet_NaN()), u"nan min/km"_s);
}

// Numbers take the value style and abbreviations the unit style. The spaces around an abbreviation
// belong to its run.
TEST(MQUnit, AttributedTextStylesValuesAndUnits)
{
    const QVariantMap value{{u"font"_s, u"bold"_s}};
    const QVariantMap unitStyle{{u"font"_s, u"light"_s}};
    using Run = AttributedString::Run;

    const AttributedString pace = unit("minperkm")->attributedStringFor(5.5, value, unitStyle);
    EXPECT_EQ(pace.runs(), (QList<Run>{{u"05:30"_s, value}, {u" min/km"_s, unitStyle}}));
    // Leaving out the unit style drops the unit text altogether instead of showing it unstyled.
    const AttributedString bare = unit("minperkm")->attributedStringFor(5.5, value, std::nullopt);
    EXPECT_EQ(bare.runs(), (QList<Run>{{u"05:30"_s, value}}));

    const auto halfMinute =
        MQUnitLinear::unitLinearWithArray({u"halfminute"_s, u"Half Minutes"_s, u"hm"_s}, u"second"_s, 30, 0);
    halfMinute->setFormat(1);
    halfMinute->setFractionUnit(unit("second"));
    EXPECT_EQ(halfMinute->attributedStringFor(1.5, value, unitStyle).runs(),
              (QList<Run>{{u"1"_s, value}, {u" hm "_s, unitStyle}, {u"15"_s, value}}));
    // With the abbreviation gone, the two numbers merge into one run separated by a space.
    EXPECT_EQ(halfMinute->attributedStringFor(1.5, value, std::nullopt).runs(), (QList<Run>{{u"1 15"_s, value}}));
}

TEST(MQUnit, FormatBytes)
{
    struct Case {
        uint64_t bytes;
        const char* expected;
    };
    // The next unit starts above 1024, not at it: 1024 stays in bytes and 1025 reads 1.0 Kb. Gb is
    // the last step, so 2^50 bytes read as 1048576.0 Gb.
    const Case cases[] = {
        {0, "0.0 b"},
        {1024, "1024.0 b"},
        {1025, "1.0 Kb"},
        {1536, "1.5 Kb"},
        {5u * 1024 * 1024, "5.0 Mb"},
        {1536u * 1024, "1.5 Mb"},
        {1073741825, "1.0 Gb"},
        {1ull << 50, "1048576.0 Gb"},
        {std::numeric_limits<uint64_t>::max(), "17179869184.0 Gb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MQUnit::formatBytes(c.bytes).toStdString(), c.expected) << c.bytes;
}

// One watt for one second is a joule: 250 * 3600 / 1000 = 900 kilojoules, and the second helper
// reverses it.
TEST(MQUnit, KilojouleHelpers)
{
    EXPECT_DOUBLE_EQ(MQUnit::kilojoulesFromWatts(250, 3600), 900);
    EXPECT_DOUBLE_EQ(MQUnit::wattsFromKilojoules(900, 3600), 250);
}

// isEqual depends on which side it is called: the registry's linear meter rejects a plain unit
// with the same texts, while the plain unit accepts the linear one. isEqualToUnit accepts the
// plain unit from the linear side too.
TEST(MQUnit, EqualityAndOrder)
{
    const auto meter = unit("meter");
    const auto plainMeter = std::make_shared<MQUnit>(QStringList{u"meter"_s, u"Meters"_s, u"m"_s});
    EXPECT_TRUE(meter->isEqual(meter));
    EXPECT_FALSE(meter->isEqual(plainMeter));
    EXPECT_TRUE(plainMeter->isEqual(meter));
    EXPECT_TRUE(meter->isEqualToUnit(plainMeter));
    EXPECT_FALSE(meter->isEqualToUnit(unit("mile")));
    EXPECT_FALSE(meter->isEqual(nullptr));
    // A result of -1 puts the receiver first, and swapping the two flips the sign. Units of
    // different classes can still compare as 0.
    EXPECT_EQ(unit("kilometer")->compare(*meter), -1);
    EXPECT_EQ(meter->compare(*unit("kilometer")), 1);
    EXPECT_EQ(meter->compare(*plainMeter), 0);
}
