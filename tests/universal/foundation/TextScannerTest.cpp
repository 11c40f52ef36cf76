/*
 * Drives the scanner over numbers, fixed strings and character runs, checking both what is
 * returned and where scanning stops. Leading white space is skipped before a value, and a failed
 * scan must leave the position alone so that another kind of scan can be tried at the same place.
 */
#include "TextScanner.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

TEST(TextScanner, DecimalNumbers)
{
    struct Case {
        QString text;
        std::optional<double> value;
        qsizetype location;
    };
    // An exponent without digits is given back: "5e+" yields 5 and stops at 1. Blanks alone leave
    // the location at 0. Values too large or too small for a double are refused, as are digits
    // outside ASCII.
    const Case cases[] = {
        {u"12.5 km"_s, 12.5, 4},
        {u"  \n\t42"_s, 42, 6},
        {u"-3"_s, -3, 2},
        {u"+2.5e3x"_s, 2500, 6},
        {u".5"_s, 0.5, 2},
        {u"5."_s, 5, 2},
        {u"5e"_s, 5, 1},
        {u"5e+"_s, 5, 1},
        {u"1E-2"_s, 0.01, 4},
        {u"007"_s, 7, 3},
        {u"5:30"_s, 5, 1},
        {u""_s, std::nullopt, 0},
        {u"   "_s, std::nullopt, 0},
        {u"-"_s, std::nullopt, 0},
        {u"."_s, std::nullopt, 0},
        {u"-.e5"_s, std::nullopt, 0},
        {u"e5"_s, std::nullopt, 0},
        {u"nan"_s, std::nullopt, 0},
        {u"inf"_s, std::nullopt, 0},
        {u"1e99999"_s, std::nullopt, 0},
        {u"1e-99999"_s, std::nullopt, 0},
        {u"٣"_s, std::nullopt, 0},
        {u"５"_s, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        TextScanner scanner(c.text);
        EXPECT_EQ(scanner.scanDouble(), c.value) << c.text.toStdString();
        EXPECT_EQ(scanner.scanLocation(), c.location) << c.text.toStdString();
    }
}

TEST(TextScanner, VeryLongNumbersAreRead)
{
    TextScanner digits(QString(5000, u'9') + u" rest"_s);
    // 5000 nines exceed the range of a double.
    EXPECT_FALSE(digits.scanDouble());
    TextScanner fraction(u"0."_s + QString(100000, u'1'));
    const std::optional<double> value = fraction.scanDouble();
    ASSERT_TRUE(value);
    EXPECT_NEAR(*value, 1.0 / 9.0, 1e-15);
    EXPECT_TRUE(fraction.isAtEnd());
}

TEST(TextScanner, Integers)
{
    struct Case {
        QString text;
        std::optional<qint64> value;
    };
    // Scanning "2.5" stops at the point and gives 2; the run of nines does not fit in a qint64.
    const Case cases[] = {
        {u" 3m"_s, 3}, {u"-12"_s, -12}, {u"+7"_s, 7}, {u"2.5"_s, 2},
        {u"x"_s, std::nullopt}, {u"99999999999999999999"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextScanner(c.text).scanInteger(), c.value) << c.text.toStdString();
}

TEST(TextScanner, StringsTokensAndRuns)
{
    // Each step starts where the previous one stopped, so the order of these checks matters.
    TextScanner scanner(u"5 : 30  min/km\nmore words"_s);
    EXPECT_EQ(scanner.scanDouble(), 5.0);
    EXPECT_FALSE(scanner.scanString(u";"_s));
    EXPECT_TRUE(scanner.scanString(u":"_s));
    EXPECT_EQ(scanner.scanDouble(), 30.0);
    EXPECT_EQ(scanner.scanUpToWhitespace(), u"min/km"_s);
    // The line feed is skipped, then "mo" is taken from "more", leaving "re".
    EXPECT_EQ(scanner.scanCharacters([](QChar c) { return c == u'm' || c == u'o'; }), u"mo"_s);
    EXPECT_FALSE(scanner.scanCharacters([](QChar c) { return c.isDigit(); }));
    EXPECT_EQ(scanner.scanUpToWhitespace(), u"re"_s);
    EXPECT_EQ(scanner.scanUpToWhitespace(), u"words"_s);
    EXPECT_TRUE(scanner.isAtEnd());
    EXPECT_FALSE(scanner.scanUpToWhitespace());
    // An empty string does not count as a match.
    EXPECT_FALSE(scanner.scanString(QString()));
}
