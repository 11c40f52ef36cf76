/*
 * Checks a reversible mapping between file name bytes and QString. Valid UTF-8 decodes normally,
 * and each other byte becomes a lone low surrogate that encoding turns back into that byte. The
 * tests compare chosen and exhaustive inputs with expected text or with Qt's own decoder, then
 * encode again to prove nothing was lost. Display text and file URLs are derived from the same
 * decoded strings.
 */
#include "FileNameCodec.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// The byte 0xe9 becomes U+DCE9, a code unit that valid UTF-8 can never produce, so it cannot be
// confused with real text.
QString escaped(unsigned char byte)
{
    return QString(QChar(char16_t(0xDC00 + byte)));
}

struct DecodeCase {
    const char* label;
    QByteArray bytes;
    QString text;
};

}

TEST(FileNameCodec, DecodesValidUtf8AndEscapesEveryOtherByte)
{
    // Malformed sequences are escaped byte by byte. The overlong 0xc0 0xaf must not turn into a
    // slash, which would split the name. The bytes 0xed 0xb3 0xa9 would spell U+DCE9, the escape
    // for 0xe9, so accepting them would make two names decode alike.
    const QList<DecodeCase> cases{
        {"ascii", "Devices", QStringLiteral("Devices")},
        {"empty", "", QString()},
        {"valid two-byte", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"valid four-byte", "\xf0\x9f\x98\x80.app", QString::fromUcs4(U"\U0001F600.app")},
        {"latin-1 byte", "caf\xe9", QStringLiteral("caf") + escaped(0xe9)},
        {"lone continuation", "a\x80z", QStringLiteral("a") + escaped(0x80) + QStringLiteral("z")},
        {"truncated at the end", "x\xc3", QStringLiteral("x") + escaped(0xc3)},
        {"truncated before ascii", "\xf0\x9f\x98/", escaped(0xf0) + escaped(0x9f) + escaped(0x98) + u'/'},
        {"overlong slash", "\xc0\xaf", escaped(0xc0) + escaped(0xaf)},
        {"overlong three-byte", "\xe0\x80\xaf", escaped(0xe0) + escaped(0x80) + escaped(0xaf)},
        {"encoded surrogate", "\xed\xb3\xa9", escaped(0xed) + escaped(0xb3) + escaped(0xa9)},
        {"above U+10FFFF", "\xf4\x90\x80\x80", escaped(0xf4) + escaped(0x90) + escaped(0x80) + escaped(0x80)},
        {"0xff", "\xff\xfe", escaped(0xff) + escaped(0xfe)},
        {"mixed", "\xe9t\xc3\xa9", escaped(0xe9) + QStringLiteral("t\u00e9")},
        {"leading byte order mark kept", "\xef\xbb\xbfname", QStringLiteral("\ufeffname")},
    };
    for (const DecodeCase& testCase : cases) {
        const QString decoded = FileNameCodec::decode(testCase.bytes);
        EXPECT_EQ(decoded, testCase.text) << testCase.label;
        EXPECT_EQ(FileNameCodec::encode(decoded), testCase.bytes) << testCase.label;
    }
}

TEST(FileNameCodec, AgreesWithQtsDecoderAndRoundTripsEveryTwoByteName)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            QByteArray bytes;
            // The trailing x cuts off a sequence left incomplete by the second byte.
            bytes.append(char(first)).append(char(second)).append('x');
            const QString decoded = FileNameCodec::decode(bytes);
            ASSERT_EQ(FileNameCodec::encode(decoded), bytes) << first << ' ' << second;
            QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The decoder converts lazily, so the result must become a QString before hasError()
            // is asked.
            const QString reference = strict(bytes);
            if (!strict.hasError())
                ASSERT_EQ(decoded, reference) << first << ' ' << second;
            else
                ASSERT_NE(FileNameCodec::displayText(decoded), decoded) << first << ' ' << second;
        }
    }
}

TEST(FileNameCodec, DisplayTextReplacesOnlyLoneSurrogates)
{
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const QString loneHigh(QChar(char16_t(0xD83D)));
    // The order matters: a high surrogate placed before the escape would join it into a valid
    // pair.
    EXPECT_EQ(FileNameCodec::displayText(pair + escaped(0xe9) + loneHigh),
              pair + QChar(u'\xfffd') + QChar(u'\xfffd'));
    EXPECT_EQ(FileNameCodec::displayText(FileNameCodec::decode("caf\xe9")), QStringLiteral("caf\ufffd"));
    EXPECT_EQ(FileNameCodec::displayText(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(FileNameCodec, OtherLoneSurrogatesEncodeAsTheReplacementCharacter)
{
    // U+DC41 would stand for the byte 0x41, but ASCII is never escaped, so it is treated like any
    // other lone surrogate.
    const QString text = QStringLiteral("a") + QChar(char16_t(0xD800)) + u'x' + QChar(char16_t(0xDC41)) + u'b';
    // The literal is split because a b directly after \xbd would be read as another hex digit.
    EXPECT_EQ(FileNameCodec::encode(text), QByteArray("a\xef\xbf\xbd" "x\xef\xbf\xbd" "b"));
}

TEST(FileNameCodec, FileUrlsArePercentEncodedFromTheExactBytes)
{
    const QString odd = FileNameCodec::decode("/home/u/Downloads/caf\xe9 #1?%.xcappdata");
    // 0xe9 appears as %E9, not as an encoded replacement character, and #, ? and % are escaped so
    // that they stay part of the path.
    EXPECT_EQ(FileNameCodec::fileUrl(odd).toEncoded(), QByteArray("file:///home/u/Downloads/caf%E9%20%231%3F%25.xcappdata"));
    EXPECT_TRUE(FileNameCodec::fileUrl(odd).isLocalFile());

    const QString valid = QStringLiteral("/home/u/Library/Caf\u00e9 Device/data");
    EXPECT_EQ(FileNameCodec::fileUrl(valid), QUrl::fromLocalFile(valid));
    EXPECT_EQ(FileNameCodec::fileUrl(valid).toLocalFile(), valid);
}
