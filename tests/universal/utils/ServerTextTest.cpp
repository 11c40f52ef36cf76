/*
 * Checks the helpers that tidy text received from a server: cutting it to a maximum length,
 * reading the integer at its start, and replacing Unicode noncharacters. Each test runs a table of
 * inputs through one function.
 */
#include "ServerText.h"

#include <gtest/gtest.h>

#include <climits>

TEST(ServerText, LongTextsAreCutWithAnEllipsisToTheirMaximum)
{
    struct Case {
        QString text;
        qsizetype maximum;
        QString expected;
    };
    const QString ellipsis = QStringLiteral(u"\u2026");
    // Lengths count UTF-16 units and include the ellipsis, so 200 nines stay whole while 201
    // become 199 plus the ellipsis. In the emoji case, 3 units would fit before the ellipsis, but
    // the third is half a pair, so the cut moves back to "ab".
    const Case cases[] = {
        {QStringLiteral("2.0"), 200, QStringLiteral("2.0")},
        {QString(200, u'9'), 200, QString(200, u'9')},
        {QString(201, u'9'), 200, QString(199, u'9') + ellipsis},
        {QString(2'000'000, u'm'), 2000, QString(1999, u'm') + ellipsis},
        // A character outside the basic plane is never split in half.
        {QStringLiteral("ab") + QStringLiteral(u"\U0001F600\U0001F600"), 4, QStringLiteral("ab") + ellipsis},
        {QStringLiteral("abc"), 1, ellipsis},
        {QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        const QString shortened = ServerText::shortened(c.text, c.maximum);
        EXPECT_EQ(shortened, c.expected) << c.text.left(20).toStdString() << " " << c.maximum;
        EXPECT_LE(shortened.size(), std::max<qsizetype>(c.maximum, 1));
    }
}

TEST(ServerText, TheLeadingIntegerIsReadAsTheScannersReadIt)
{
    struct Case {
        const char16_t* text;
        long long value;
    };
    // Here the limits are those of a 64-bit integer, so an overlong number stops at LLONG_MAX or
    // LLONG_MIN instead of wrapping round.
    const Case cases[] = {
        {u"  42 more words", 42},
        {u"\n\t7", 7},
        {u"-3 below", -3},
        {u"+5", 5},
        {u"<html>500</html>", 0},
        {u"", 0},
        {u"99999999999999999999", LLONG_MAX},
        {u"-99999999999999999999", LLONG_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerText::leadingInteger(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(ServerText, NoncharactersBecomeReplacementCharacters)
{
    // Noncharacters are U+FDD0 to U+FDEF and the last two code points of each plane; the
    // neighbours U+FDCF and U+FDF0 stay. U+1FFFE takes two UTF-16 units but becomes one
    // replacement character, so the text can get shorter.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral(u"1.2"), QStringLiteral(u"1.2")},
        {QStringLiteral(u"\uFDCF\uFDD0\uFDEF\uFDF0"), QStringLiteral(u"\uFDCF\uFFFD\uFFFD\uFDF0")},
        {QStringLiteral(u"\uFFFD\uFFFE\uFFFF"), QStringLiteral(u"\uFFFD\uFFFD\uFFFD")},
        {QStringLiteral(u"\U0001FFFE\U0010FFFF\U0001F600"), QStringLiteral(u"\uFFFD\uFFFD\U0001F600")},
        // A lone surrogate is no noncharacter; it stays for the caller to judge.
        {QString(QChar(0xD800)) + QStringLiteral(u"x"), QString(QChar(0xD800)) + QStringLiteral(u"x")},
        {QString(), QString()},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ServerText::withoutNoncharacters(row.text), row.expected) << row.text.toStdString();
}
