/*
 * Checks the escaping of single values, the joining of pairs into a query, and the building of a
 * whole URL from both. The last test parses such a URL again with Qt, to show that a value cannot
 * break out of its field.
 */
#include "DXURLEncoding.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

TEST(DXURLEncoding, EscapesEverythingThatIsNotPlainlyPartOfAValue)
{
    struct Case {
        QString text;
        const char* escaped;
    };
    // A space becomes %20 and a plus sign %2B, so neither can be mistaken for the other. Other
    // characters are escaped byte by byte in UTF-8, which gives the euro sign three escapes.
    const Case cases[] = {
        {QStringLiteral("Version 10.11.6 (Build 15G31)"), "Version%2010.11.6%20(Build%2015G31)"},
        {QStringLiteral("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()"},
        {QStringLiteral("a&b=c+d"), "a%26b%3Dc%2Bd"},
        {QStringLiteral("?#%/:;@,$"), "%3F%23%25%2F%3A%3B%40%2C%24"},
        {QStringLiteral(u"Grüße €"), "Gr%C3%BC%C3%9Fe%20%E2%82%AC"},
        {QStringLiteral("line\nbreak\t\"q\"<>"), "line%0Abreak%09%22q%22%3C%3E"},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DXURLEscapedString(c.text), QString::fromLatin1(c.escaped)) << c.text.toStdString();
}

TEST(DXURLEncoding, EncodesPairsInKeyOrderJoinedByAmpersands)
{
    EXPECT_EQ(DXURLEncodedDictionary({}), QString());
    EXPECT_EQ(DXURLEncodedDictionary({{QStringLiteral("version"), QStringLiteral("1.2")}}),
              QStringLiteral("version=1.2"));
    // The keys are given out of order on purpose, and the number shows that values need not be
    // text.
    EXPECT_EQ(DXURLEncodedDictionary({{QStringLiteral("b key"), 2}, {QStringLiteral("a"), QStringLiteral("x&y")}}),
              QStringLiteral("a=x%26y&b%20key=2"));
    EXPECT_EQ(DXURLWithParameters(QStringLiteral("http://127.0.0.1/p"), {{QStringLiteral("app"), 1}}),
              QStringLiteral("http://127.0.0.1/p?app=1"));
}

TEST(DXURLEncoding, AnEscapedValueStaysOneQueryField)
{
    const QString hostile = QStringLiteral("2.0&version=0#frag evil=1+2");
    const QString url = DXURLWithParameters(QStringLiteral("http://127.0.0.1/d"), {{QStringLiteral("latest"), hostile}});
    // The query is taken in its encoded form, because decoding it before the split would turn the
    // escaped ampersand into a real separator.
    const QUrlQuery query(QUrl(url).query(QUrl::FullyEncoded));
    ASSERT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("latest"), QUrl::FullyDecoded), hostile);
    EXPECT_TRUE(QUrl(url).fragment().isEmpty());
}
