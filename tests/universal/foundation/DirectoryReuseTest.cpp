/*
 * Reads a fixed list of paths through FileManager::contentsOfRegularFile while a DirectoryReuse is
 * alive and compares each answer with the content, or the refusal, expected for that path. The
 * number of open descriptors before and after shows whether the reuse left one behind. A second
 * test nests two reuses and follows DirectoryReuse::current().
 */
#include "DirectoryReuse.h"

#include "FileManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The links in /proc/self/fd may lead to pipes or sockets, which QDir lists only with
// QDir::System. The listing's own descriptor may be counted too, so only the difference between
// two counts means something.
qsizetype openDescriptorCount()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

}

// Files of one directory read in turn, with other directories and refused entries in between: each
// read answers as it does alone, and the kept directory never lets a refused entry through.
TEST(DirectoryReuse, EveryReadIsGuardedAsWithoutIt)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString first = directory.filePath(QStringLiteral("first"));
    const QString second = directory.filePath(QStringLiteral("second"));
    const QString pipe = directory.filePath(QStringLiteral("pipe"));
    const QString link = directory.filePath(QStringLiteral("link"));
    const QString nested = directory.filePath(QStringLiteral("nested/file"));
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("nested")));
    TestSupport::writeFile(first, QByteArray("first"));
    TestSupport::writeFile(second, QByteArray("second"));
    TestSupport::writeFile(nested, QByteArray("nested"));
    // Opening a pipe for reading blocks while it has no writer, so a read that opened it plainly
    // would hang here instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(first, link));

    struct Case {
        QString path;
        std::optional<QByteArray> expected;
    };
    // first and second come again after refused entries and after nested, which lies in another
    // directory, so returning to a directory is covered as well.
    const Case cases[] = {
        {first, QByteArray("first")},
        {link, std::nullopt},
        {second, QByteArray("second")},
        {pipe, std::nullopt},
        {QStringLiteral("/proc/self/status"), std::nullopt},
        {first, QByteArray("first")},
        {nested, QByteArray("nested")},
        {QStringLiteral("/dev/zero"), std::nullopt},
        {second, QByteArray("second")},
        {directory.filePath(QStringLiteral("missing")), std::nullopt},
    };
    const qsizetype descriptorsBefore = openDescriptorCount();
    {
        const DirectoryReuse reuse;
        for (const Case& c : cases)
            EXPECT_EQ(FileManager::contentsOfRegularFile(c.path, 1 << 20), c.expected) << c.path.toStdString();
    }
    // The directory kept last is let go with the reuse.
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(DirectoryReuse::current(), nullptr);
}

TEST(DirectoryReuse, AnInnerReuseGivesWayToTheOuterOne)
{
    const DirectoryReuse outer;
    {
        const DirectoryReuse inner;
        EXPECT_EQ(DirectoryReuse::current(), &inner);
    }
    EXPECT_EQ(DirectoryReuse::current(), &outer);
}
