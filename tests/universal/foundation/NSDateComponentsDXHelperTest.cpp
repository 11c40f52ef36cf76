/*
 * Checks the reading of short period texts such as "3m" or "12 y" into DateComponents with a
 * single field set, and the lookup of one field by its calendar unit. A text is a whole number,
 * optional blanks and one of the letters m, w or y in either case. Texts that do not start this
 * way give no answer.
 */
#include "NSDateComponentsDXHelper.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Builds the expected result for a text: components in which nothing but the one unit is set.
DateComponents withValue(uint64_t unit, int value)
{
    DateComponents components;
    components.setValue(value, unit);
    return components;
}

}

TEST(NSDateComponentsDXHelper, PeriodTextsGiveOneField)
{
    // An empty optional means the text was refused, while DateComponents() means it was accepted
    // but set no field.
    struct Case {
        const char* text;
        std::optional<DateComponents> components;
    };
    // Only the first number and letter count, so "6m1y" is six months. A sign must touch its
    // digits, digits must be ASCII, and the number must fit an int: 2147483647 is taken and
    // 2147483648 refused.
    const Case cases[] = {
        {"3m", withValue(CalendarUnitMonth, 3)},
        {"3M", withValue(CalendarUnitMonth, 3)},
        {"  12 y", withValue(CalendarUnitYear, 12)},
        {"\n2\tW", withValue(CalendarUnitWeekOfYear, 2)},
        {"-4w", withValue(CalendarUnitWeekOfYear, -4)},
        {"+1y", withValue(CalendarUnitYear, 1)},
        {"0m", withValue(CalendarUnitMonth, 0)},
        {"6m and more", withValue(CalendarUnitMonth, 6)},
        {"6m1y", withValue(CalendarUnitMonth, 6)},
        {"2147483647y", withValue(CalendarUnitYear, std::numeric_limits<int>::max())},
        {"-2147483648m", withValue(CalendarUnitMonth, std::numeric_limits<int>::min())},
        // Runs of two letters or more set nothing.
        {"3my", DateComponents()},
        {"3 wwww", DateComponents()},
        {"1MY", DateComponents()},
        {"m3", std::nullopt},
        {"month", std::nullopt},
        {"3", std::nullopt},
        {"3d", std::nullopt},
        {"3.5m", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"- 3m", std::nullopt},
        {"2147483648y", std::nullopt},
        {"-2147483649y", std::nullopt},
        {"99999999999999999999999999m", std::nullopt},
        {"3\u00e9m", std::nullopt},
        {"\u0663m", std::nullopt},
        {"\xf0\x9f\x98\x80", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSDateComponentsDXHelper::dateComponentsFromString(QString::fromUtf8(c.text)), c.components)
            << c.text;
}

TEST(NSDateComponentsDXHelper, LongHostileTextsEndWithoutAnswer)
{
    // A million characters would expose a parser that recurses per character or retries from each
    // position.
    const QString digits(1000000, u'9');
    const QString letters(1000000, u'm');
    const QString blanks(1000000, u' ');
    EXPECT_FALSE(NSDateComponentsDXHelper::dateComponentsFromString(digits + u'm'));
    EXPECT_FALSE(NSDateComponentsDXHelper::dateComponentsFromString(letters));
    EXPECT_FALSE(NSDateComponentsDXHelper::dateComponentsFromString(blanks));
    // The number is valid but the letter run is longer than one, so this is accepted with no field
    // set, like "3my" above.
    EXPECT_EQ(NSDateComponentsDXHelper::dateComponentsFromString(blanks + u'7' + blanks + letters), DateComponents());
    EXPECT_EQ(NSDateComponentsDXHelper::dateComponentsFromString(QStringLiteral("7y ") + letters + digits),
              withValue(CalendarUnitYear, 7));
    QString surrogates;
    // Runs through the 2048 surrogate code units from D800 to DFFF in rising order, over and over,
    // so nearly all of them lack a partner and the text is not valid UTF-16.
    for (int i = 0; i < 100000; ++i)
        surrogates += QChar(0xD800 + (i % 0x800));
    EXPECT_FALSE(NSDateComponentsDXHelper::dateComponentsFromString(surrogates));
    EXPECT_FALSE(NSDateComponentsDXHelper::dateComponentsFromString(QStringLiteral("5") + surrogates));
}

TEST(NSDateComponentsDXHelper, MonthWeekOrYearReadsTheFieldOfTheUnit)
{
    DateComponents components;
    components.setYear(2021);
    components.setMonth(3);
    components.setWeekOfYear(12);
    components.setDay(17);
    struct Case {
        uint64_t unit;
        int value;
    };
    // The day is set to 17 above and still reads as 0, because only month, week and year are
    // looked up. Combined bits and zero match none of these either.
    const Case cases[] = {{CalendarUnitYear, 2021}, {CalendarUnitMonth, 3}, {CalendarUnitWeekOfYear, 12},
                          {CalendarUnitDay, 0},     {16 | 8, 0},           {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NSDateComponentsDXHelper::monthWeekOrYear(components, c.unit), c.value) << c.unit;
    // A field that was never set also reads as 0, so the caller cannot tell it from a stored zero.
    EXPECT_EQ(NSDateComponentsDXHelper::monthWeekOrYear(DateComponents(), CalendarUnitMonth), 0);
}
