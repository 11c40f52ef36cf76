/*
 * Checks decoding of bytes by a charset's IANA name, and the separate strict ASCII decoder. A name
 * is first turned into an encoding, which may be invalid, and decoding then yields either the
 * whole text or nothing. Failure and empty text must therefore stay distinguishable.
 */
#include "TextEncoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, DecodesInTheCharsetANameGives)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // Names match despite case, a missing hyphen or surrounding blanks. The first literal is split
    // before "e" because that letter is a hex digit and would extend the escape. The byte A4 is
    // the euro sign in ISO-8859-15 but not in ISO-8859-1.
    const Case cases[] = {
        {"utf-8", QByteArrayLiteral("Gr\xc3\xbc\xc3\x9f" "e"), QStringLiteral(u"Grüße")},
        {"UTF8", QByteArrayLiteral("\xe2\x82\xac"), QStringLiteral(u"€")},
        {"ISO-8859-1", QByteArrayLiteral("caf\xe9"), QStringLiteral(u"café")},
        {"windows-1251", QByteArrayLiteral("\xcf\xf0\xe8\xe2\xe5\xf2"), QStringLiteral(u"Привет")},
        {"Shift_JIS", QByteArrayLiteral("\x93\xfa\x96\x7b"), QStringLiteral(u"日本")},
        {"koi8-r", QByteArrayLiteral("\xf0\xd2\xc9\xd7\xc5\xd4"), QStringLiteral(u"Привет")},
        {"iso-8859-15", QByteArrayLiteral("\xa4"), QStringLiteral(u"€")},
        {"UTF-16LE", QByteArrayLiteral("h\0i\0"), QStringLiteral(u"hi")},
        {" us-ascii ", QByteArrayLiteral("plain"), QStringLiteral(u"plain")},
    };
    for (const Case& c : cases) {
        const TextEncoding encoding = TextEncoding::fromIANACharSetName(QString::fromLatin1(c.name));
        EXPECT_TRUE(encoding.isValid()) << c.name;
        EXPECT_EQ(encoding.decode(c.bytes), std::optional<QString>(c.text)) << c.name;
    }
}

TEST(TextEncoding, InvalidBytesDecodeToNothing)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // E2 82 are the first two of the euro sign's three bytes, and 93 is a lead byte without its
    // partner. Valid text before the fault is not returned either.
    const Case cases[] = {
        {"utf-8", QByteArrayLiteral("ab\xff")},
        {"utf-8", QByteArrayLiteral("cut short \xe2\x82")},
        {"us-ascii", QByteArrayLiteral("caf\xe9")},
        {"Shift_JIS", QByteArrayLiteral("\x93")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextEncoding::fromIANACharSetName(QString::fromLatin1(c.name)).decode(c.bytes), std::nullopt)
            << c.name;
}

TEST(TextEncoding, UnknownNamesGiveAnInvalidEncodingThatDecodesNothing)
{
    for (const QString& name : {QStringLiteral("no-such-charset"), QString(), QStringLiteral("Locale")}) {
        const TextEncoding encoding = TextEncoding::fromIANACharSetName(name);
        EXPECT_FALSE(encoding.isValid()) << name.toStdString();
        // Decoding with an invalid encoding is allowed and yields nothing.
        EXPECT_EQ(encoding.decode(QByteArrayLiteral("text")), std::nullopt) << name.toStdString();
    }
}

TEST(TextEncoding, NoBytesAreTheEmptyText)
{
    // An empty optional means failure, so empty input must give an optional that holds an empty
    // string.
    for (const char* name : {"utf-8", "windows-1251"}) {
        const std::optional<QString> text = TextEncoding::fromIANACharSetName(QString::fromLatin1(name)).decode({});
        ASSERT_TRUE(text.has_value()) << name;
        EXPECT_TRUE(text->isEmpty()) << name;
    }
}

TEST(TextEncoding, AsciiTakesSevenBitBytesOnly)
{
    EXPECT_EQ(TextEncoding::decodeASCII(QByteArrayLiteral("1 more\r\n")), std::optional<QString>(QStringLiteral("1 more\r\n")));
    EXPECT_EQ(TextEncoding::decodeASCII(QByteArrayLiteral("caf\xe9")), std::nullopt);
}
