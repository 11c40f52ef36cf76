/*
 * Checks how a value paired with a unit is read from text, converted, compared, formatted and
 * archived. The helpers look units up by key, and because the expectations compare unit pointers,
 * a parsed, converted or unarchived number has to hold the very object that MQUnit::unitForKey
 * returns. A conversion that cannot be made is expected to leave the number as it was, whereas
 * unreadable text gives no number. The global unit system is shared state: the conversion test
 * switches it to imperial and must put it back before other tests run.
 */
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "MQNumberWithUnit.h"
#include "MQUnit.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A missing key is recorded as a failure but does not stop the test, since EXPECT_TRUE is not
// fatal; the caller then goes on with a null unit.
std::shared_ptr<MQUnit> unit(const char* key)
{
    auto found = MQUnit::unitForKey(QString::fromUtf8(key));
    EXPECT_TRUE(found) << key;
    return found;
}

MQNumberWithUnit number(const char* key, double value)
{
    return MQNumberWithUnit(unit(key), value);
}

}

TEST(MQNumberWithUnit, ParsesNumbersWithUnitsAndTimes)
{
    struct Case {
        QString text;
        const char* key;
        double value;
    };
    // A colon splits the number into a whole part and sixtieths. With a unit, 5:30 min/km is 5 +
    // 30/60 = 5.5; without one the result is in seconds, 5 * 60 + 30 = 330. An empty part after
    // the colon adds nothing, and a bare 3: stays a plain 3 and does not become a time.
    const Case cases[] = {
        {u"12.5 km"_s, "kilometer", 12.5},
        {u"42"_s, "dimensionless", 42},
        {u"7.5     mph and more words"_s, "mph", 7.5},
        {u"5:30"_s, "second", 330},
        {u"5:30 min/km"_s, "minperkm", 5.5},
        {u"1:30 km"_s, "kilometer", 1.5},
        {u"5: km"_s, "kilometer", 5},
        {u"20 ℃"_s, "celcius", 20},
        {u"-3.5e1 °F"_s, "fahrenheit", -35},
        {u"12.5km"_s, "kilometer", 12.5},
        {u" \n\t 10\nmi"_s, "mile", 10},
        {u"5 : 30"_s, "second", 330},
        {u"+2 Kilometers"_s, "kilometer", 2},
        {u"3:"_s, "dimensionless", 3},
        {u"100 m"_s, "meter", 100},
    };
    for (const Case& c : cases) {
        const auto parsed = MQNumberWithUnit::numberWithUnitFromString(c.text);
        ASSERT_TRUE(parsed) << c.text.toStdString();
        EXPECT_EQ(parsed->unit(), unit(c.key)) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(parsed->value(), c.value) << c.text.toStdString();
    }
}

TEST(MQNumberWithUnit, TextsThatAreNoMeasureGiveNothing)
{
    // Besides plain nonsense, these rows fix the limits of the grammar: a value that overflows or
    // underflows a double is refused, digits must be ASCII, and a second colon is not accepted.
    // The case of an abbreviation matters, so 5 KM fails although 12.5 km is read above.
    const QString cases[] = {
        u"ten km"_s, u"10 parsec"_s, QString(), u"   \n "_s, u":"_s, u": 5"_s, u"nan"_s, u"inf km"_s,
        u"-inf"_s, u"1e99999 km"_s, u"1e-99999"_s, u"5 KM"_s, u"٣ km"_s, u"５ km"_s, u"5 ｋｍ"_s, u"-"_s, u"."_s,
        u"e5"_s, u"5e km"_s, u"5:30 parsec"_s, QString(u'\0') + u"5"_s, u"5 \0"_s, u"1"_s + QString(400, u'0'),
        u"1:00:00"_s,
    };
    for (const QString& text : cases)
        EXPECT_FALSE(MQNumberWithUnit::numberWithUnitFromString(text)) << text.toStdString();
}

TEST(MQNumberWithUnit, HostileTextsAnswerNothingOrAFiniteNumber)
{
    const QString fragments[] = {u"1"_s, u"9"_s, u"."_s, u":"_s, u"e"_s, u"E"_s, u"-"_s, u"+"_s, u" "_s,
                                 u"\n"_s, u"km"_s, u"min/km"_s, u"m"_s, u"x"_s, u"\u00e9"_s, u"\u2103"_s,
                                 u"\U0001F3C3"_s, QString(QChar(0xD800)), u"nan"_s, u"inf"_s, u"999999"_s};
    // The seed is fixed, so a failing text comes up again on the next run.
    QRandomGenerator random(4242);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        // The bound is exclusive: 0 to 11 pieces, so the empty text can occur too.
        const int pieces = random.bounded(12);
        for (int i = 0; i < pieces; ++i)
            text += fragments[random.bounded(static_cast<int>(std::size(fragments)))];
        const auto parsed = MQNumberWithUnit::numberWithUnitFromString(text);
        if (parsed) {
            EXPECT_TRUE(std::isfinite(parsed->value())) << text.toStdString();
            EXPECT_TRUE(parsed->unit()) << text.toStdString();
        }
    }
    const QString garbage = QString(200000, u'x');
    EXPECT_FALSE(MQNumberWithUnit::numberWithUnitFromString(garbage));
    const auto longUnitless = MQNumberWithUnit::numberWithUnitFromString(u"7 "_s + garbage);
    EXPECT_FALSE(longUnitless);
    // A hundred thousand fives after the point make 0.555..., which is 5/9. Digits beyond the
    // precision of a double must neither be refused nor disturb the result.
    const auto longNumber = MQNumberWithUnit::numberWithUnitFromString(u"0."_s + QString(100000, u'5') + u" km"_s);
    ASSERT_TRUE(longNumber);
    EXPECT_NEAR(longNumber->value(), 5.0 / 9.0, 1e-15);
}

TEST(MQNumberWithUnit, ConstructionByUnitAndKey)
{
    const auto byKey = MQNumberWithUnit::numberWithUnitName(u"minperkm"_s, 4.5);
    EXPECT_EQ(byKey->unit(), unit("minperkm"));
    EXPECT_EQ(byKey->value(), 4.5);
    EXPECT_EQ(byKey->number(), QVariant(4.5));
    // An unknown key still gives an object: its unit is null and the value 3 is kept.
    const auto unknown = MQNumberWithUnit::numberWithUnitName(u"parsec"_s, 3);
    EXPECT_FALSE(unknown->unit());
    EXPECT_EQ(unknown->value(), 3.0);
}

TEST(MQNumberWithUnit, ConversionsAnswerNewNumbers)
{
    const MQNumberWithUnit tenKilometers = number("kilometer", 10);
    const auto miles = tenKilometers.convertToUnit(unit("mile"));
    EXPECT_EQ(miles->unit(), unit("mile"));
    EXPECT_NEAR(miles->value(), 6.2137119223733395, 1e-12);
    EXPECT_EQ(tenKilometers.value(), 10.0);

    // A length cannot become a time, so the answer is the same 10 in kilometers. A null target and
    // an unknown unit name are expected to end the same way.
    const auto seconds = tenKilometers.convertToUnit(unit("second"));
    EXPECT_EQ(seconds->unit(), unit("kilometer"));
    EXPECT_EQ(seconds->value(), 10.0);
    EXPECT_EQ(tenKilometers.convertToUnit(nullptr)->unit(), unit("kilometer"));

    // Pace and speed are reciprocal, so a single factor cannot convert them: 5 minutes per
    // kilometer is 60 / 5 = 12 kph.
    EXPECT_NEAR(number("minperkm", 5).convertToUnitName(u"kph"_s)->value(), 12, 1e-12);
    EXPECT_EQ(tenKilometers.convertToUnitName(u"parsec"_s)->value(), 10.0);

    const MQNumberWithUnit noUnit(nullptr, 4);
    EXPECT_FALSE(noUnit.convertToUnit(unit("meter"))->unit());
    EXPECT_EQ(noUnit.convertToUnit(unit("meter"))->value(), 4.0);
    EXPECT_FALSE(noUnit.convertToGlobalSystem()->unit());

    // The system is global, so it is reset straight after the conversion and before the checks;
    // left on imperial, it would change the last expectation here and could affect later tests.
    MQUnit::setGlobalSystem(MQUnit::kSystemImperial);
    const auto imperial = tenKilometers.convertToGlobalSystem();
    MQUnit::setGlobalSystem(MQUnit::kSystemNone);
    EXPECT_EQ(imperial->unit(), unit("mile"));
    EXPECT_NEAR(imperial->value(), 6.2137119223733395, 1e-12);
    EXPECT_EQ(tenKilometers.convertToGlobalSystem()->unit(), unit("kilometer"));
}

TEST(MQNumberWithUnit, ComparisonsAcrossUnits)
{
    // The order field belongs to the exact comparison and toleranceOrder to the one with a
    // tolerance; their signs are opposite for the same pair. 995 m is 0.995 km, 0.005 away, so it
    // counts as equal within 0.01. The limit itself is excluded: equal values with tolerance 0
    // give 1, not 0. Where units cannot be converted, or one is missing, the bare values are
    // compared, so 5 meters against 7 seconds gives -1.
    struct Case {
        MQNumberWithUnit receiver;
        MQNumberWithUnit other;
        int order;
        double tolerance;
        int toleranceOrder;
    };
    const Case cases[] = {
        {number("kilometer", 1), number("meter", 1000), 0, 0.01, 0},
        {number("kilometer", 1), number("meter", 900), 1, 0.01, -1},
        {number("kilometer", 1), number("meter", 1100), -1, 0.01, 1},
        {number("kilometer", 1), number("meter", 995), 1, 0.01, 0},
        {number("kilometer", 1), number("meter", 1000), 0, 0, 1},
        {number("kph", 12), number("minperkm", 5), 0, 1e-9, 0},
        {number("meter", 5), number("second", 7), -1, 0.5, 1},
        {MQNumberWithUnit(nullptr, 3), number("meter", 2), 1, 0.5, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.receiver.compare(c.other), c.order) << c.receiver.description().toStdString() << " vs "
                                                        << c.other.description().toStdString();
        EXPECT_EQ(c.receiver.compare(c.other, c.tolerance), c.toleranceOrder)
            << c.receiver.description().toStdString() << " vs " << c.other.description().toStdString();
    }
}

TEST(MQNumberWithUnit, TextsComeFromTheUnit)
{
    // The unit decides the format: 5.5 minutes are written as 05:30, not as a decimal.
    const MQNumberWithUnit pace = number("minperkm", 5.5);
    EXPECT_EQ(pace.description(), u"05:30 min/km"_s);
    EXPECT_EQ(pace.formatDouble(), u"05:30 min/km"_s);
    EXPECT_EQ(pace.formatDoubleNoUnits(), u"05:30"_s);
    const QVariantMap bold{{u"font"_s, u"bold"_s}};
    // Leaving out the second set of attributes leaves out the unit text as well.
    EXPECT_EQ(pace.attributedStringWithValueAttr(bold, std::nullopt)->string(), u"05:30"_s);
    EXPECT_EQ(pace.attributedStringWithValueAttr(bold, bold)->string(), u"05:30 min/km"_s);

    // Without a unit there is nothing to format with: the description is empty, and the other
    // texts are absent altogether.
    const MQNumberWithUnit noUnit(nullptr, 4);
    EXPECT_EQ(noUnit.description(), QString());
    EXPECT_FALSE(noUnit.formatDouble());
    EXPECT_FALSE(noUnit.formatDoubleNoUnits());
    EXPECT_FALSE(noUnit.attributedStringWithValueAttr(bold, bold));

    EXPECT_TRUE(pace.sameUnit(number("minperkm", 1)));
    EXPECT_FALSE(pace.sameUnit(number("secperkm", 1)));
    // Two missing units do not count as the same unit, even when a number is compared with itself.
    EXPECT_FALSE(noUnit.sameUnit(noUnit));
}

TEST(MQNumberWithUnit, ArchiveRoundTripKeepsTheRegistryUnit)
{
    const MQNumberWithUnit pace = number("minperkm", 4.75);
    KeyedArchiver archiver;
    pace.encodeWithCoder(archiver);
    // The archive holds the unit's key and not the unit, so reading has to go back through the
    // registry; the pointer comparison below depends on that.
    EXPECT_EQ(archiver.map().value(u"unit"_s).toString(), u"minperkm"_s);
    EXPECT_EQ(archiver.map().value(u"value"_s).toDouble(), 4.75);

    const auto read = KeyedUnarchiver::unarchivedObjectFromData<MQNumberWithUnit>(
        KeyedArchiver::archivedDataWithRootObject(pace));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->unit(), unit("minperkm"));
    EXPECT_EQ(read->value(), 4.75);
}

TEST(MQNumberWithUnit, ArchivesWithUnknownOrMissingUnitsReadWithoutUnit)
{
    struct Case {
        std::optional<QString> unitKey;
        std::optional<double> value;
    };
    // Incomplete archives are tolerated: an unknown or absent unit leaves the value 3 in place,
    // and an absent value reads as 0 while the unit is still found.
    const Case cases[] = {
        {u"parsec"_s, 3.0},
        {std::nullopt, 3.0},
        {u"meter"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        KeyedArchiver archiver;
        if (c.unitKey)
            archiver.encodeString(*c.unitKey, u"unit"_s);
        if (c.value)
            archiver.encodeDouble(*c.value, u"value"_s);
        const MQNumberWithUnit read{KeyedUnarchiver(archiver.map())};
        EXPECT_EQ(read.unit(), MQUnit::unitForKey(c.unitKey.value_or(QString())));
        EXPECT_EQ(read.value(), c.value.value_or(0));
    }
    // A null unit writes no unit entry at all, and that absence reads back as a null unit.
    KeyedArchiver withoutUnit;
    MQNumberWithUnit(nullptr, 2).encodeWithCoder(withoutUnit);
    EXPECT_FALSE(withoutUnit.map().contains(u"unit"_s));
    EXPECT_FALSE(MQNumberWithUnit(KeyedUnarchiver(withoutUnit.map())).unit());
}
