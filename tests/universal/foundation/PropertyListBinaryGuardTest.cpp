/*
 * Hands binary property lists to PropertyListBinaryGuard::check and compares the verdict with the
 * expected one. The bytes come from the PropertyListTestData builders, which lay out objects by
 * number; a finished file is then damaged in one trailer field or one table offset, or built from
 * an object that is wrong in itself. Further cases are well formed object by object, yet contain
 * themselves, nest too deep or grow too large once shared objects are expanded. Several limits are
 * probed from both sides, so a changed limit can move a case across its boundary.
 */
#include "PropertyListBinaryGuard.h"
#include "PropertyListReader.h"
#include "PropertyListTestData.h"
#include "PropertyListWriter.h"

#include <gtest/gtest.h>

using namespace PropertyListTestData;
using Verdict = PropertyListBinaryGuard::Verdict;

namespace {

// {"key": [true, "text"]}: object 0 the dictionary, 1 the key, 2 the array, 3 true, 4 the text.
QByteArray smallDictionary()
{
    // The objects take 3, 4, 3, 1 and 5 bytes from offset 8 on, so they start at 8, 11, 15, 18 and
    // 19 and the offset table follows at 24. One byte holds each offset, which makes the table 5
    // bytes long and the whole file 61. The trailer and offset cases below rely on this layout.
    return binaryPlist({dictionaryObject({1}, {2}), asciiObject("key"), arrayObject({3, 4}), booleanObject(true),
                        asciiObject("text")});
}

// Chains of `length` arrays: object 0 is a top array holding chain B (objects 1..length) and chain A
// (objects length+1..2*length), whose innermost array holds chain B once more.
QByteArray chainsSharingTheirEnd(int length)
{
    // References take 2 bytes because 2 * length passes 255 for the lengths used. Chain B comes
    // first in the top array, so a walk in order meets its objects at the shallow depth before it
    // meets them deeper.
    QList<QByteArray> objects{arrayObject({1, quint64(length + 1)}, 2)};
    for (int level = 1; level < length; ++level)
        objects.append(arrayObject({quint64(level + 1)}, 2));
    objects.append(arrayObject({}, 2));
    for (int level = 1; level < length; ++level)
        objects.append(arrayObject({quint64(length + level + 1)}, 2));
    // With length 3, chain A is 4, 5, 6 and object 6 points back to 1. The deepest path is then 0,
    // 4, 5, 6, 1, 2, 3: seven arrays, or 2 * length + 1.
    objects.append(arrayObject({1}, 2));
    return binaryPlist(objects, 2);
}

}

// U+0100 followed by "a" is stored as 01 00 00 61, so two zero bytes stand side by side across a
// unit boundary. A search for a zero pair that ignores the boundaries would refuse this valid key.
TEST(PropertyListBinaryGuard, AcceptsWellFormedFilesAndTheWritersOutput)
{
    EXPECT_EQ(PropertyListBinaryGuard::check(smallDictionary()), Verdict::Accepted);
    // Zero bytes inside UTF-16 units are no U+0000.
    EXPECT_EQ(PropertyListBinaryGuard::check(
                  binaryPlist({dictionaryObject({1}, {1}), utf16Object(QStringLiteral("\u0100a"))})),
              Verdict::Accepted);
    const QVariantMap document{{QStringLiteral("shared"), QVariantList{QStringLiteral("same"), QStringLiteral("same")}},
                               {QStringLiteral("number"), 42}};
    const std::optional<QByteArray> written = PropertyListWriter::data(document, PropertyListWriter::Format::Binary);
    // Stops here when the writer refuses the document, since the next line dereferences the
    // optional.
    ASSERT_TRUE(written);
    EXPECT_EQ(PropertyListBinaryGuard::check(*written), Verdict::Accepted);
}

TEST(PropertyListBinaryGuard, RefusesCorruptTrailerFields)
{
    const QByteArray good = smallDictionary();
    // The trailer takes 32 bytes and the table 5, which gives 61 - 37 = 24. The expression holds
    // only while smallDictionary has five objects and one-byte offsets.
    const quint64 tableStart = quint64(good.size()) - 32 - 5;
    struct Case {
        const char* name;
        QByteArray plist;
        Verdict expected;
    };
    // Six entries from 24 end at 30, inside the trailer that starts at 29, and so do five entries
    // from 25. Two cases aim at sums that wrap in 64 bits: 24 plus a count of 2^64 - 1 gives 23,
    // and a table start of 2^64 - 3 plus 5 gives 2. A bounds check that adds before it compares
    // would take both ends as in range.
    const Case cases[] = {
        {"not binary", QByteArray("<plist/>"), Verdict::NotBinary},
        {"other version", QByteArray("bplist01") + good.mid(8), Verdict::NotBinary},
        {"header only", QByteArray("bplist00"), Verdict::BadTrailer},
        {"offset size 0", withTrailerField(good, TrailerField::OffsetSize, 0), Verdict::BadTrailer},
        {"offset size 9", withTrailerField(good, TrailerField::OffsetSize, 9), Verdict::BadTrailer},
        {"reference size 0", withTrailerField(good, TrailerField::ReferenceSize, 0), Verdict::BadTrailer},
        {"reference size 9", withTrailerField(good, TrailerField::ReferenceSize, 9), Verdict::BadTrailer},
        {"no objects", withTrailerField(good, TrailerField::ObjectCount, 0), Verdict::BadTrailer},
        {"more objects than the table holds", withTrailerField(good, TrailerField::ObjectCount, 6),
         Verdict::BadTrailer},
        {"huge object count", withTrailerField(good, TrailerField::ObjectCount, ~quint64(0)), Verdict::BadTrailer},
        {"top object at the count", withTrailerField(good, TrailerField::TopObject, 5), Verdict::BadTrailer},
        {"top object far beyond", withTrailerField(good, TrailerField::TopObject, ~quint64(0)), Verdict::BadTrailer},
        {"table in the header", withTrailerField(good, TrailerField::OffsetTableStart, 4), Verdict::BadTrailer},
        {"table beyond the end", withTrailerField(good, TrailerField::OffsetTableStart, quint64(good.size()) + 100),
         Verdict::BadTrailer},
        {"table running into the trailer", withTrailerField(good, TrailerField::OffsetTableStart, tableStart + 1),
         Verdict::BadTrailer},
        {"table offset overflowing", withTrailerField(good, TrailerField::OffsetTableStart, ~quint64(0) - 2),
         Verdict::BadTrailer},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertyListBinaryGuard::check(c.plist), c.expected) << c.name;
}

TEST(PropertyListBinaryGuard, RefusesOffsetsOutsideTheObjectArea)
{
    const QByteArray good = smallDictionary();
    const quint64 tableStart = quint64(good.size()) - 32 - 5;
    // Offset 2 lies in the 8-byte header, tableStart is the first byte after the objects, and 0xFF
    // lies beyond the 61-byte file. Valid offsets run from 8 up to, but not including, tableStart.
    EXPECT_EQ(PropertyListBinaryGuard::check(withOffset(good, 3, 2)), Verdict::BadOffsetTable);
    EXPECT_EQ(PropertyListBinaryGuard::check(withOffset(good, 4, tableStart)), Verdict::BadOffsetTable);
    EXPECT_EQ(PropertyListBinaryGuard::check(withOffset(good, 0, 0xFF)), Verdict::BadOffsetTable);
}

TEST(PropertyListBinaryGuard, RefusesObjectsThatDoNotFitOrMakeNoSense)
{
    struct Case {
        const char* name;
        QList<QByteArray> objects;
    };
    // Header, table and trailer are sound in these files, so the verdict has to come from the
    // objects. The low nibble n of a number marker stands for 2^n bytes: 0x15 asks for 32, and
    // 0x13 for 8 where 3 follow. The data length of 2^64 - 5 is another wrapping sum: its bytes
    // would start at 18, and 18 plus that length gives 13. Where a dictionary uses object 1 as key
    // and value, the value is valid and the key alone is wrong.
    const Case cases[] = {
        {"unknown marker", {QByteArray(1, char(0x70))}},
        {"null", {QByteArray(1, char(0x00))}},
        {"fill byte", {QByteArray(1, char(0x0F))}},
        {"set", {QByteArray(1, char(0xC0))}},
        {"integer of 32 bytes", {char(0x15) + QByteArray(32, '\0')}},
        {"integer cut short", {char(0x13) + QByteArray(3, '\0')}},
        {"16-byte integer beyond 64 bits", {char(0x14) + bigEndian(1, 8) + bigEndian(0, 8)}},
        {"real of 2 bytes", {char(0x21) + QByteArray(2, '\0')}},
        {"date of 4 bytes", {char(0x32) + QByteArray(4, '\0')}},
        {"UID of 3 bytes", {uidObject(1, 3)}},
        {"text longer than the object area", {char(0x5E) + QByteArray("short")}},
        {"text with a 16-byte length", {QByteArray("\x5F\x14") + QByteArray(16, '\0')}},
        {"length that is no integer", {char(0x5F) + asciiObject("x")}},
        {"UTF-16 text past the object area", {QByteArray("\x6F\x11") + bigEndian(0x8000, 2) + QByteArray("ab")}},
        {"data with a length near 2^64", {QByteArray("\x4F\x13") + bigEndian(~quint64(0) - 4, 8)}},
        {"array past the object area", {QByteArray("\xAF\x12") + bigEndian(0x10000000, 4)}},
        {"array reference out of range", {arrayObject({7})}},
        {"dictionary with a number for a key", {dictionaryObject({1}, {1}), integerObject(1)}},
        {"dictionary value out of range", {dictionaryObject({1}, {9}), asciiObject("k")}},
        {"UTF-16 key holding U+0000", {dictionaryObject({1}, {1}), utf16Object(QStringLiteral("a") + QChar(u'\0'))}},
        {"ASCII key holding a zero byte", {dictionaryObject({1}, {1}), asciiObject(QByteArray("a\0b", 3))}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertyListBinaryGuard::check(binaryPlist(c.objects)), Verdict::BadObject) << c.name;
}

// The ring closes on the object itself, over three arrays, or through a dictionary value. In the
// last case both dictionaries also share key 1, which is no cycle because the key does not lead
// back to them.
TEST(PropertyListBinaryGuard, RefusesContainersThatContainThemselves)
{
    EXPECT_EQ(PropertyListBinaryGuard::check(binaryPlist({arrayObject({0})})), Verdict::Cycle);
    EXPECT_EQ(PropertyListBinaryGuard::check(binaryPlist({arrayObject({1}), arrayObject({2}), arrayObject({0})})),
              Verdict::Cycle);
    EXPECT_EQ(PropertyListBinaryGuard::check(
                  binaryPlist({dictionaryObject({1}, {2}), asciiObject("k"), dictionaryObject({1}, {0})})),
              Verdict::Cycle);
}

// A depth noted at an object's first visit is not enough: for length 300, chain B is first met at
// depth 2 and again at depth 302.
TEST(PropertyListBinaryGuard, CountsNestingIncludingSharedObjectsReachedDeeper)
{
    EXPECT_EQ(PropertyListBinaryGuard::check(nestedBinaryArrays(PropertyListReader::kMaximumDepth)), Verdict::Accepted);
    EXPECT_EQ(PropertyListBinaryGuard::check(nestedBinaryArrays(PropertyListReader::kMaximumDepth + 1)),
              Verdict::TooDeep);
    // A walk that recursed once per level would need 100,000 stack frames here.
    EXPECT_EQ(PropertyListBinaryGuard::check(nestedBinaryArrays(100'000)), Verdict::TooDeep);
    // Chain B ends 301 deep below the top, but reached again through chain A it ends 601 deep.
    EXPECT_EQ(PropertyListBinaryGuard::check(chainsSharingTheirEnd(300)), Verdict::TooDeep);
    // The deepest path is 1 + 200 + 200 = 401 arrays, which the limit has to allow.
    EXPECT_EQ(PropertyListBinaryGuard::check(chainsSharingTheirEnd(200)), Verdict::Accepted);
}

// doublingBinaryArrays(18) passes with 2^19 - 1 arrays, so the 101 nodes of the data case are far
// from the node limit. Its refusal comes from the expanded bytes, 100 MiB, while 60 MiB still fit.
TEST(PropertyListBinaryGuard, CountsSharedObjectsOncePerReference)
{
    // 40 levels, each array holding the next twice: a few hundred bytes, 2^41 nodes when expanded.
    EXPECT_EQ(PropertyListBinaryGuard::check(doublingBinaryArrays(40)), Verdict::TooLarge);
    // 2^19 arrays in all stays within the node limit.
    EXPECT_EQ(PropertyListBinaryGuard::check(doublingBinaryArrays(18)), Verdict::Accepted);
    // One megabyte of data referenced a hundred times.
    QList<QByteArray> objects{arrayObject(QList<quint64>(100, 1)), dataObject(QByteArray(1024 * 1024, 'x'))};
    EXPECT_EQ(PropertyListBinaryGuard::check(binaryPlist(objects)), Verdict::TooLarge);
    // Parentheses make a list of sixty references to object 1; braces would make the two
    // references 60 and 1.
    objects[0] = arrayObject(QList<quint64>(60, 1));
    EXPECT_EQ(PropertyListBinaryGuard::check(binaryPlist(objects)), Verdict::Accepted);
}

TEST(PropertyListBinaryGuard, BoundsTheComparisonsLibplistMakesAlongThePath)
{
    // A chain of `depth` arrays over one array of 100,000 references to the same `true`.
    const auto chainOverWideArray = [](int depth) {
        // The chain arrays are objects 0 to depth - 2, the wide array is depth - 1 and the shared
        // boolean is depth. The order of the appends has to match these numbers.
        QList<QByteArray> objects;
        for (int level = 0; level < depth - 1; ++level)
            objects.append(arrayObject({quint64(level + 1)}, 3));
        objects.append(arrayObject(QList<quint64>(100'000, quint64(depth)), 3));
        objects.append(booleanObject(true));
        return binaryPlist(objects, 3);
    };
    // 100,000 elements below 200 arrays make about 20 million comparisons, below 400 about 40
    // million. The node count hardly changes, 100,200 against 100,400, and 401 levels pass in the
    // nesting test, so neither of those limits explains the refusal.
    EXPECT_EQ(PropertyListBinaryGuard::check(chainOverWideArray(200)), Verdict::Accepted);
    EXPECT_EQ(PropertyListBinaryGuard::check(chainOverWideArray(400)), Verdict::TooLarge);
}

TEST(PropertyListBinaryGuard, RefusesMoreObjectsThanTheNodeLimit)
{
    // The top object is a lone true, so expansion from it reaches a single node. The refusal has
    // to come from the number of objects in the file, whether they are reachable or not.
    QList<QByteArray> objects(PropertyListReader::kMaximumNodeCount + 1, booleanObject(true));
    EXPECT_EQ(PropertyListBinaryGuard::check(binaryPlist(objects)), Verdict::TooLarge);
}
