/*
 * Checks how MachOReader looks up a section by segment and section name, and which status it gives
 * when there is none to return. MachOTestImage builds small images in memory, and the tests then
 * change single header fields at computed offsets. Most images are handed over twice, as bytes and
 * as a file, because both ways must agree. The later tests use files only: samples from another
 * writer, entries that are not regular files, and sparse files of 4 TiB.
 */
#include "MachOReader.h"

#include "MachOTestImage.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using MachOTestImage::ByteOrder;
using MachOTestImage::Width;
using Status = MachOReader::Status;

const QByteArray kEntitlements = QByteArrayLiteral("<?xml version=\"1.0\"?><plist><dict/></plist>");

MachOReader::Section entitlementsIn(const QByteArray& file)
{
    return MachOReader::sectionInData(file, QByteArrayLiteral("__TEXT"), QByteArrayLiteral("__entitlements"));
}

// The same bytes written to a file and read from there, where only the parts the reader needs are read.
MachOReader::Section entitlementsInFile(const QByteArray& file)
{
    // The folder is deleted on return, so the section has to carry its bytes with it.
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("App"));
    TestSupport::writeFile(path, file);
    return MachOReader::sectionInFile(path, QByteArrayLiteral("__TEXT"), QByteArrayLiteral("__entitlements"));
}

// The wanted section comes second, so its header lies one section header after the first. In a
// 64-bit image that is 80 bytes, the + 80 in the offsets further down.
QByteArray withEntitlements(Width width, ByteOrder order)
{
    return MachOTestImage::thin(width, order,
                                {{QByteArrayLiteral("__text"), QByteArray(13, '\x90')},
                                 {QByteArrayLiteral("__entitlements"), kEntitlements}});
}

TEST(MachOReader, FindsTheSectionInEveryImageKind)
{
    // An image without the section, placed first in two of the universal files, so the search has
    // to go on to the second image.
    const QByteArray other = MachOTestImage::thin(Width::Bits64, ByteOrder::Little, {{QByteArrayLiteral("__text"), "x"}});
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"64-bit little-endian", withEntitlements(Width::Bits64, ByteOrder::Little)},
        {"64-bit big-endian", withEntitlements(Width::Bits64, ByteOrder::Big)},
        {"32-bit little-endian", withEntitlements(Width::Bits32, ByteOrder::Little)},
        {"32-bit big-endian", withEntitlements(Width::Bits32, ByteOrder::Big)},
        {"universal", MachOTestImage::universal(Width::Bits32, {withEntitlements(Width::Bits64, ByteOrder::Little)})},
        {"universal, second image", MachOTestImage::universal(Width::Bits32, {other, withEntitlements(Width::Bits32, ByteOrder::Big)})},
        {"64-bit universal", MachOTestImage::universal(Width::Bits64, {other, withEntitlements(Width::Bits64, ByteOrder::Little)})},
    };
    for (const auto& row : cases) {
        for (const MachOReader::Section& section : {entitlementsIn(row.file), entitlementsInFile(row.file)}) {
            EXPECT_EQ(section.status, Status::Found) << row.name;
            EXPECT_EQ(section.bytes, kEntitlements) << row.name;
        }
    }
}

TEST(MachOReader, WellFormedFilesWithoutTheSection)
{
    const QByteArray text = MachOTestImage::thin(Width::Bits64, ByteOrder::Little, {{QByteArrayLiteral("__text"), "x"}});
    // A section of that name in another segment is not it.
    QByteArray otherSegment = withEntitlements(Width::Bits64, ByteOrder::Little);
    // 32 bytes of file header, 72 of segment command, 80 of first section header and 16 of section
    // name add up to 200, where the second section's segment name starts. Searching from there
    // passes over earlier uses of the name, and a replacement of equal length leaves all offsets
    // valid.
    otherSegment.replace(otherSegment.indexOf("__TEXT", 32 + 72 + 80 + 16), 6, "__DATA");
    // An image with no sections at all, and a universal file in which no image has the section,
    // are still well formed.
    for (const QByteArray& file : {text, MachOTestImage::thin(Width::Bits32, ByteOrder::Big, {}),
                                   MachOTestImage::universal(Width::Bits32, {text, text}), otherSegment})
        EXPECT_EQ(entitlementsIn(file).status, Status::NoSection);
}

TEST(MachOReader, HostileHeadersAreMalformed)
{
    const QByteArray good = withEntitlements(Width::Bits64, ByteOrder::Little);
    // Changes one 32-bit field in a copy, so the rest of the image stays valid and the refusal is
    // due to that field.
    const auto patched = [&good](uint64_t offset, uint32_t value) {
        QByteArray bytes = good;
        MachOTestImage::put32(bytes, offset, value, ByteOrder::Little);
        return bytes;
    };
    const auto universalPatched = [](uint64_t offset, uint32_t value) {
        QByteArray bytes = MachOTestImage::universal(Width::Bits32, {withEntitlements(Width::Bits64, ByteOrder::Little)});
        // The universal header is big-endian even though the image inside is little-endian.
        MachOTestImage::put32(bytes, offset, value, ByteOrder::Big);
        return bytes;
    };
    // An image of a universal file must be a thin one; the reader does not go down a second level.
    QByteArray nested = MachOTestImage::universal(Width::Bits32, {MachOTestImage::universal(Width::Bits32, {good})});
    QByteArray zeroFill = good;
    // In a 64-bit section header the file offset is at byte 48 and the flags at 64, so + 64 - 48
    // moves from one to the other, and + 80 goes on to the second section. The value 1 marks a
    // zero-fill section, which has no bytes in the file.
    MachOTestImage::put32(zeroFill, MachOTestImage::firstSectionOffsetField(Width::Bits64) + 64 - 48 + 80, 1,
                          ByteOrder::Little);
    QByteArray hugeSize = good;
    // Adding the offset to this size overflows: for an offset of 1000 the 64-bit sum is 995, which
    // looks as if it lay inside the file. The bounds check must not rely on that sum.
    MachOTestImage::put64(hugeSize, MachOTestImage::firstSectionSizeField(Width::Bits64) + 80, UINT64_MAX - 4,
                          ByteOrder::Little);
    // In a universal file the bytes past an image are the next image's: inside the file, outside the image.
    const QByteArray next = MachOTestImage::thin(Width::Bits64, ByteOrder::Little, {{QByteArrayLiteral("__text"), "x"}});
    QByteArray runsOn = good;
    // The section now claims 43 + 32 = 75 bytes.
    MachOTestImage::put64(runsOn, MachOTestImage::firstSectionSizeField(Width::Bits64) + 80,
                          uint64_t(kEntitlements.size()) + 32, ByteOrder::Little);
    // Section offsets count from the start of their image, so the image's own size is the first
    // position outside it.
    const QByteArray startsBeyond =
        patched(MachOTestImage::firstSectionOffsetField(Width::Bits64) + 80, uint32_t(good.size()));

    // In the 64-bit header the command count is at byte 16 and the total size of the commands at
    // 20; the first command starts at 32 with its own size 4 bytes in. In a universal file the
    // image count is at byte 4, and the first entry starts at 8, with the image offset at 8 + 8
    // and the image size at 8 + 12.
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"empty", QByteArray()},
        {"three bytes", QByteArray("\xcf\xfa\xed", 3)},
        {"wrong magic", QByteArray("\x7f" "ELF") + good.mid(4)},
        {"text", QByteArray("#!/bin/sh\necho entitlements\n")},
        {"header cut short", good.left(20)},
        {"commands past the end", patched(20, 0x7fffffff)},
        {"huge command count", patched(16, 0xffffffff)},
        {"more commands than fit", patched(16, 40)},
        {"command size zero", patched(32 + 4, 0)},
        {"command size past the commands", patched(32 + 4, 100000)},
        {"huge section count", patched(MachOTestImage::sectionCountField(Width::Bits64), 0xffffffff)},
        {"section past the end", patched(MachOTestImage::firstSectionOffsetField(Width::Bits64) + 80, uint32_t(good.size()))},
        {"section size wraps around", hugeSize},
        {"zero-fill section", zeroFill},
        {"universal section running into the next image", MachOTestImage::universal(Width::Bits32, {runsOn, next})},
        {"universal section starting in the next image", MachOTestImage::universal(Width::Bits32, {startsBeyond, next})},
        {"universal without images", universalPatched(4, 0)},
        {"universal with huge image count", universalPatched(4, 0xffffffff)},
        {"universal image past the end", universalPatched(8 + 8, 0x7fffff00)},
        {"universal image size past the end", universalPatched(8 + 12, 0x7fffff00)},
        {"universal inside universal", nested},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(entitlementsIn(row.file).status, Status::Malformed) << row.name;
        EXPECT_EQ(entitlementsInFile(row.file).status, Status::Malformed) << row.name;
    }
}

// Tries each length from 0 to one byte short of the whole. This works because the section's bytes
// reach the end of the file; with padding after them, the last cuts would still give the section.
TEST(MachOReader, EveryTruncationIsMalformed)
{
    for (const QByteArray& file : {withEntitlements(Width::Bits32, ByteOrder::Big),
                                   MachOTestImage::universal(Width::Bits64, {withEntitlements(Width::Bits64, ByteOrder::Little)})}) {
        for (qsizetype length = 0; length < file.size(); ++length) {
            EXPECT_EQ(entitlementsIn(file.left(length)).status, Status::Malformed) << length;
            EXPECT_EQ(entitlementsInFile(file.left(length)).status, Status::Malformed) << length;
        }
    }
}

TEST(MachOReader, ReadsTheFilesOfAnIndependentWriter)
{
    // The fuzz seeds come from make-sample-home's Python writer.
    for (const char* name : {"thin-64-little", "thin-64-big", "universal-32", "universal-64"}) {
        const MachOReader::Section section = MachOReader::sectionInFile(
            TestSupport::sourcePath(QStringLiteral("fuzz/corpus/MachOReaderFuzzer/") + QString::fromUtf8(name)), "__TEXT",
            "__entitlements");
        EXPECT_EQ(section.status, Status::Found) << name;
        // A part of the text is enough here, since the full section contents of these samples are
        // not held in the test.
        EXPECT_TRUE(section.bytes.contains("group.com.example.shared")) << name;
    }
}

TEST(MachOReader, FilesGoThroughTheGuardedRead)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString executable = directory.filePath(QStringLiteral("App"));
    TestSupport::writeFile(executable, withEntitlements(Width::Bits64, ByteOrder::Little));
    // The plain case comes first, so the refusals below cannot come from a reader that refuses
    // every file.
    EXPECT_EQ(MachOReader::sectionInFile(executable, "__TEXT", "__entitlements").bytes, kEntitlements);

    // A pipe without a writer would block an ordinary open.
    const QString pipe = directory.filePath(QStringLiteral("Pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // Entries that exist but are not regular files count as malformed, not as missing.
    for (const QString& path : {pipe, directory.path()})
        EXPECT_EQ(MachOReader::sectionInFile(path, "__TEXT", "__entitlements").status, Status::Malformed)
            << path.toStdString();
    // Missing also covers a path that goes on below a regular file, where the system finds no
    // directory to look in.
    for (const QString& path : {directory.filePath(QStringLiteral("Missing")), executable + QStringLiteral("/Inside")})
        EXPECT_EQ(MachOReader::sectionInFile(path, "__TEXT", "__entitlements").status, Status::Missing)
            << path.toStdString();
}

TEST(MachOReader, ALargeExecutableIsLookedIntoNotReadWhole)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // Far larger than any read the reader makes; sparse, so it costs no disk.
    const qint64 size = qint64(4) * 1024 * 1024 * 1024;
    const QString thin = directory.filePath(QStringLiteral("Thin"));
    TestSupport::writeFile(thin, withEntitlements(Width::Bits64, ByteOrder::Little));
    // Growing the file adds a hole after the image. The offsets count from its start, so the
    // section is found as before.
    ASSERT_EQ(::truncate(QFile::encodeName(thin).constData(), size), 0);
    // The section at the far end of a universal file's second image.
    const QByteArray other = MachOTestImage::thin(Width::Bits64, ByteOrder::Little, {{QByteArrayLiteral("__text"), "x"}});
    const QByteArray image = withEntitlements(Width::Bits64, ByteOrder::Little);
    QByteArray universal = MachOTestImage::universal(Width::Bits64, {other, image});
    const QString far = directory.filePath(QStringLiteral("Universal"));
    TestSupport::writeFile(far, QByteArray());
    {
        // QFile buffers what is written, so the file has to be closed at the end of this block
        // before the reader opens it.
        QFile file(far);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Places the image as near the end as a multiple of 16 allows. An image of 500 bytes would
        // start 512 bytes before the end and leave 12 bytes after it.
        const qint64 imageOffset = size - image.size() - (size - image.size()) % 16;
        // The universal header takes 8 bytes and the first 64-bit entry 32, and the image offset
        // is 8 bytes into the second entry, so the field is at byte 48. The copy of the image at
        // its old place is then no longer referred to.
        MachOTestImage::put64(universal, 8 + 32 + 8, uint64_t(imageOffset), ByteOrder::Big);
        ASSERT_EQ(file.write(universal), universal.size());
        // Seeking past the end and writing there leaves a hole between the header and the image.
        ASSERT_TRUE(file.seek(imageOffset));
        ASSERT_EQ(file.write(image), image.size());
    }

    for (const QString& path : {thin, far}) {
        const MachOReader::Section section = MachOReader::sectionInFile(path, "__TEXT", "__entitlements");
        EXPECT_EQ(section.status, Status::Found) << path.toStdString();
        EXPECT_EQ(section.bytes, kEntitlements) << path.toStdString();
    }
}

}
