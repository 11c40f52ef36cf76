/*
 * Exercises TreeCopier on real directory trees, along with the directory exchange, lock, removal
 * and rename helpers. The fixture lays out a source, an empty destination and a folder outside
 * both that links point to. Most checks compare the tree on disk with the source or with known
 * entries, and the shared CopyProgress with known counts. Paths go through FileNameCodec wherever
 * a name may not be UTF-8.
 */
#include "QtPrinters.h"

#include "DirectoryExchange.h"
#include "DirectoryLock.h"
#include "ExactFileTree.h"
#include "FileNameCodec.h"
#include "FileTree.h"
#include "OrdinaryUserAccess.h"
#include "TestSupport.h"
#include "TreeCopier.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    return FileNameCodec::encode(path);
}

// The target is stored as given and need not exist. A relative one is resolved from the folder
// that holds the link. A failed ASSERT leaves only this helper, not the calling test.
void makeLink(const QByteArray& target, const QString& link)
{
    ASSERT_EQ(::symlink(target.constData(), bytesOf(link).constData()), 0);
}

// Writes through the exact bytes of the path, which Qt's files would re-encode.
void writeExact(const QString& path, const QByteArray& bytes)
{
    const int descriptor = ::open(bytesOf(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(descriptor);
}

void setTime(const QString& path, time_t seconds, long nanoseconds)
{
    // The first entry is the access time and the second the modification time. AT_SYMLINK_NOFOLLOW
    // sets them on a link itself, so a link's time can differ from its target's and dangling links
    // work too.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, bytesOf(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class TreeCopierTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        source = directory.filePath(QStringLiteral("source"));
        destination = directory.filePath(QStringLiteral("destination"));
        outside = directory.filePath(QStringLiteral("outside"));
        // The destination exists before each test, but the source does not: a test makes it by
        // writing the first file below it.
        TestSupport::makeDirectory(destination);
        TestSupport::writeFile(outside + QStringLiteral("/secret.txt"), "not to be read");
    }
    // Trees can hold names that are not UTF-8 and a read-only folder, so they are removed through
    // ExactFileTree before QTemporaryDir cleans up.
    void TearDown() override { ExactFileTree::remove(directory.path()); }

    // Files with odd modes and exact times, a name that is not UTF-8, nested folders (one read-only),
    // links inside, out of the tree and dangling, and an empty file.
    void writeRichTree()
    {
        TestSupport::writeFile(source + QStringLiteral("/Documents/notes.txt"), "notes");
        TestSupport::writeFile(source + QStringLiteral("/Documents/empty"), QByteArray());
        TestSupport::writeFile(source + QStringLiteral("/Library/Preferences/app.plist"), TestSupport::binaryPattern(70000));
        const QString odd = source + u'/' + FileNameCodec::decode(QByteArray("caf\xe9-\xff.bin"));
        writeExact(odd, "latin-1 name");
        ASSERT_EQ(::chmod(bytesOf(odd).constData(), 0640), 0);
        const QString script = source + QStringLiteral("/Library/run.sh");
        TestSupport::writeFile(script, "#!/bin/sh\n");
        ASSERT_EQ(::chmod(bytesOf(script).constData(), 0755), 0);
        makeLink("../Library/Preferences/app.plist", source + QStringLiteral("/Documents/inside-link"));
        makeLink(bytesOf(outside + QStringLiteral("/secret.txt")), source + QStringLiteral("/Documents/outside-link"));
        makeLink(bytesOf(outside), source + QStringLiteral("/Documents/outside-folder"));
        makeLink("nowhere/at/all", source + QStringLiteral("/dangling"));
        TestSupport::makeDirectory(source + QStringLiteral("/tmp"));
        TestSupport::makeDirectory(source + QStringLiteral("/locked/inner"));
        TestSupport::writeFile(source + QStringLiteral("/locked/inner/kept"), "kept");
        setTime(source + QStringLiteral("/Documents/notes.txt"), 1'400'000'000, 123456789);
        setTime(source + QStringLiteral("/Documents/outside-link"), 1'300'000'000, 5);
        setTime(odd, 1'200'000'000, 0);
        // Creating an entry changes the modification time of its folder, so the time of Documents
        // is set after its last file and link are in place.
        setTime(source + QStringLiteral("/Documents"), 1'100'000'000, 42);
        // Comes last, because an ordinary user cannot create entries in a folder with mode 0555.
        // Only "locked" is read-only; "inner" keeps its mode.
        ASSERT_EQ(::chmod(bytesOf(source + QStringLiteral("/locked")).constData(), 0555), 0);
    }

    QTemporaryDir directory;
    QString source;
    QString destination;
    QString outside;
    CopyProgress progress;
};

TEST_F(TreeCopierTest, CopiesNamesLinksModesAndTimesExactly)
{
    writeRichTree();
    TreeCopier copier(progress);
    ASSERT_EQ(copier.copyContents(source, destination), TreeCopier::Outcome::Copied) << copier.failure().toStdString();

    // Snapshots are taken of both trees, so the expected state is whatever the source really
    // holds, odd name and read-only folder included.
    EXPECT_EQ(TreeSnapshot::of(destination), TreeSnapshot::of(source))
        << TreeSnapshot::describe(TreeSnapshot::of(destination)).toStdString();
    EXPECT_TRUE(copier.skipped().isEmpty());
    // Six regular files and four links make 10; folders are not counted. The bytes are the
    // contents of the regular files alone, 5 + 0 + 70000 + 12 + 10 + 4 = 70031, so links add
    // nothing.
    EXPECT_EQ(progress.files.load(), 10u);
    EXPECT_EQ(progress.bytes.load(), uint64_t(5 + 70000 + 12 + 10 + 4));
}

TEST_F(TreeCopierTest, LinksOutOfTheTreeAreCopiedAsLinksAndNeverFollowed)
{
    writeRichTree();
    TreeCopier copier(progress);
    ASSERT_EQ(copier.copyContents(source, destination), TreeCopier::Outcome::Copied);

    struct stat status {};
    // lstat looks at the link itself. With stat a copied folder and a link to one would look the
    // same.
    ASSERT_EQ(::lstat(bytesOf(destination + QStringLiteral("/Documents/outside-folder")).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(::lstat(bytesOf(destination + QStringLiteral("/Documents/outside-link")).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // Had the link been followed, the file behind it would appear as an entry of the copy.
    EXPECT_FALSE(TreeSnapshot::of(destination).contains("Documents/outside-folder/secret.txt"));
}

// A FIFO without a writer blocks whoever opens it for reading, so it must be recognised before it
// is opened. Skipping it is no failure: the outcome is still Copied and the full source path is
// listed.
TEST_F(TreeCopierTest, SocketsFifosAndDevicesAreSkippedAndNamed)
{
    TestSupport::writeFile(source + QStringLiteral("/Documents/kept.txt"), "kept");
    const QString fifo = source + QStringLiteral("/Documents/pipe");
    ASSERT_EQ(::mkfifo(bytesOf(fifo).constData(), 0600), 0);

    TreeCopier copier(progress);
    ASSERT_EQ(copier.copyContents(source, destination), TreeCopier::Outcome::Copied);
    EXPECT_EQ(copier.skipped(), QStringList{fifo});
    EXPECT_TRUE(QFile::exists(destination + QStringLiteral("/Documents/kept.txt")));
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/Documents/pipe")));
}

TEST_F(TreeCopierTest, TopLevelFilterChoosesTheEntriesTaken)
{
    TestSupport::writeFile(source + QStringLiteral("/keep/a"), "a");
    TestSupport::writeFile(source + QStringLiteral("/leave/keep"), "b");
    TreeCopier copier(progress);
    // The filter sees top-level names only. "keep/a" comes along although "a" would not pass, and
    // "leave/keep" stays behind because its folder was refused.
    ASSERT_EQ(copier.copyContents(source, destination, [](const QString& name) { return name == u"keep"; }),
              TreeCopier::Outcome::Copied);
    EXPECT_EQ(TreeSnapshot::of(destination).keys(), (QList<QByteArray>{"keep", "keep/a"}));
}

TEST_F(TreeCopierTest, CancelStopsTheCopy)
{
    for (int index = 0; index < 50; ++index)
        TestSupport::writeFile(source + QStringLiteral("/file%1").arg(index), "data");
    // Cancelling before the copy starts makes the result independent of timing: not one of the 50
    // files may be counted.
    progress.cancel();
    TreeCopier copier(progress);
    EXPECT_EQ(copier.copyContents(source, destination), TreeCopier::Outcome::Cancelled);
    EXPECT_EQ(progress.files.load(), 0u);
}

TEST_F(TreeCopierTest, SurveyCountsAndNamesTheFirstUnreadableEntry)
{
    writeRichTree();
    TreeCopier::Survey survey = TreeCopier::survey(source);
    EXPECT_FALSE(survey.unreadable);
    EXPECT_EQ(survey.files, 10u);
    EXPECT_EQ(survey.bytes, uint64_t(5 + 70000 + 12 + 10 + 4));

    const QString locked = source + QStringLiteral("/Documents/locked.db");
    TestSupport::writeFile(locked, "private");
    ASSERT_EQ(::chmod(bytesOf(locked).constData(), 0), 0);
    // Mode 0 does not stop root from reading. The object has to live through the second survey, so
    // that the file is unreadable there even when the tests run as root.
    const OrdinaryUserAccess ordinaryUser(directory.path());
    survey = TreeCopier::survey(source);
    EXPECT_EQ(survey.unreadable, std::optional<QString>(locked));
    EXPECT_FALSE(survey.reason.isEmpty());
}

TEST_F(TreeCopierTest, AFailedCopyNamesTheEntry)
{
    TestSupport::writeFile(source + QStringLiteral("/Documents/a"), "a");
    // The destination already has a Documents folder. The copy does not merge into it but fails,
    // and the message begins with the path of the source entry.
    TestSupport::writeFile(destination + QStringLiteral("/Documents/x"), "already there");
    TreeCopier copier(progress);
    EXPECT_EQ(copier.copyContents(source, destination), TreeCopier::Outcome::Failed);
    EXPECT_TRUE(copier.failure().startsWith(source + QStringLiteral("/Documents"))) << copier.failure().toStdString();
}

TEST_F(TreeCopierTest, ExchangeSwapsTwoDirectoriesWholesale)
{
    TestSupport::writeFile(source + QStringLiteral("/old"), "old");
    TestSupport::writeFile(destination + QStringLiteral("/new"), "new");
    // Taken before the exchange. Finding it at the destination afterwards shows that the
    // directories themselves changed places, not just their contents.
    const std::optional<QString> sourceIdentity = FileTree::identity(source);
    QString failure;
    ASSERT_TRUE(DirectoryExchange::exchange(source, destination, failure)) << failure.toStdString();
    EXPECT_TRUE(QFile::exists(source + QStringLiteral("/new")));
    EXPECT_TRUE(QFile::exists(destination + QStringLiteral("/old")));
    EXPECT_EQ(FileTree::identity(destination), sourceIdentity);

    // With one side missing, the exchange has to fail with a reason and leave the existing
    // directory where it was.
    EXPECT_FALSE(DirectoryExchange::exchange(source, directory.filePath(QStringLiteral("missing")), failure));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_TRUE(QFile::exists(source + QStringLiteral("/new")));
}

TEST_F(TreeCopierTest, ALockIsExclusiveUntilReleased)
{
    TestSupport::makeDirectory(source);
    {
        // The inner scope ends the first lock's life. Until then a second lock on the same
        // directory fails, even within the same process.
        const DirectoryLock first(source);
        ASSERT_TRUE(first.isLocked());
        EXPECT_FALSE(DirectoryLock(source).isLocked());
    }
    EXPECT_TRUE(DirectoryLock(source).isLocked());
    EXPECT_FALSE(DirectoryLock(directory.filePath(QStringLiteral("missing"))).isLocked());
}

// The rich tree has links to a file and a folder outside it. Removal takes the links themselves,
// so the secret file must survive, and it has to get past the folder with mode 0555.
TEST_F(TreeCopierTest, RemoveTreeTakesOddNamesAndReadOnlyFoldersButNotWhatLinksPointTo)
{
    writeRichTree();
    QString failure;
    ASSERT_TRUE(FileTree::removeTree(source, failure)) << failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/secret.txt")));
}

TEST_F(TreeCopierTest, RenameRefusesToReplace)
{
    TestSupport::makeDirectory(source);
    QString failure;
    // The destination is an empty directory, which a plain rename() would silently replace.
    // FileTree::rename() must refuse and leave the source in place, while a free name works.
    EXPECT_FALSE(FileTree::rename(source, destination, failure));
    EXPECT_TRUE(QFileInfo(source).isDir());
    const QString target = directory.filePath(QStringLiteral("renamed"));
    EXPECT_TRUE(FileTree::rename(source, target, failure));
    EXPECT_TRUE(QFileInfo(target).isDir());
}

}
