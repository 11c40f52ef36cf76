/*
 * Checks that reads through FileManager answer the same while a FileSystemChecks object lives as
 * they do without one, and that such objects nest. One table of paths is read first alone and then
 * twice within the object's scope. FileSystemChecks::current() ties the parts together: it must
 * name the innermost living object, and nothing once the last is gone.
 */
#include "FileSystemChecks.h"

#include "FileManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Listing the folder needs a descriptor too, but it adds the same to both counts, so only their
// difference has meaning. QDir::System keeps pipes, sockets and devices in the count.
qsizetype openDescriptorCount()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

}

// Files read in turn, with refused entries and the kernel's own file systems in between: each read
// answers as it does alone, and what is remembered of one file system never lets a refused entry through.
TEST(FileSystemChecks, EveryReadIsGuardedAsWithoutIt)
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
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(first, link));

    struct Case {
        QString path;
        std::optional<QByteArray> expected;
    };
    // Order matters: "first" and "second" return after refused rows, so a refusal must not spoil a
    // later read.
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
    for (const Case& c : cases)
        EXPECT_EQ(FileManager::contentsOfRegularFile(c.path, 1 << 20), c.expected) << "alone: " << c.path.toStdString();
    {
        const FileSystemChecks checks;
        // The second round meets whatever the first left remembered.
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases)
                EXPECT_EQ(FileManager::contentsOfRegularFile(c.path, 1 << 20), c.expected) << c.path.toStdString();
        }
    }
    // Nothing is left open.
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(FileSystemChecks::current(), nullptr);
}

// Addresses are compared, so the outer object itself must return, not merely some object.
TEST(FileSystemChecks, AnInnerOneGivesWayToTheOuterOne)
{
    const FileSystemChecks outer;
    {
        const FileSystemChecks inner;
        EXPECT_EQ(FileSystemChecks::current(), &inner);
    }
    EXPECT_EQ(FileSystemChecks::current(), &outer);
}
