/*
 * Writes values with PropertyListWriter, mostly in both formats, and reads the bytes back with
 * PropertyListReader to see what survives. roundTrip joins the two steps, so a difference can come
 * from either side. Refusals cover unsupported types, dates out of range, U+0000, too much depth
 * and too many nodes, with the limits probed from both sides. The file tests work in a temporary
 * directory and also look at its entries, since neither a finished nor a failed write may leave a
 * stray file behind.
 */
#include "PropertyListReader.h"
#include "PropertyListWriter.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QPoint>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Format = PropertyListWriter::Format;

QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

const char* formatName(Format format)
{
    return format == Format::Xml ? "XML" : "binary";
}

// Comes back empty both when the writer refuses the value and when the reader refuses the bytes.
// To tell the two apart, call the writer directly.
std::optional<QVariant> roundTrip(const QVariant& value, Format format)
{
    const std::optional<QByteArray> bytes = PropertyListWriter::data(value, format);
    if (!bytes)
        return std::nullopt;
    return PropertyListReader::readData(*bytes);
}

// The innermost list is empty and counts as depth 1, so the loop adds depth - 1 lists around it: a
// depth of 3 gives [[[]]].
QVariant nestedLists(int depth)
{
    QVariant value = QVariantList();
    for (int level = 1; level < depth; ++level)
        value = QVariantList{value};
    return value;
}

class PropertyListWriterTest : public testing::Test {
protected:
    // If the directory could not be created, the fatal failure keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    QStringList entries() const
    {
        // Hidden entries are included so that a temporary file with a leading dot would show up
        // too.
        return QDir(directory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir directory;
};

}

TEST_F(PropertyListWriterTest, RoundTripsEveryTypeInBothFormats)
{
    // The two values differ where the formats have fewer types than Qt: int and small unsigned
    // numbers come back as qlonglong, float as double, string lists as QVariantList and hashes as
    // QVariantMap. From 2^63 on an integer no longer fits qlonglong and comes back as qulonglong.
    struct Case {
        const char* name;
        QVariant written;
        QVariant read;
    };
    // The data needs its explicit length of 10, three bytes and seven characters, because its
    // first byte is zero. The float 1.5 is exact in binary and so equals the double 1.5; 0.1f
    // would not equal 0.1.
    const Case cases[] = {
        {"text", QStringLiteral("Gerät ✓ 😀 <&>\"' \t\n"), QStringLiteral("Gerät ✓ 😀 <&>\"' \t\n")},
        {"empty text", QString(), QString()},
        {"data", QByteArray("\x00\xff\x10 binary", 10), QByteArray("\x00\xff\x10 binary", 10)},
        {"empty data", QByteArray(), QByteArray()},
        {"true", true, true},
        {"false", false, false},
        {"int", 42, qlonglong(42)},
        {"negative", -1, qlonglong(-1)},
        {"int64 minimum", std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::min()},
        {"int64 maximum", std::numeric_limits<qlonglong>::max(), std::numeric_limits<qlonglong>::max()},
        {"small unsigned", 7u, qlonglong(7)},
        {"unsigned above int64", qulonglong(0x8000000000000000), qulonglong(0x8000000000000000)},
        {"uint64 maximum", std::numeric_limits<qulonglong>::max(), std::numeric_limits<qulonglong>::max()},
        {"real", 0.1, 0.1},
        {"negative real", -1234.5e-300, -1234.5e-300},
        {"float", 1.5f, 1.5},
        {"infinity", std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
        {"date", utc("2023-04-05T06:07:08Z"), utc("2023-04-05T06:07:08Z")},
        {"date before 2001", utc("1970-01-01T00:00:00Z"), utc("1970-01-01T00:00:00Z")},
        {"empty array", QVariantList(), QVariantList()},
        {"empty dictionary", QVariantMap(), QVariantMap()},
        {"string list", QStringList{QStringLiteral("a"), QStringLiteral("b")},
         QVariantList{QStringLiteral("a"), QStringLiteral("b")}},
        {"hash", QVariantHash{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}},
         QVariantMap{{QStringLiteral("a"), qlonglong(1)}, {QStringLiteral("b"), qlonglong(2)}}},
        {"nested", QVariantMap{{QStringLiteral("list"), QVariantList{QVariantMap{{QString(), true}}, 1.25}}},
         QVariantMap{{QStringLiteral("list"), QVariantList{QVariantMap{{QString(), true}}, 1.25}}}},
    };
    for (Format format : {Format::Xml, Format::Binary}) {
        for (const Case& c : cases) {
            const std::optional<QVariant> read = roundTrip(c.written, format);
            ASSERT_TRUE(read) << c.name << " " << formatName(format);
            // QVariant treats the int 42 and the qlonglong 42 as equal, so the type needs a check
            // of its own.
            EXPECT_EQ(read->metaType(), c.read.metaType()) << c.name << " " << formatName(format);
            EXPECT_EQ(*read, c.read) << c.name << " " << formatName(format);
        }
    }
}

// Dates before 2001 are negative seconds in the binary format: 2000-12-31T23:59:58.001Z is -1.999.
// Code that splits such a number into whole seconds and a fraction has to mind the sign.
TEST_F(PropertyListWriterTest, KeepsMillisecondsInBinaryAndWholeSecondsInXml)
{
    // Every part of a date's fraction survives the binary format, also for dates before 2001.
    for (const char* text : {"2023-04-05T06:07:08.250Z", "2000-12-31T23:59:59.500Z", "2000-12-31T23:59:58.001Z",
                             "1950-06-15T12:00:00.999Z"}) {
        const std::optional<QVariant> read = roundTrip(utc(text), Format::Binary);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->toDateTime(), utc(text)) << text;
    }
    // XML dates carry whole seconds.
    const std::optional<QVariant> read = roundTrip(utc("2023-04-05T06:07:08.750Z"), Format::Xml);
    ASSERT_TRUE(read);
    // The fraction is cut off, not rounded: 8.750 seconds become 8, not 9.
    EXPECT_EQ(read->toDateTime(), utc("2023-04-05T06:07:08Z"));
}

TEST_F(PropertyListWriterTest, NotANumberSurvivesBothFormats)
{
    for (Format format : {Format::Xml, Format::Binary}) {
        const std::optional<QVariant> read = roundTrip(std::nan(""), format);
        ASSERT_TRUE(read) << formatName(format);
        // NaN is unequal to itself, so a comparison with the expected value, as in the round trip
        // table, could not succeed.
        EXPECT_TRUE(std::isnan(read->toDouble())) << formatName(format);
    }
}

TEST_F(PropertyListWriterTest, WritesTheFormatsAsTheirHeadersSay)
{
    const std::optional<QByteArray> xml = PropertyListWriter::data(QVariantMap{{QStringLiteral("a"), 1}}, Format::Xml);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml->contains("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""));
    EXPECT_TRUE(xml->contains("<key>a</key>"));
    const std::optional<QByteArray> binary = PropertyListWriter::data(QVariantList{1}, Format::Binary);
    ASSERT_TRUE(binary);
    // The header's last two digits are its version; PropertyListBinaryGuard answers NotBinary for
    // bplist01.
    EXPECT_TRUE(binary->startsWith("bplist00"));
}

TEST_F(PropertyListWriterTest, RefusesWhatAPropertyListCannotCarry)
{
    QVariantMap keyWithNul;
    // The zero stands in the middle of the key, so code that treats the key as a C string would
    // see a plain "a".
    keyWithNul.insert(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), 1);
    // Each round puts the previous list twice into a new one, so 25 rounds expand to 2^25 numbers
    // in 2^26 - 1 lists. Qt's implicit sharing keeps this small in memory. The nesting is just 26
    // deep, so the refusal has to come from the node count.
    QVariant tooManyNodes = QVariantList{1};
    for (int level = 0; level < 25; ++level)
        tooManyNodes = QVariantList{tooManyNodes, tooManyNodes};
    struct Case {
        const char* name;
        QVariant value;
    };
    // The unsupported values inside a list and a dictionary require the check to go below the top
    // level, and a single bad element refuses the whole document. The depth limit used here is the
    // reader's.
    const Case cases[] = {
        {"invalid", QVariant()},
        {"point", QPoint(1, 2)},
        {"URL", QUrl(QStringLiteral("https://example.org/"))},
        {"date without time", QDate(2020, 1, 1)},
        {"character", QChar(u'x')},
        {"invalid date", QDateTime()},
        {"date beyond 2069", utc("2070-01-01T00:00:00Z")},
        {"date before 1933", utc("1900-01-01T00:00:00Z")},
        {"text with U+0000", QString(QStringLiteral("a") + QChar(u'\0'))},
        {"key with U+0000", keyWithNul},
        {"unsupported value in a list", QVariantList{1, QPoint()}},
        {"unsupported value in a dictionary", QVariantMap{{QStringLiteral("k"), QUrl()}}},
        {"nesting one beyond the limit", nestedLists(PropertyListReader::kMaximumDepth + 1)},
        {"a shared list expanding to 2^26 nodes", tooManyNodes},
    };
    for (Format format : {Format::Xml, Format::Binary}) {
        for (const Case& c : cases)
            EXPECT_FALSE(PropertyListWriter::data(c.value, format)) << c.name << " " << formatName(format);
    }
}

TEST_F(PropertyListWriterTest, WritesUpToItsNodeLimit)
{
    // The array itself is one of the nodes.
    const QVariantList atLimit(PropertyListWriter::kMaximumNodeCount - 1, QVariant(1));
    // These elements and the list around them make one node more than the limit.
    const QVariantList beyond(PropertyListWriter::kMaximumNodeCount, QVariant(1));
    // A dictionary of n entries has 2n + 1 nodes: itself, n keys and n values. With a limit of 10,
    // five entries would make 11 and be refused, while four make 9 and fit.
    QVariantMap wideDictionary;
    for (qint64 entry = 0; entry < PropertyListWriter::kMaximumNodeCount / 2; ++entry)
        wideDictionary.insert(QString::number(entry), true);
    for (Format format : {Format::Xml, Format::Binary}) {
        EXPECT_TRUE(PropertyListWriter::data(atLimit, format)) << formatName(format);
        EXPECT_FALSE(PropertyListWriter::data(beyond, format)) << formatName(format);
        // Keys count too: one entry less than half the limit fits.
        EXPECT_FALSE(PropertyListWriter::data(wideDictionary, format)) << formatName(format);
        wideDictionary.remove(QStringLiteral("0"));
        EXPECT_TRUE(PropertyListWriter::data(wideDictionary, format)) << formatName(format);
        // Puts the entry back, so that the next format starts again with the dictionary that is
        // too large.
        wideDictionary.insert(QStringLiteral("0"), true);
    }
}

// The deepest document the writer accepts must also be readable, so a change to the depth limit on
// one side has to be matched on the other.
TEST_F(PropertyListWriterTest, WritesNestingUpToTheReadersLimit)
{
    for (Format format : {Format::Xml, Format::Binary}) {
        const std::optional<QVariant> read = roundTrip(nestedLists(PropertyListReader::kMaximumDepth), format);
        ASSERT_TRUE(read) << formatName(format);
        EXPECT_EQ(*read, nestedLists(PropertyListReader::kMaximumDepth)) << formatName(format);
    }
}

TEST_F(PropertyListWriterTest, WritesFilesThatReadBack)
{
    const QVariantMap document{{QStringLiteral("UDID"), QStringLiteral("7A5F")},
                               {QStringLiteral("apps"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}};
    for (Format format : {Format::Xml, Format::Binary}) {
        // Both rounds use the same path, so the binary file replaces the XML one.
        const QString path = directory.filePath(QStringLiteral("document.plist"));
        ASSERT_TRUE(PropertyListWriter::writeFile(document, path, format)) << formatName(format);
        EXPECT_EQ(PropertyListReader::readDictionaryFile(path), document) << formatName(format);
        // The file must hold exactly the bytes that data returns, which also requires that
        // encoding the same document twice gives the same bytes.
        EXPECT_EQ(TestSupport::readFile(path), PropertyListWriter::data(document, format).value());
    }
    // A temporary file left behind by either write would show up as a second entry.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("document.plist")});
}

TEST_F(PropertyListWriterTest, FailedWritesLeaveTheOldFileIntact)
{
    const QString path = directory.filePath(QStringLiteral("settings.plist"));
    const QVariantMap old{{QStringLiteral("kept"), true}};
    ASSERT_TRUE(PropertyListWriter::writeFile(old, path, Format::Xml));
    const QByteArray before = TestSupport::readFile(path);

    // Emptying the target before the value is converted would lose the old document at this point.
    EXPECT_FALSE(PropertyListWriter::writeFile(QVariantMap{{QStringLiteral("bad"), QPoint()}}, path, Format::Xml));
    EXPECT_EQ(TestSupport::readFile(path), before);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.plist")});

    // A shorter document replaces the whole file.
    ASSERT_TRUE(PropertyListWriter::writeFile(QVariantList(), path, Format::Binary));
    // The file held a dictionary before, so an empty list can come only from the new write.
    EXPECT_EQ(PropertyListReader::readFile(path), QVariant(QVariantList()));
}

// The missing parent directory is not created on the way, an existing directory is no target, and
// an empty path names no file. The last check requires that none of the attempts leaves an entry
// behind.
TEST_F(PropertyListWriterTest, FailsWhereNoFileCanBeWritten)
{
    EXPECT_FALSE(PropertyListWriter::writeFile(QVariantList(), directory.filePath(QStringLiteral("missing/a.plist")),
                                               Format::Xml));
    EXPECT_FALSE(PropertyListWriter::writeFile(QVariantList(), directory.path(), Format::Xml));
    EXPECT_FALSE(PropertyListWriter::writeFile(QVariantList(), QString(), Format::Xml));
    EXPECT_TRUE(entries().isEmpty());
}
