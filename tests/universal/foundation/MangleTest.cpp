/*
 * Checks the scrambling of bytes with a repeating key, which is its own inverse, and the string
 * form built on it. Strings are scrambled as UTF-8 inside a frame of two bytes before and three
 * after, which reading back drops without looking at them.
 */
#include "Mangle.h"

#include <gtest/gtest.h>

namespace {

// A byte array of a literal with its embedded NUL bytes.
template <size_t N>
QByteArray bytes(const char (&literal)[N])
{
    // N counts the literal's closing NUL, which is left out: the nine bytes of the first test's
    // literal have N = 10.
    return QByteArray(literal, qsizetype(N - 1));
}

}

TEST(Mangle, EmptyKeyAnswersTheDataUnchanged)
{
    const QByteArray data = bytes("\x00\x01secret\xff");
    EXPECT_EQ(Mangle::mangledDataFromData(data, QString()), data);
}

TEST(Mangle, ScramblingTwiceWithOneKeyGivesTheDataBack)
{
    // Longer than each key, so the key has to start over within the data.
    const QByteArray data = bytes("\x00\x01 a longer text than the key \xff\xfe");
    for (const QString& key : {QStringLiteral("k"), QStringLiteral("key"), QStringLiteral("schl\u00fcssel")}) {
        const QByteArray scrambled = Mangle::mangledDataFromData(data, key);
        EXPECT_NE(scrambled, data) << key.toStdString();
        EXPECT_EQ(scrambled.size(), data.size());
        EXPECT_EQ(Mangle::mangledDataFromData(scrambled, key), data) << key.toStdString();
    }
}

TEST(Mangle, KeyRepeatsOverItsUtf8Bytes)
{
    // "\u00e9" is the two UTF-8 bytes C3 A9.
    const QByteArray scrambled = Mangle::mangledDataFromData(QByteArray(3, '\0'), QStringLiteral("\u00e9"));
    EXPECT_EQ(scrambled, QByteArray("\xc3\xa9\xc3"));
}

TEST(Mangle, StringsComeBackThroughTheirFrame)
{
    for (const QString& text : {QStringLiteral("com.example.app"), QString(), QStringLiteral("gr\u00fc\u00dfe \U0001F600")}) {
        const QByteArray scrambled = Mangle::mangledDataWithKey(text, QStringLiteral("key"));
        // The frame adds five bytes to the UTF-8 length, not to the character count, so the empty
        // text takes 5 bytes and the last one 12 + 5 = 17.
        EXPECT_EQ(scrambled.size(), text.toUtf8().size() + 5);
        EXPECT_EQ(Mangle::stringFromMangedData(scrambled, QStringLiteral("key")), text) << text.toStdString();
    }
}

TEST(Mangle, UnscramblingAnswersByLengthAndEncoding)
{
    const QString key = QStringLiteral("k");
    struct Case {
        const char* name;
        QByteArray plain;
        std::optional<QString> expected;
    };
    // Each plain text is scrambled first, so that the reader sees exactly these bytes after
    // undoing it. The split literal keeps "cde" from being read as further hex digits of the
    // escape before it.
    const Case cases[] = {
        {"five characters are only the frame", "abcde", QString()},
        {"four characters are too short", "abcd", std::nullopt},
        {"the frame is not compared", "xyMIDDLEzzz", QStringLiteral("MIDDLE")},
        {"not UTF-8", QByteArray("ab\xff\xfe" "cde"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mangle::stringFromMangedData(Mangle::mangledDataFromData(c.plain, key), key), c.expected) << c.name;

    // No data at all gives an empty string, not the missing answer that four bytes get.
    EXPECT_EQ(Mangle::stringFromMangedData(QByteArray(), key), QString());
}
