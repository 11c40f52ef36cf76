#include "ZipArchiveWriter.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Python's zipfile as the independent reader: every entry's name, date, method and content.
QJsonArray readWithPython(const QString& archivePath)
{
    const QString script = QStringLiteral(
        "import base64, json, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    assert z.testzip() is None\n"
        "    print(json.dumps([{'name': i.filename, 'date': list(i.date_time), 'method': i.compress_type,\n"
        "                       'content': base64.b64encode(z.read(i)).decode()} for i in z.infolist()]))\n");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, archivePath});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

class ZipArchiveWriterTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    QTemporaryDir directory;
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
    ASSERT_TRUE(writer.writeEntryData(log.left(1000)));
    ASSERT_TRUE(writer.writeEntryData(log.mid(1000)));
    ASSERT_TRUE(writer.closeEntry());
    ASSERT_TRUE(writer.openEntry(QStringLiteral(u"notes-ü.txt"), date, 0));
    ASSERT_TRUE(writer.writeEntryData(QByteArray()));
    ASSERT_TRUE(writer.closeEntry());
    ASSERT_TRUE(writer.closeArchive());

    EXPECT_LT(QFileInfo(path).size(), log.size() / 4) << "level 9 deflate shrinks a repetitive log";
    const QJsonArray entries = readWithPython(path);
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject first = entries.at(0).toObject();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("bugreport.log"));
    EXPECT_EQ(first.value(QStringLiteral("date")).toArray(), (QJsonArray{2016, 5, 12, 9, 41, 6}));
    EXPECT_EQ(first.value(QStringLiteral("method")).toInt(), 8);
    EXPECT_EQ(QByteArray::fromBase64(first.value(QStringLiteral("content")).toString().toLatin1()), log);
    const QJsonObject second = entries.at(1).toObject();
    EXPECT_EQ(second.value(QStringLiteral("name")).toString(), QStringLiteral(u"notes-ü.txt"));
    EXPECT_EQ(second.value(QStringLiteral("method")).toInt(), 0);
    EXPECT_TRUE(second.value(QStringLiteral("content")).toString().isEmpty());
}

TEST_F(ZipArchiveWriterTest, ReplacesAnExistingFileInsteadOfAppending)
{
    const QString path = directory.filePath(QStringLiteral("report.zip"));
    TestSupport::writeFile(path, QByteArray(100000, 'z'));

    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.createArchive(path));
    ASSERT_TRUE(writer.openEntry(QStringLiteral("bugreport.log"), date, 9));
    ASSERT_TRUE(writer.writeEntryData(QByteArrayLiteral("new")));
    ASSERT_TRUE(writer.closeEntry());
    ASSERT_TRUE(writer.closeArchive());

    const QJsonArray entries = readWithPython(path);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("content")).toString(), QStringLiteral("bmV3"));
    EXPECT_LT(QFileInfo(path).size(), 1000);
}

TEST_F(ZipArchiveWriterTest, DatesOutsideTheFormatsRangeAreClamped)
{
    const QString path = directory.filePath(QStringLiteral("old.zip"));
    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.createArchive(path));
    ASSERT_TRUE(writer.openEntry(QStringLiteral("a"), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime), 9));
    ASSERT_TRUE(writer.closeEntry());
    ASSERT_TRUE(writer.openEntry(QStringLiteral("b"), QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::LocalTime), 9));
    ASSERT_TRUE(writer.closeArchive()) << "closing the archive closes the open entry";

    const QJsonArray entries = readWithPython(path);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).toObject().value(QStringLiteral("date")).toArray(), (QJsonArray{1980, 1, 1, 0, 0, 0}));
    EXPECT_EQ(entries.at(1).toObject().value(QStringLiteral("date")).toArray(), (QJsonArray{2107, 12, 31, 23, 59, 58}));
}

TEST_F(ZipArchiveWriterTest, EachStepReportsFailure)
{
    ZipArchiveWriter writer;
    EXPECT_FALSE(writer.openEntry(QStringLiteral("a"), date, 9)) << "no archive yet";
    EXPECT_FALSE(writer.writeEntryData(QByteArrayLiteral("x")));
    EXPECT_FALSE(writer.closeEntry());
    EXPECT_FALSE(writer.closeArchive());
    EXPECT_FALSE(writer.createArchive(directory.filePath(QStringLiteral("missing/dir/a.zip"))));
    EXPECT_FALSE(writer.createArchive(directory.path())) << "a directory is in the way";

    ASSERT_TRUE(writer.createArchive(directory.filePath(QStringLiteral("a.zip"))));
    EXPECT_FALSE(writer.writeEntryData(QByteArrayLiteral("x"))) << "no entry open";
    EXPECT_FALSE(writer.openEntry(QStringLiteral("a"), date, 10)) << "no such level";
    EXPECT_FALSE(writer.openEntry(QString(), date, 9)) << "entries have names";
    EXPECT_TRUE(writer.closeArchive());
}
