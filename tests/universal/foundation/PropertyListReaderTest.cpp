/*
 * Reads property lists through PropertyListReader, from memory and from files, and checks the
 * values as well as the input that must come back as an empty optional. XML input is mostly a body
 * wrapped by xmlPlist; binary input comes from the PropertyListTestData builders or from
 * PropertyListWriter, which also supplies the documents that are cut at successive lengths. Where
 * the mapping to Qt types matters, the type is compared in addition to the value. Truncated,
 * oversized and hostile input must end in absence rather than in a crash or a hang. The tests run
 * on a fixture whose temporary directory holds the files they write.
 */
#include "PropertyListReader.h"
#include "PropertyListTestData.h"
#include "PropertyListWriter.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>

using namespace PropertyListTestData;

namespace {

// The result is in UTC whatever offset the text names, and the fraction of a second may be present
// or not. Text that does not parse gives an invalid QDateTime instead of an error.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

// The body goes in as it is, without escaping or a check, so callers can pass broken markup,
// unknown elements or bytes that are not UTF-8.
QByteArray xmlPlist(const QByteArray& body)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n")
        + body + QByteArray("\n</plist>\n");
}

// A document with every value type, to cut or corrupt.
QByteArray richBinaryPlist()
{
    // The blob needs its explicit length: it starts with a zero byte, where a C string would end.
    // The nested key and value lie outside ASCII and so bring in the binary format's other text
    // encoding.
    const QVariantMap document{
        {QStringLiteral("name"), QStringLiteral("iPhone 8")},
        {QStringLiteral("numbers"), QVariantList{1, -2, 3.5}},
        {QStringLiteral("flags"), QVariantList{true, false}},
        {QStringLiteral("blob"), QByteArray("\x00\x01\x02", 3)},
        {QStringLiteral("when"), utc("2023-04-05T06:07:08.250Z")},
        {QStringLiteral("nested"), QVariantMap{{QStringLiteral("Gerät"), QStringLiteral("✓")}}},
    };
    // The optional is dereferenced unchecked, so the document may hold nothing but values the
    // writer accepts.
    return *PropertyListWriter::data(document, PropertyListWriter::Format::Binary);
}

// googletest builds a new fixture for each test, so a test starts with an empty directory of its
// own, which QTemporaryDir removes when the fixture is destroyed.
class PropertyListReaderTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is written when the
    // directory could not be created.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    // Returns the path, so that a call can stand directly as the argument of a read.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = directory.filePath(name);
        TestSupport::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir directory;
};

}

TEST_F(PropertyListReaderTest, ReadsTheSimulatorsDeviceDescription)
{
    const QByteArray description = xmlPlist(R"(<dict>
	<key>UDID</key>
	<string>7A5F3C2E-1B9D-4E6A-8C0F-2D4B6E8A1C3F</string>
	<key>deviceType</key>
	<string>com.apple.CoreSimulator.SimDeviceType.iPhone-8</string>
	<key>isDeleted</key>
	<false/>
	<key>lastBootedAt</key>
	<date>2023-04-05T06:07:08Z</date>
	<key>name</key>
	<string>iPhone 8</string>
	<key>runtime</key>
	<string>com.apple.CoreSimulator.SimRuntime.iOS-16-4</string>
	<key>state</key>
	<integer>1</integer>
</dict>)");
    const std::optional<QVariantMap> device =
        PropertyListReader::readDictionaryFile(write(QStringLiteral("device.plist"), description));
    // A missing key gives an invalid QVariant below, which equals none of the expected values, so
    // a lost entry fails on its own line.
    ASSERT_TRUE(device);
    EXPECT_EQ(device->value(QStringLiteral("UDID")), QStringLiteral("7A5F3C2E-1B9D-4E6A-8C0F-2D4B6E8A1C3F"));
    EXPECT_EQ(device->value(QStringLiteral("name")), QStringLiteral("iPhone 8"));
    EXPECT_EQ(device->value(QStringLiteral("runtime")), QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-16-4"));
    EXPECT_EQ(device->value(QStringLiteral("isDeleted")), false);
    EXPECT_EQ(device->value(QStringLiteral("state")), qlonglong(1));
    EXPECT_EQ(device->value(QStringLiteral("lastBootedAt")).toDateTime(), utc("2023-04-05T06:07:08Z"));
}

// The two large integers mark the switch of types: 2^63 - 1 still fits qlonglong, while 2^64 - 1
// does not and has to arrive as qulonglong. The base64 text AAEC/w== stands for the bytes 00 01 02
// FF.
TEST_F(PropertyListReaderTest, MapsEveryXmlValueToItsQtType)
{
    const QByteArray xml = xmlPlist(R"(<dict>
    <key>text</key><string>a &amp; b &lt;c&gt; &#x263A; ünïcödé</string>
    <key>empty</key><string></string>
    <key>negative</key><integer>-42</integer>
    <key>largest signed</key><integer>9223372036854775807</integer>
    <key>unsigned</key><integer>18446744073709551615</integer>
    <key>real</key><real>0.1</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>bytes</key><data>AAEC/w==</data>
    <key>date</key><date>2020-01-02T03:04:05Z</date>
    <key>before 2001</key><date>1999-12-31T23:59:59Z</date>
    <key>list</key><array><string>x</string><dict/></array>
</dict>)");
    const std::optional<QVariantMap> map = PropertyListReader::readDictionaryData(xml);
    ASSERT_TRUE(map);
    struct Case {
        const char* key;
        QVariant expected;
    };
    const Case cases[] = {
        {"text", QStringLiteral("a & b <c> ☺ ünïcödé")},
        {"empty", QString()},
        {"negative", qlonglong(-42)},
        {"largest signed", std::numeric_limits<qlonglong>::max()},
        {"unsigned", std::numeric_limits<qulonglong>::max()},
        {"real", 0.1},
        {"yes", true},
        {"no", false},
        {"bytes", QByteArray("\x00\x01\x02\xff", 4)},
        {"date", utc("2020-01-02T03:04:05Z")},
        {"before 2001", utc("1999-12-31T23:59:59Z")},
        {"list", QVariantList{QStringLiteral("x"), QVariantMap()}},
    };
    // Equal sizes, together with the lookup of each expected key below, rule out extra entries in
    // the map.
    EXPECT_EQ(map->size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        const QVariant value = map->value(QString::fromUtf8(c.key));
        // QVariant compares numbers of different types by value, so a qulonglong 7 would equal a
        // qlonglong 7. The separate look at metaType pins the exact type.
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
}

TEST_F(PropertyListReaderTest, MapsHandMadeBinaryObjectsToTheirQtTypes)
{
    // Object 0 refers to the seven others in order, so position i of the result belongs to object
    // i + 1. uidObject(258, 2) stores the value as 01 02 and it comes back as a plain unsigned
    // number. The 16-byte integer has a zero high half and 2^63 in the low half, so it fits
    // qulonglong but not qlonglong. Dates count seconds from 2001-01-01 UTC, which puts -2 at
    // 23:59:58 on the day before.
    const QList<QByteArray> objects{
        arrayObject({1, 2, 3, 4, 5, 6, 7}),
        utf16Object(QStringLiteral("Grüße 😀")),
        uidObject(258, 2),
        char(0x14) + bigEndian(0, 8) + bigEndian(0x8000000000000000, 8),
        char(0x22) + bigEndian(0x3FC00000, 4), // 1.5 as a 4-byte float
        char(0x33) + bigEndian(0xC000000000000000, 8), // -2.0 seconds
        integerObject(-1),
        asciiObject("plain"),
    };
    const std::optional<QVariant> value = PropertyListReader::readData(binaryPlist(objects));
    ASSERT_TRUE(value);
    const QVariantList expected{
        QStringLiteral("Grüße 😀"),
        qulonglong(258),
        qulonglong(0x8000000000000000),
        1.5,
        utc("2000-12-31T23:59:58Z"),
        qlonglong(-1),
        QStringLiteral("plain"),
    };
    // The sizes must agree first, because the loop indexes the list that was read by the size of
    // the expected one.
    ASSERT_EQ(value->toList().size(), expected.size());
    for (qsizetype index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(value->toList()[index].metaType(), expected[index].metaType()) << index;
        EXPECT_EQ(value->toList()[index], expected[index]) << index;
    }
}

// The read itself succeeds and yields a value of type QDateTime, but an invalid one, so a caller
// has to look at isValid and not just at the optional. The last moment carried is 2^31 - 1 seconds
// after 2001-01-01T00:00:00Z, which is 2069-01-19T03:14:07Z.
TEST_F(PropertyListReaderTest, DatesBeyondWhatLibplistCarriesAreInvalid)
{
    const std::optional<QVariant> distantFuture =
        PropertyListReader::readData(xmlPlist("<date>4001-01-01T00:00:00Z</date>"));
    ASSERT_TRUE(distantFuture);
    EXPECT_EQ(distantFuture->metaType(), QMetaType::fromType<QDateTime>());
    EXPECT_FALSE(distantFuture->toDateTime().isValid());
    const std::optional<QVariant> lastCarried =
        PropertyListReader::readData(xmlPlist("<date>2069-01-19T03:14:07Z</date>"));
    ASSERT_TRUE(lastCarried);
    EXPECT_EQ(lastCarried->toDateTime(), utc("2069-01-19T03:14:07Z"));
}

TEST_F(PropertyListReaderTest, WhatLibplistMakesOfOddInput)
{
    // An absent expected value means that the read must fail; a present one is compared by value.
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QVariant> expected;
    };
    // The binary of another version has 48 bytes, enough for a header and a trailer, so its length
    // does not explain the refusal. In the case with trailing garbage the extra bytes come after
    // </plist>, well past the end of the value.
    const Case cases[] = {
        {"empty", QByteArray(), std::nullopt},
        {"plain text", QByteArray("just some words\n"), std::nullopt},
        {"JSON", QByteArray("{\"a\": 1}"), std::nullopt},
        {"binary header only", QByteArray("bplist00"), std::nullopt},
        {"binary of another version", QByteArray("bplist15") + QByteArray(40, '\0'), std::nullopt},
        {"empty plist element", xmlPlist(""), std::nullopt},
        {"unclosed array", xmlPlist("<array><string>x</string>"), std::nullopt},
        {"mismatched closing tag", xmlPlist("<array></dict>"), std::nullopt},
        {"unknown element", xmlPlist("<array><foo/></array>"), std::nullopt},
        {"dictionary value without key", xmlPlist("<dict><true/></dict>"), std::nullopt},
        {"undefined entity", xmlPlist("<string>a &bogus; b</string>"), std::nullopt},
        {"byte order mark", QByteArray("\xEF\xBB\xBF") + xmlPlist("<true/>"), std::nullopt},
        // libplist stops at the end of the top-level value and ignores what follows.
        {"trailing garbage", xmlPlist("<string>kept</string>") + QByteArray("<<< garbage \x01\x02"),
         QStringLiteral("kept")},
        // Bytes that are not UTF-8 become replacement characters.
        {"Latin-1 bytes in a string", xmlPlist("<string>caf\xE9 \xFF</string>"), QStringLiteral("caf\uFFFD \uFFFD")},
        {"no XML declaration", QByteArray("<plist><integer>7</integer></plist>"), QVariant(qlonglong(7))},
        {"comment and CDATA", xmlPlist("<!-- note --><string>a<!-- x --><![CDATA[<b>]]></string>"),
         QStringLiteral("a<b>")},
        // A dictionary's later duplicate key wins.
        {"duplicate key", xmlPlist("<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>"),
         QVariantMap{{QStringLiteral("k"), qlonglong(2)}}},
    };
    for (const Case& c : cases) {
        const std::optional<QVariant> value = PropertyListReader::readData(c.data);
        // A mismatch ends the test at this case, so below both optionals are either filled or
        // empty.
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.name;
        if (value) {
            EXPECT_EQ(*value, *c.expected) << c.name;
        }
    }
}

// The trailer is the last 32 bytes of a file, so after a cut other bytes stand in its place and
// would be taken for sizes, counts and offsets. None of these accidental trailers may lead to a
// value.
TEST_F(PropertyListReaderTest, TruncatedBinaryIsAbsentAtEveryCutPoint)
{
    const QByteArray plist = richBinaryPlist();
    // The uncut file must be readable, otherwise the loop would pass without showing anything
    // about the cuts.
    ASSERT_TRUE(PropertyListReader::readData(plist));
    for (qsizetype length = 0; length < plist.size(); ++length)
        EXPECT_FALSE(PropertyListReader::readData(plist.left(length))) << length;
}

TEST_F(PropertyListReaderTest, TruncatedXmlIsAbsentUntilItsValueIsComplete)
{
    // The XML text comes from reading the binary document and writing it again, so both truncation
    // tests cut documents with the same kinds of values.
    const QByteArray plist = *PropertyListWriter::data(PropertyListReader::readData(richBinaryPlist()).value(),
                                                       PropertyListWriter::Format::Xml);
    const QByteArray rootEnd("</dict>");
    // The nested dictionary closes before the root does, so the last </dict> is the root's.
    // lastIndexOf gives the tag's first character; adding its length makes valueEnd the number of
    // bytes up to and including the tag.
    const qsizetype valueEnd = plist.lastIndexOf(rootEnd) + rootEnd.size();
    // The longest cut here, valueEnd - 1, lacks just the final > of the root's closing tag and
    // must still fail.
    for (qsizetype length = 0; length < valueEnd; ++length)
        EXPECT_FALSE(PropertyListReader::readData(plist.left(length))) << length;
    // </plist> is missing here, and the read has to succeed all the same, because it ends with the
    // top-level value.
    EXPECT_TRUE(PropertyListReader::readData(plist.left(valueEnd)));
}

TEST_F(PropertyListReaderTest, RefusesFilesLargerThanTheLimit)
{
    const QByteArray prefix("<plist><string>");
    const QByteArray suffix("</string></plist>");
    // The limit covers the whole file, markup included, so the filler is the limit less both ends.
    // With a limit of 100 bytes it would be 100 - 15 - 17 = 68 letters.
    const QByteArray atLimit =
        prefix + QByteArray(PropertyListReader::kMaximumFileSize - prefix.size() - suffix.size(), 'a') + suffix;
    ASSERT_EQ(atLimit.size(), PropertyListReader::kMaximumFileSize);
    // One letter more makes this document exactly one byte too long.
    const QByteArray overLimit = prefix + QByteArray(atLimit.size() - prefix.size() - suffix.size() + 1, 'a') + suffix;

    const std::optional<QVariant> read = PropertyListReader::readFile(write(QStringLiteral("limit.plist"), atLimit));
    ASSERT_TRUE(read);
    // The text has to come back at full length, so a read that stopped early would fail here.
    EXPECT_EQ(read->toString().size(), atLimit.size() - prefix.size() - suffix.size());
    EXPECT_FALSE(PropertyListReader::readFile(write(QStringLiteral("over.plist"), overLimit)));
    // The limit holds for data already in memory too, not for files alone.
    EXPECT_FALSE(PropertyListReader::readData(overLimit));
}

// What is not a regular file gives the same answer as a missing one. /dev/zero has no end, so
// reading it until the end would not return.
TEST_F(PropertyListReaderTest, MissingFilesDirectoriesAndDevicesAreAbsent)
{
    EXPECT_FALSE(PropertyListReader::readFile(directory.filePath(QStringLiteral("missing.plist"))));
    EXPECT_FALSE(PropertyListReader::readFile(QString()));
    EXPECT_FALSE(PropertyListReader::readFile(directory.path()));
    EXPECT_FALSE(PropertyListReader::readFile(QStringLiteral("/dev/zero")));
    // Opening a pipe without a writer would block.
    const QString pipe = directory.filePath(QStringLiteral("pipe.plist"));
    // mkfifo takes the path as bytes in the file system's encoding, hence encodeName. The result
    // is asserted because a pipe that was not created would be refused as missing and show nothing
    // about pipes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(PropertyListReader::readFile(pipe));
    EXPECT_FALSE(PropertyListReader::readDictionaryFile(directory.path()));
}

TEST_F(PropertyListReaderTest, DictionaryReadsRefuseOtherTopLevelValues)
{
    const QString array = write(QStringLiteral("array.plist"), xmlPlist("<array><dict/></array>"));
    // The array is readable as such, so the refusal on the next line comes from the type of the
    // top-level value alone.
    EXPECT_TRUE(PropertyListReader::readFile(array));
    EXPECT_FALSE(PropertyListReader::readDictionaryFile(array));
    EXPECT_FALSE(PropertyListReader::readDictionaryData(binaryPlist({asciiObject("text")})));
    const std::optional<QVariantMap> map = PropertyListReader::readDictionaryData(
        binaryPlist({dictionaryObject({1}, {2}), asciiObject("k"), booleanObject(true)}));
    ASSERT_TRUE(map);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*map, (QVariantMap{{QStringLiteral("k"), true}}));
}

TEST_F(PropertyListReaderTest, RefusesHostileGraphsAndNesting)
{
    struct Case {
        const char* name;
        QByteArray data;
    };
    // This file has two objects, so a top object of 2 is the first invalid number. It is 45 bytes
    // long, which puts a table start of 1,000 far beyond its end.
    const QByteArray good = binaryPlist({arrayObject({1}), booleanObject(true)});
    // In the self-closing case the deep dictionaries follow a value that is already complete.
    // Other text after the value is ignored, but this nesting must be refused, so a depth check
    // cannot stop at the end of the first value.
    const Case cases[] = {
        {"self-referencing array", binaryPlist({arrayObject({0})})},
        {"40 doubling levels", doublingBinaryArrays(40)},
        {"binary 100,000 deep", nestedBinaryArrays(100'000)},
        {"XML 100,000 deep", nestedXmlArrays(100'000)},
        {"XML 100,000 deep and unclosed", QByteArray("<plist>") + QByteArray("<array>").repeated(100'000)},
        {"XML deep under a self-closing top-level array",
         QByteArray("<plist><array/>") + QByteArray("<dict><key>k</key>").repeated(100'000)},
        {"binary one too deep", nestedBinaryArrays(PropertyListReader::kMaximumDepth + 1)},
        {"XML one too deep", nestedXmlArrays(PropertyListReader::kMaximumDepth + 1)},
        {"offset size 0", withTrailerField(good, TrailerField::OffsetSize, 0)},
        {"offset size 9", withTrailerField(good, TrailerField::OffsetSize, 9)},
        {"top object beyond count", withTrailerField(good, TrailerField::TopObject, 2)},
        {"offset table beyond end", withTrailerField(good, TrailerField::OffsetTableStart, 1'000)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(PropertyListReader::readData(c.data)) << c.name;
}

TEST_F(PropertyListReaderTest, ZeroCharactersInBinaryTexts)
{
    // libplist aborts the process on a dictionary key with U+0000; such files are refused before it sees them.
    EXPECT_FALSE(PropertyListReader::readData(binaryPlist(
        {dictionaryObject({1}, {2}), utf16Object(QStringLiteral("k") + QChar(u'\0')), booleanObject(true)})));
    // In values, UTF-16 texts keep the zero; libplist cuts ASCII texts short at the zero byte.
    const std::optional<QVariant> value = PropertyListReader::readData(
        binaryPlist({arrayObject({1, 2}), utf16Object(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")),
                     asciiObject(QByteArray("c\0d", 3))}));
    // The ASCII text is stored with a length of 3, for c, zero and d, yet a single character comes
    // back.
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, QVariant(QVariantList{QString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")),
                                            QStringLiteral("c")}));
}

// Exactly kMaximumDepth levels must pass in both formats; RefusesHostileGraphsAndNesting holds the
// other side with one level more.
TEST_F(PropertyListReaderTest, ReadsNestingUpToTheLimit)
{
    for (const QByteArray& data : {nestedXmlArrays(PropertyListReader::kMaximumDepth),
                                   nestedBinaryArrays(PropertyListReader::kMaximumDepth)}) {
        std::optional<QVariant> value = PropertyListReader::readData(data);
        ASSERT_TRUE(value);
        int depth = 0;
        // value(0) of the innermost, empty list gives an invalid QVariant, which is no list and
        // ends the loop. The empty list has been counted by then, so three nested lists give a
        // depth of 3, just as the builders count.
        for (QVariant level = *value; level.typeId() == QMetaType::QVariantList;
             level = level.toList().value(0))
            ++depth;
        EXPECT_EQ(depth, PropertyListReader::kMaximumDepth);
    }
}
