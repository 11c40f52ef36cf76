/*
 * Writes values under string keys with KeyedArchiver and reads them back with KeyedUnarchiver,
 * either through encoded bytes or directly from the archiver's map. Lap stands for an application
 * type that takes part in this: it writes itself into a coder and is built again from an
 * unarchiver. The later tests cover the two kinds of failure, which are kept apart: a missing or
 * mistyped value inside a good archive reads as empty, while bytes that form no archive give no
 * unarchiver at all.
 */
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QCborValue>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct Lap {
    double seconds = 0;
    QString name;

    // The keys and the class name written here must match what the decoding constructor and the
    // tests ask for, since a key that differs would read as an empty value without any error.
    void encodeWithCoder(KeyedArchiver& coder) const
    {
        coder.setClassName(QStringLiteral("Lap"));
        coder.encodeDouble(seconds, QStringLiteral("seconds"));
        coder.encodeString(name, QStringLiteral("name"));
    }

    explicit Lap(double s, QString n) : seconds(s), name(std::move(n)) {}
    // Cannot fail: a missing number reads as 0.0, and a missing string, which arrives as an empty
    // optional, becomes an empty QString.
    explicit Lap(const KeyedUnarchiver& coder)
        : seconds(coder.decodeDouble(QStringLiteral("seconds")))
        , name(coder.decodeString(QStringLiteral("name")).value_or(QString()))
    {
    }
};

}

TEST(KeyedArchive, ValuesOfEveryTypeRoundTrip)
{
    KeyedArchiver archiver;
    archiver.setClassName(QStringLiteral("Session"));
    archiver.encodeDouble(12.25, QStringLiteral("double"));
    // NaN is unequal to itself, so the check below needs std::isnan instead of a comparison.
    archiver.encodeDouble(std::numeric_limits<double>::quiet_NaN(), QStringLiteral("nan"));
    archiver.encodeDouble(-0.1, QStringLiteral("tenth"));
    archiver.encodeInteger(std::numeric_limits<qint64>::min(), QStringLiteral("integer"));
    archiver.encodeBool(true, QStringLiteral("bool"));
    archiver.encodeString(QStringLiteral("Grüße ✓"), QStringLiteral("string"));
    // The explicit length is needed because the first byte is NUL, where a plain C string would
    // already end.
    archiver.encodeData(QByteArray("\x00\x01\xff", 3), QStringLiteral("data"));
    archiver.encodeObject(Lap(61.5, QStringLiteral("first")), QStringLiteral("lap"));

    const auto unarchiver = KeyedUnarchiver::unarchiverForReadingFromData(archiver.encodedData());
    ASSERT_TRUE(unarchiver);
    EXPECT_EQ(unarchiver->className(), QStringLiteral("Session"));
    EXPECT_EQ(unarchiver->decodeDouble(QStringLiteral("double")), 12.25);
    EXPECT_TRUE(std::isnan(unarchiver->decodeDouble(QStringLiteral("nan"))));
    EXPECT_EQ(unarchiver->decodeDouble(QStringLiteral("tenth")), -0.1);
    EXPECT_EQ(unarchiver->decodeInteger(QStringLiteral("integer")), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(unarchiver->decodeBool(QStringLiteral("bool")));
    EXPECT_EQ(unarchiver->decodeString(QStringLiteral("string")), QStringLiteral("Grüße ✓"));
    EXPECT_EQ(unarchiver->decodeData(QStringLiteral("data")), QByteArray("\x00\x01\xff", 3));
    // A nested object comes back as an unarchiver of its own, with its own class name, and Lap is
    // then built from that.
    const auto lap = unarchiver->decodeArchive(QStringLiteral("lap"));
    ASSERT_TRUE(lap);
    EXPECT_EQ(lap->className(), QStringLiteral("Lap"));
    EXPECT_EQ(Lap(*lap).seconds, 61.5);
    EXPECT_EQ(Lap(*lap).name, QStringLiteral("first"));
}

TEST(KeyedArchive, ListsOfObjectsKeepTheirOrderAndKinds)
{
    QList<KeyedArchiver> laps;
    for (int i = 0; i < 3; ++i) {
        KeyedArchiver lap;
        // Gives the laps 0.0, 10.0 and 20.0 seconds, so a changed order would show in the values
        // read back.
        Lap(i * 10.0, QString::number(i)).encodeWithCoder(lap);
        laps.append(lap);
    }
    KeyedArchiver root;
    root.encodeArchives(laps, QStringLiteral("laps"));
    const auto unarchiver = KeyedUnarchiver::unarchiverForReadingFromData(root.encodedData());
    ASSERT_TRUE(unarchiver);
    const QList<KeyedUnarchiver> read = unarchiver->decodeArchives(QStringLiteral("laps"));
    ASSERT_EQ(read.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].className(), QStringLiteral("Lap"));
        EXPECT_EQ(Lap(read[i]).seconds, i * 10.0);
    }
    // The short way for a single object: one call encodes it as the root, the other decodes it and
    // hands the result to Lap's unarchiver constructor.
    const std::optional<Lap> single =
        KeyedUnarchiver::unarchivedObjectFromData<Lap>(KeyedArchiver::archivedDataWithRootObject(Lap(5, u"x"_s)));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->seconds, 5.0);
}

TEST(KeyedArchive, MissingKeysAndOtherTypesReadAsEmptyValues)
{
    KeyedArchiver archiver;
    archiver.encodeString(QStringLiteral("12"), QStringLiteral("text"));
    archiver.encodeInteger(7, QStringLiteral("integer"));
    archiver.encodeDouble(7.5, QStringLiteral("double"));
    // Reads the map as it stands, without going through bytes, so only the lookup rules are under
    // test.
    const KeyedUnarchiver unarchiver(archiver.map());
    EXPECT_FALSE(unarchiver.containsValueForKey(QStringLiteral("missing")));
    EXPECT_TRUE(unarchiver.containsValueForKey(QStringLiteral("text")));
    EXPECT_EQ(unarchiver.decodeDouble(QStringLiteral("missing")), 0.0);
    // Text is not parsed as a number: "12" reads as 0.0, just like a missing key.
    EXPECT_EQ(unarchiver.decodeDouble(QStringLiteral("text")), 0.0);
    // Numbers convert one way only. The integer 7 reads as the double 7.0, but the double 7.5
    // reads as the integer 0 and is not cut to 7.
    EXPECT_EQ(unarchiver.decodeDouble(QStringLiteral("integer")), 7.0);
    EXPECT_EQ(unarchiver.decodeInteger(QStringLiteral("double")), 0);
    EXPECT_FALSE(unarchiver.decodeBool(QStringLiteral("text")));
    // Strings, data and archives answer an empty optional here, so a caller can tell a wrong type
    // from a stored empty value, which the numeric readers above do not allow.
    EXPECT_FALSE(unarchiver.decodeString(QStringLiteral("integer")));
    EXPECT_FALSE(unarchiver.decodeData(QStringLiteral("text")));
    EXPECT_FALSE(unarchiver.decodeArchive(QStringLiteral("text")));
    EXPECT_TRUE(unarchiver.decodeArchives(QStringLiteral("text")).isEmpty());
    EXPECT_EQ(unarchiver.className(), QString());
}

TEST(KeyedArchive, BytesThatAreNoArchiveGiveNothing)
{
    const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(Lap(1, u"a"_s));
    QCborMap otherArchiver;
    otherArchiver.insert(u"$archiver"_s, u"Someone"_s);
    otherArchiver.insert(u"$version"_s, 1);
    otherArchiver.insert(u"$top"_s, QCborMap());
    // Builds a tagged map whose version can be any CBOR value. The cases pass doubles, among them
    // NaN and 1e300, which fit no integer type, and 1.0, which is refused although it is a whole
    // number.
    const auto versioned = [](const QCborValue& version) {
        QCborMap map;
        map.insert(u"$archiver"_s, u"Tarnwick"_s);
        map.insert(u"$version"_s, version);
        map.insert(u"$top"_s, QCborMap());
        return QCborValue(QCborKnownTags::Signature, map).toCbor();
    };
    // From the outside in: no bytes, no CBOR, CBOR of the wrong shape, a foreign archiver name, a
    // cut and an overlong archive. The thousand 0x9f bytes each open an array of unknown length,
    // giving deep nesting that is never closed.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not cbor at all"),
        QCborValue(QCborMap()).toCbor(),
        QCborValue(42).toCbor(),
        QCborValue(QCborKnownTags::Signature, otherArchiver).toCbor(),
        archive.left(archive.size() / 2),
        archive + QByteArray("trailing"),
        QByteArray(1000, '\x9f'),
        versioned(std::numeric_limits<double>::quiet_NaN()),
        versioned(1e300),
        versioned(1.0),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(KeyedUnarchiver::unarchiverForReadingFromData(bytes)) << bytes.toHex().left(40).toStdString();

    // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
    QRandomGenerator random(20240101);
    for (int round = 0; round < 500; ++round) {
        QByteArray damaged = archive;
        damaged[random.bounded(damaged.size())] = static_cast<char>(random.bounded(256));
        // One changed byte may still leave a readable archive, so neither outcome is expected.
        // Building the Lap makes sure that whatever was accepted can also be decoded without
        // crashing.
        if (const auto read = KeyedUnarchiver::unarchiverForReadingFromData(damaged))
            Lap{*read};
    }
}
