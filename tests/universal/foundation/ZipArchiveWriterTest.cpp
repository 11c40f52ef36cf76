/*
 * Writes archives to a temporary directory and reads them back with a separate reader, so the
 * writer is not judged by its own view of the format. The calls go in a fixed order: create the
 * archive, open an entry, write its data, close the entry, close the archive. Each returns whether
 * it succeeded, and the last test makes calls out of order or with unusable arguments.
 */
#include "ZipArchiveWriter.h"

#include "TestSupport.h"
#include "ZipOracle.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ZipArchiveWriterTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    QTemporaryDir directory;
    // The second is even because the format stores seconds in steps of two; an odd one would not
    // read back unchanged.
    const QDateTime date{QDate(2016, 5, 12), QTime(9, 41, 6), Qt::LocalTime};
};

}

TEST_F(ZipArchiveWriterTest, WritesEntriesThatAnotherReaderUnpacks)
{
    const QString path = directory.filePath(QStringLiteral("report.zip"));
    QByteArray log;
    for (int line = 0; line < 2000; ++line)
        log += "2016-05-12 09:41:07.315 4213:1a03 - INFO:Organizer:38:refreshAll Refresh Start " + QByteArray::number(line) + '\n';

    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.createArchive(path));
    ASSERT_TRUE(writer.openEntry(QStringLiteral("bugreport.log"), date, 9));
    // Two writes to one entry must read back as one unbroken content.
    ASSERT_TRUE(writer.writeEntryData(log.left(1000)));
    ASSERT_TRUE(writer.writeEntryData(log.mid(1000)));
    ASSERT_TRUE(writer.closeEntry());
    // Level 0 stores the data, seen below as method 0, whereas level 9 gives method 8, deflate.
    // Writing no bytes counts as success.
    ASSERT_TRUE(writer.openEntry(QStringLiteral(u"notes-ü.txt"), date, 0));
    ASSERT_TRUE(writer.writeEntryData(QByteArray()));
    ASSERT_TRUE(writer.closeEntry());
    ASSERT_TRUE(writer.closeArchive());

    EXPECT_LT(QFileInfo(path).size(), log.size() / 4) << "level 9 deflate shrinks a repetitive log";
    const QList<ZipOracle::Entry> entries = ZipOracle::entries(path);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, QStringLiteral("bugreport.log"));
    EXPECT_EQ(entries[0].dateTime, (QList<int>{2016, 5, 12, 9, 41, 6}));
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[0].content, log);
    EXPECT_EQ(entries[1].name, QStringLiteral(u"notes-ü.txt"));
    EXPECT_EQ(entries[1].method, 0);
    EXPECT_TRUE(entries[1].content.isEmpty());
}

TEST_F(ZipArchiveWriterTest, ReplacesAnExistingFileInsteadOfAppending)
{
    const QString path = directory.filePath(QStringLiteral("report.zip"));
    // The old content is far larger than the new archive, so appending or leaving a tail would
    // break the size check at the end.
    TestSupport::writeFile(path, QByteArray(100000, 'z'));

    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.createArchive(path));
    ASSERT_TRUE(writer.openEntry(QStringLiteral("bugreport.log"), date, 9));
    ASSERT_TRUE(writer.writeEntryData(QByteArrayLiteral("new")));
    ASSERT_TRUE(writer.closeEntry());
    ASSERT_TRUE(writer.closeArchive());

    const QList<ZipOracle::Entry> entries = ZipOracle::entries(path);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].content, QByteArrayLiteral("new"));
    EXPECT_LT(QFileInfo(path).size(), 1000);
}

TEST_F(ZipArchiveWriterTest, DatesOutsideTheFormatsRangeAreClamped)
{
    const QString path = directory.filePath(QStringLiteral("old.zip"));
    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.createArchive(path));
    ASSERT_TRUE(writer.openEntry(QStringLiteral("a"), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime), 9));
    ASSERT_TRUE(writer.closeEntry());
    // This entry is left open for closeArchive to finish.
    ASSERT_TRUE(writer.openEntry(QStringLiteral("b"), QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::LocalTime), 9));
    ASSERT_TRUE(writer.closeArchive()) << "closing the archive closes the open entry";

    const QList<ZipOracle::Entry> entries = ZipOracle::entries(path);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].dateTime, (QList<int>{1980, 1, 1, 0, 0, 0}));
    // The year is kept in seven bits counted from 1980, so it ends at 1980 + 127 = 2107. With
    // two-second steps the last second is 58.
    EXPECT_EQ(entries[1].dateTime, (QList<int>{2107, 12, 31, 23, 59, 58}));
}

TEST_F(ZipArchiveWriterTest, EachStepReportsFailure)
{
    ZipArchiveWriter writer;
    EXPECT_FALSE(writer.openEntry(QStringLiteral("a"), date, 9)) << "no archive yet";
    EXPECT_FALSE(writer.writeEntryData(QByteArrayLiteral("x")));
    EXPECT_FALSE(writer.closeEntry());
    EXPECT_FALSE(writer.closeArchive());
    // The writer does not create missing parent directories.
    EXPECT_FALSE(writer.createArchive(directory.filePath(QStringLiteral("missing/dir/a.zip"))));
    EXPECT_FALSE(writer.createArchive(directory.path())) << "a directory is in the way";

    // The same writer must still work after the failed attempts above.
    ASSERT_TRUE(writer.createArchive(directory.filePath(QStringLiteral("a.zip"))));
    EXPECT_FALSE(writer.writeEntryData(QByteArrayLiteral("x"))) << "no entry open";
    EXPECT_FALSE(writer.openEntry(QStringLiteral("a"), date, 10)) << "no such level";
    EXPECT_FALSE(writer.openEntry(QString(), date, 9)) << "entries have names";
    // The rejected calls leave the archive open and able to be closed, even without entries.
    EXPECT_TRUE(writer.closeArchive());
}
