/*
 * Tests a watcher that takes a list of directories, watches as many as its limit allows and
 * returns the existing ones it had to refuse. The fixture makes directories a, b and c in a
 * temporary root. One test waits for a real change signal, and the others compare the watched set
 * and the refused list after successive calls.
 */
#include "DirectoryWatcher.h"

#include "TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DirectoryWatcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
            TestSupport::makeDirectory(path(name));
    }

    QString path(const QString& name) const { return root.filePath(name); }

    QTemporaryDir root;
    DirectoryWatcher watcher;
};

TEST_F(DirectoryWatcherTest, ANewEntryIsReportedForItsDirectory)
{
    EXPECT_TRUE(watcher.watchDirectories({path(QStringLiteral("a"))}).isEmpty());
    // The spy must be connected before the file is written, or the signal could pass unseen.
    QSignalSpy changes(&watcher, &DirectoryWatcher::directoryChanged);
    TestSupport::writeFile(path(QStringLiteral("a/new.txt")), "x");
    // Runs the event loop until the signal comes, ten seconds at the longest.
    ASSERT_TRUE(changes.wait(10000));
    EXPECT_EQ(changes.first().first().toString(), path(QStringLiteral("a")));
}

TEST_F(DirectoryWatcherTest, TheWatchedSetIsReplacedWhole)
{
    // Naming a twice must not leave it behind when the second call drops it.
    watcher.watchDirectories({path(QStringLiteral("a")), path(QStringLiteral("b")), path(QStringLiteral("a"))});
    watcher.watchDirectories({path(QStringLiteral("b")), path(QStringLiteral("c"))});
    QStringList watched = watcher.directories();
    watched.sort();
    EXPECT_EQ(watched, (QStringList{path(QStringLiteral("b")), path(QStringLiteral("c"))}));
}

TEST_F(DirectoryWatcherTest, BeyondTheLimitExistingDirectoriesAreReportedAndMissingOnesAreNot)
{
    watcher.setWatchLimit(1);
    const QStringList refused = watcher.watchDirectories(
        {path(QStringLiteral("a")), path(QStringLiteral("missing")), path(QStringLiteral("b")), path(QStringLiteral("c"))});
    // The limit of 1 is used up by a, so b and c come back in the order given, while missing is
    // left out because it does not exist.
    EXPECT_EQ(watcher.directories(), QStringList{path(QStringLiteral("a"))});
    EXPECT_EQ(refused, (QStringList{path(QStringLiteral("b")), path(QStringLiteral("c"))}));

    watcher.setWatchLimit(std::nullopt);
    EXPECT_TRUE(watcher.watchDirectories({path(QStringLiteral("a")), path(QStringLiteral("missing"))}).isEmpty());
    EXPECT_EQ(watcher.directories(), QStringList{path(QStringLiteral("a"))});
}

}
