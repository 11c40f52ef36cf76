/*
 * Checks a printf-like formatter that returns a QString and adds the %@ placeholder for text,
 * numbers, dates and missing values. Arguments are consumed from left to right, each wrapped in a
 * type that remembers its kind. The tables and single checks compare whole output strings,
 * including what happens when format and arguments do not match.
 */
#include "Formatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(Formatter, ObjectPlaceholderPrintsTextNumbersAndNull)
{
    EXPECT_EQ(Formatter::format("Refresh Start %@", QStringLiteral("/base")), QStringLiteral("Refresh Start /base"));
    EXPECT_EQ(Formatter::format("Found %@", 12), QStringLiteral("Found 12"));
    EXPECT_EQ(Formatter::format("%@", 1.5), QStringLiteral("1.5"));
    EXPECT_EQ(Formatter::format("%@", std::optional<QString>()), QStringLiteral("(null)"));
    EXPECT_EQ(Formatter::format("%@/%@", QStringLiteral("a"), std::optional<QString>(QStringLiteral("b"))),
              QStringLiteral("a/b"));
}

TEST(Formatter, PrintfConversionsFollowTheCLibrary)
{
    struct Case {
        const char* format;
        FormatArgument argument;
        const char* expected;
    };
    // With "%.1f %@" the only argument goes to the first conversion, so the second prints nothing
    // and the space remains. A null pointer prints as 0x0, and "100%%" consumes no argument.
    const Case cases[] = {
        {"%d", -42, "-42"},
        {"%u", 4213u, "4213"},
        {"%x", 0x1a03u, "1a03"},
        {"%X", 255, "FF"},
        {"%5d|", 7, "    7|"},
        {"%-5d|", 7, "7    |"},
        {"%05d", 42, "00042"},
        {"%ld", 123456789012LL, "123456789012"},
        {"%llu", 18446744073709551615ULL, "18446744073709551615"},
        {"%.1f %@", 1.5, "1.5 "},
        {"%.2f", 3.14159, "3.14"},
        {"%e", 1000.0, "1.000000e+03"},
        {"%g", 0.0001, "0.0001"},
        {"%s", "text", "text"},
        {"%5s|", "ab", "   ab|"},
        {"%c", 65, "A"},
        {"%p", quintptr{0x7ffee4c0}, "0x7ffee4c0"},
        {"%p|", quintptr{0}, "0x0|"},
        {"100%%", 0, "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatter::format(c.format, c.argument).toStdString(), std::string(c.expected)) << c.format;
}

TEST(Formatter, MissingArgumentsPrintNothingAndUnknownConversionsStay)
{
    // Both placeholders vanish but the text around them stays, which leaves two spaces in the
    // middle and one at the end.
    EXPECT_EQ(Formatter::format("a %@ b %d"), QStringLiteral("a  b "));
    EXPECT_EQ(Formatter::format("%k and %", 1), QStringLiteral("%k and %"));
    // The conversion is known, but such a width is not honoured and the text is kept as it stands.
    EXPECT_EQ(Formatter::format("%99999d", 1), QStringLiteral("%99999d"));
}

TEST(Formatter, NonAsciiFormatAndArgumentsSurvive)
{
    EXPECT_EQ(Formatter::format("Gerät %@ – %d", QStringLiteral("Ümlaut ✓"), 3), QStringLiteral("Gerät Ümlaut ✓ – 3"));
}

TEST(Formatter, DatesPrintAsUtcDescription)
{
    // The zone is two hours ahead of UTC, so 11:41:07 prints as 09:41:07.
    const QDateTime date(QDate(2016, 5, 12), QTime(11, 41, 7), QTimeZone(7200));
    EXPECT_EQ(Formatter::format("%@", date), QStringLiteral("2016-05-12 09:41:07 +0000"));
    // An invalid date prints like a missing object.
    EXPECT_EQ(Formatter::format("%@", QDateTime()), QStringLiteral("(null)"));
}
