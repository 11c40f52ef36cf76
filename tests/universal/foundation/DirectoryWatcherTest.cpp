/*
 * Runs a DirectoryWatcher on real directories below a temporary root, changes files in them and
 * checks what the watcher reports. Some tests look only at the return value of watchDirectories
 * and at the resulting sets, others collect changed events in a vector and wait for a given one.
 * setWatchLimit makes the budget small enough that a second directory no longer fits, which brings
 * in refusal and polling.
 */
#include "DirectoryWatcher.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <vector>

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

    // Records every event; waits until one for that path and change came.
    bool waitForEvent(const QString& eventPath, DirectoryWatcher::Change change)
    {
        // Searches from the first recorded event, and nothing clears the vector, so an event that
        // came before this call satisfies it too. Without recordEvents beforehand it can only time
        // out.
        return TestSupport::waitUntil([&] {
            for (const DirectoryWatcher::Event& event : events) {
                if (event.path == eventPath && event.change == change)
                    return true;
            }
            return false;
        });
    }

    void recordEvents()
    {
        // Signals sent before this connection are lost, so tests connect before making the change
        // they wait for.
        QObject::connect(&watcher, &DirectoryWatcher::changed, &watcher,
                         [this](const DirectoryWatcher::Event& event) { events.push_back(event); });
    }

    QTemporaryDir root;
    DirectoryWatcher watcher;
    std::vector<DirectoryWatcher::Event> events;
};

TEST_F(DirectoryWatcherTest, ANewEntryIsReportedForItsDirectory)
{
    EXPECT_TRUE(watcher.watchDirectories({path(QStringLiteral("a"))}).isEmpty());
    // The spy is attached before the write, and wait then runs the event loop for up to 10 seconds
    // until the signal comes.
    QSignalSpy changes(&watcher, &DirectoryWatcher::directoryChanged);
    TestSupport::writeFile(path(QStringLiteral("a/new.txt")), "x");
    ASSERT_TRUE(changes.wait(10000));
    EXPECT_EQ(changes.first().first().toString(), path(QStringLiteral("a")));
}

TEST_F(DirectoryWatcherTest, TheWatchedSetIsReplacedWhole)
{
    // a is given twice here and is absent from the second call, so neither of its mentions may
    // survive; b stays and c is new. The result is sorted before comparing, so no order of
    // directories() is relied on.
    watcher.watchDirectories({path(QStringLiteral("a")), path(QStringLiteral("b")), path(QStringLiteral("a"))});
    watcher.watchDirectories({path(QStringLiteral("b")), path(QStringLiteral("c"))});
    QStringList watched = watcher.directories();
    watched.sort();
    EXPECT_EQ(watched, (QStringList{path(QStringLiteral("b")), path(QStringLiteral("c"))}));
}

TEST_F(DirectoryWatcherTest, BeyondTheLimitExistingDirectoriesAreReportedAndMissingOnesAreNot)
{
    // With room for one, a takes the watch; missing is passed over silently, while b and c exist
    // and come back as refused, in the order given.
    watcher.setWatchLimit(1);
    const QStringList refused = watcher.watchDirectories(
        {path(QStringLiteral("a")), path(QStringLiteral("missing")), path(QStringLiteral("b")), path(QStringLiteral("c"))});
    EXPECT_EQ(watcher.directories(), QStringList{path(QStringLiteral("a"))});
    EXPECT_EQ(refused, (QStringList{path(QStringLiteral("b")), path(QStringLiteral("c"))}));

    // nullopt lifts the limit of 1 again. missing is still neither watched nor returned.
    watcher.setWatchLimit(std::nullopt);
    EXPECT_TRUE(watcher.watchDirectories({path(QStringLiteral("a")), path(QStringLiteral("missing"))}).isEmpty());
    EXPECT_EQ(watcher.directories(), QStringList{path(QStringLiteral("a"))});
}

TEST_F(DirectoryWatcherTest, EachEventNamesItsEntryAndWhatHappened)
{
    const QString file = path(QStringLiteral("a/notes.txt"));
    // Written before the watch begins, so that the first change seen in this file is the rewrite
    // and not its creation.
    TestSupport::writeFile(file, "first");
    recordEvents();
    ASSERT_TRUE(watcher.watchDirectories({path(QStringLiteral("a"))}).isEmpty());

    // Rewritten in place: the same inode, no entry comes or goes.
    {
        QFile rewritten(file);
        ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rewritten.write("second");
    }
    EXPECT_TRUE(waitForEvent(file, DirectoryWatcher::Change::Modified));
    TestSupport::writeFile(path(QStringLiteral("a/new.txt")), "x");
    EXPECT_TRUE(waitForEvent(path(QStringLiteral("a/new.txt")), DirectoryWatcher::Change::Created));
    // b is not watched, so the move shows up only as a removal from a; the closing loop would
    // catch an event naming b.
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("a/new.txt")), path(QStringLiteral("b/moved.txt"))));
    EXPECT_TRUE(waitForEvent(path(QStringLiteral("a/new.txt")), DirectoryWatcher::Change::Removed));
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(waitForEvent(file, DirectoryWatcher::Change::Removed));
    // For the directory's own end, the event's path is the directory itself and not an entry in
    // it.
    ASSERT_TRUE(QDir(path(QStringLiteral("a"))).removeRecursively());
    EXPECT_TRUE(waitForEvent(path(QStringLiteral("a")), DirectoryWatcher::Change::DirectoryGone));
    for (const DirectoryWatcher::Event& event : events)
        EXPECT_EQ(event.directory, path(QStringLiteral("a")));
}

TEST_F(DirectoryWatcherTest, DirectoriesBeyondTheBudgetArePolledAndTheirChangesReported)
{
    recordEvents();
    watcher.setWatchLimit(1);
    const QStringList polled = watcher.watchDirectories({path(QStringLiteral("a")), path(QStringLiteral("b"))});
    EXPECT_EQ(polled, QStringList{path(QStringLiteral("b"))});
    EXPECT_EQ(watcher.polledDirectories(), QStringList{path(QStringLiteral("b"))});

    TestSupport::writeFile(path(QStringLiteral("b/new.txt")), "x");
    // A polled directory is reported as Modified under its own path, whereas a watched one names
    // the new entry with Created.
    EXPECT_TRUE(waitForEvent(path(QStringLiteral("b")), DirectoryWatcher::Change::Modified));

    // Once every directory fits, nothing is polled.
    watcher.setWatchLimit(std::nullopt);
    EXPECT_TRUE(watcher.watchDirectories({path(QStringLiteral("a")), path(QStringLiteral("b"))}).isEmpty());
    EXPECT_TRUE(watcher.polledDirectories().isEmpty());
}

TEST_F(DirectoryWatcherTest, TheBudgetStaysWellUnderThePlatformLimit)
{
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    // The expected budget is the smaller of the default and a quarter of the platform's limit: a
    // limit of 8192 would allow at most 2048. A limit set by hand, such as the 7 below, replaces
    // that result.
    const std::size_t platformLimit = limit.readAll().trimmed().toULongLong();
    EXPECT_EQ(watcher.watchBudget(), std::min(DirectoryWatcher::kDefaultWatchBudget, platformLimit / 4));
    watcher.setWatchLimit(7);
    EXPECT_EQ(watcher.watchBudget(), 7u);
}

}
