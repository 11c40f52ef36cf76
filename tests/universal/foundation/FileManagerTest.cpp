/*
 * Checks the FileManager calls that list, examine and read entries against real files, folders,
 * links and pipes on disk. Tests built on the fixture start with an empty temporary directory and
 * lose its whole tree afterwards; the last test keeps a directory of its own. Contents come from
 * the TestSupport helpers, and what those are not used for, such as links, pipes and names that
 * are not UTF-8, comes from system calls. Several tests ask two calls about the same entry, so
 * listings, types and attributes must agree with each other.
 */
#include "FileManager.h"

#include "ExactFileTree.h"
#include "FileNameCodec.h"
#include "OrdinaryUserAccess.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives both the access and the modification time the same moment. Milliseconds are split into
// whole seconds and nanoseconds: 1463046067250 becomes 1463046067 s and 250 * 1000000 = 250000000
// ns. Pass no negative value, as its remainder could be a negative nanosecond count, which
// utimensat refuses.
void setModificationDate(const QString& path, qint64 milliseconds)
{
    const timespec times[2] = {{milliseconds / 1000, (milliseconds % 1000) * 1000000},
                               {milliseconds / 1000, (milliseconds % 1000) * 1000000}};
    // With AT_SYMLINK_NOFOLLOW a link is stamped itself, not its target. A failed ASSERT leaves
    // just this helper; the calling test runs on and fails later on the date.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The result points into the vector that was passed in, so that vector must outlive it and stay
// unchanged. An absent name gives nullptr, which callers have to rule out before they look at the
// attributes.
const FileManager::Entry* entryNamed(const std::vector<FileManager::Entry>& entries, const QString& name)
{
    for (const FileManager::Entry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

class FileManagerTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test writes to paths built
    // from a directory that was never created.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }
    // Runs before the member's destructor does its own removal. Some tests leave names that are
    // not valid UTF-8, which a removal working with decoded names may not reach.
    void TearDown() override { ExactFileTree::remove(directory.path()); }

    // Joins and creates nothing, so it serves for missing entries as well. The name has to be
    // relative, because QTemporaryDir::filePath does not accept absolute ones.
    QString path(const QString& name) const { return directory.filePath(name); }

    // GoogleTest builds a new fixture object for each test, so tests never see each other's
    // entries.
    QTemporaryDir directory;
};

// The entries are made in another order than the expected one, so a listing in creation order
// would fail.
TEST_F(FileManagerTest, ListsHiddenEntriesInNameOrderWithoutDotEntries)
{
    TestSupport::writeFile(path(QStringLiteral("b.txt")), "b");
    TestSupport::writeFile(path(QStringLiteral(".hidden")), "");
    TestSupport::makeDirectory(path(QStringLiteral("A folder")));
    TestSupport::writeFile(path(QStringLiteral("a.txt")), "a");

    // Comparing whole lists checks order and count at once, so a stray "." or ".." fails too. The
    // first characters decide: "." is 0x2E, "A" 0x41, "a" 0x61 and "b" 0x62.
    EXPECT_EQ(FileManager::contentsOfDirectory(directory.path()),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("A folder"), QStringLiteral("a.txt"),
                           QStringLiteral("b.txt")}));
}

// More entries, with long names, than one read from the system returns: every one is listed once.
TEST_F(FileManagerTest, ALargeDirectoryIsListedWhole)
{
    const int count = 3000;
    QStringList expected;
    for (int index = 0; index < count; ++index) {
        // Padding to four digits makes name order equal to number order; without it "entry 10"
        // would sort before "entry 9". Each name has 11 + 200 = 211 bytes, so the 3000 names alone
        // take 633000 bytes.
        const QString name = QStringLiteral("entry %1 ").arg(index, 4, 10, QLatin1Char('0')) + QString(200, u'x');
        TestSupport::writeFile(path(name), "");
        expected.append(name);
    }
    EXPECT_EQ(FileManager::contentsOfDirectory(directory.path()), expected);
    // The typed listing is compared by count alone; its order and types have a test of their own
    // below.
    EXPECT_EQ(FileManager::contentsOfDirectoryWithTypes(directory.path()).size(), std::size_t(count));
}

TEST_F(FileManagerTest, MissingOrPlainFilePathsListNothing)
{
    TestSupport::writeFile(path(QStringLiteral("file")), "x");
    // The null path stands for a caller without a directory: it must list nothing, not the current
    // directory.
    for (const QString& listed : {path(QStringLiteral("missing")), path(QStringLiteral("file")), QString()}) {
        EXPECT_TRUE(FileManager::contentsOfDirectory(listed).isEmpty()) << listed.toStdString();
        EXPECT_TRUE(FileManager::contentsOfDirectoryWithAttributes(listed).empty()) << listed.toStdString();
    }
}

TEST_F(FileManagerTest, AttributesDescribeTheEntryItself)
{
    TestSupport::writeFile(path(QStringLiteral("notes.txt")), "0123456789");
    // Needs the helper to create "folder" on the way to "inner".
    TestSupport::makeDirectory(path(QStringLiteral("folder/inner")));
    TestSupport::writeFile(path(QStringLiteral("folder/inner/big")), QByteArray(100000, 'x'));
    // Has to follow the write, which would set the modification time to the present again.
    setModificationDate(path(QStringLiteral("notes.txt")), 1463046067250);

    const std::vector<FileManager::Entry> entries = FileManager::contentsOfDirectoryWithAttributes(directory.path());
    // Two entries, since a listing covers direct children and does not descend to "inner" or
    // "big".
    ASSERT_EQ(entries.size(), 2u);
    const FileManager::Entry* folder = entryNamed(entries, QStringLiteral("folder"));
    ASSERT_TRUE(folder && folder->attributes);
    // A directory's own size differs between file systems, so there is just an upper bound. Adding
    // up the contents would reach 100000 and fail.
    EXPECT_LT(folder->attributes->size, 100000u);
    const FileManager::Entry* notes = entryNamed(entries, QStringLiteral("notes.txt"));
    ASSERT_TRUE(notes && notes->attributes);
    EXPECT_EQ(notes->attributes->size, 10u);
    // The 250 ms at the end show that fractions of a second survive; whole seconds would give
    // 1463046067000. The time zone needs its own check, because the count since the epoch is the
    // same in every zone.
    EXPECT_EQ(notes->attributes->modificationDate.toMSecsSinceEpoch(), 1463046067250);
    EXPECT_EQ(notes->attributes->modificationDate.timeSpec(), Qt::UTC);

    // Asking for the one item must give the same values as the listing did, and an item that is
    // not there gives no attributes at all.
    const std::optional<FileManager::Attributes> item = FileManager::attributesOfItem(path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->size, 10u);
    EXPECT_EQ(item->modificationDate.toMSecsSinceEpoch(), 1463046067250);
    EXPECT_FALSE(FileManager::attributesOfItem(path(QStringLiteral("gone"))));
}

TEST_F(FileManagerTest, LinksAreListedAndExaminedWithoutFollowingThem)
{
    TestSupport::writeFile(path(QStringLiteral("target")), QByteArray(5000, 'x'));
    // The link text is relative and is resolved from the folder that holds the link, so the
    // working directory of the test does not matter.
    ASSERT_EQ(::symlink("target", QFile::encodeName(path(QStringLiteral("link"))).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path(QStringLiteral("dangling"))).constData()), 0);
    // Two links that name each other: following either one never arrives at a file, and the system
    // gives up with an error.
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(path(QStringLiteral("loop-a"))).constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(path(QStringLiteral("loop-b"))).constData()), 0);

    const std::vector<FileManager::Entry> entries = FileManager::contentsOfDirectoryWithAttributes(directory.path());
    ASSERT_EQ(entries.size(), 5u);
    for (const FileManager::Entry& entry : entries) {
        // Attributes are optional for each entry, so they are checked before use. The dangling
        // link and the loop must have them as well, which works only if the link itself is
        // examined.
        ASSERT_TRUE(entry.attributes) << entry.name.toStdString();
        if (entry.name != QStringLiteral("target")) {
            // A link's size is the length of its text, such as 6 bytes for "target". Following
            // "link" would report 5000.
            EXPECT_LT(entry.attributes->size, 100u) << entry.name.toStdString();
        }
    }

    // Existence is the one question here that follows links: a link to a file exists, while a
    // dangling link or a loop does not. The attributes of the same dangling link are still there,
    // because they belong to the link.
    EXPECT_TRUE(FileManager::fileExists(path(QStringLiteral("link"))));
    EXPECT_FALSE(FileManager::fileExists(path(QStringLiteral("dangling"))));
    EXPECT_FALSE(FileManager::fileExists(path(QStringLiteral("loop-a"))));
    EXPECT_TRUE(FileManager::attributesOfItem(path(QStringLiteral("dangling"))));
    EXPECT_FALSE(FileManager::isReadableDirectory(path(QStringLiteral("loop-a"))));
}

TEST_F(FileManagerTest, TheTypeOfAnItemIsTheEntryItself)
{
    TestSupport::writeFile(path(QStringLiteral("file")), "x");
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder"))));
    ASSERT_EQ(::symlink("folder", QFile::encodeName(path(QStringLiteral("folder-link"))).constData()), 0);
    // Creating a pipe does not open it, so nothing here waits for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);

    using Type = FileManager::EntryType;
    // The link leads to a folder and must still count as a link. A path with nothing behind it has
    // a type value of its own, so callers need no separate existence check.
    const QList<std::pair<QString, Type>> cases = {
        {QStringLiteral("file"), Type::RegularFile},   {QStringLiteral("folder"), Type::Directory},
        {QStringLiteral("folder-link"), Type::SymbolicLink}, {QStringLiteral("fifo"), Type::Other},
        {QStringLiteral("nothing"), Type::Missing},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(FileManager::typeOfItem(path(name)), type) << name.toStdString();
}

TEST_F(FileManagerTest, ATypedListingHasTheNameOrderAndEachEntrysOwnType)
{
    TestSupport::writeFile(path(QStringLiteral("file")), "x");
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("Folder"))));
    ASSERT_EQ(::symlink("Folder", QFile::encodeName(path(QStringLiteral("folder-link"))).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path(QStringLiteral("dangling"))).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral(".fifo"))).constData(), 0600), 0);

    using Type = FileManager::EntryType;
    const std::vector<FileManager::TypedEntry> entries = FileManager::contentsOfDirectoryWithTypes(directory.path());
    QStringList names;
    for (const FileManager::TypedEntry& entry : entries) {
        names.append(entry.name);
        // Ties the type found while listing to the one found by asking for the single path,
        // whatever the entry is.
        EXPECT_EQ(entry.type, FileManager::typeOfItem(path(entry.name))) << entry.name.toStdString();
    }
    EXPECT_EQ(names, FileManager::contentsOfDirectory(directory.path()));
    // "Folder" comes before "dangling" because capitals sort before small letters by character
    // code; an order that ignores case would put it after "file".
    const QList<std::pair<QString, Type>> cases = {
        {QStringLiteral(".fifo"), Type::Other},      {QStringLiteral("Folder"), Type::Directory},
        {QStringLiteral("dangling"), Type::SymbolicLink}, {QStringLiteral("file"), Type::RegularFile},
        {QStringLiteral("folder-link"), Type::SymbolicLink},
    };
    // Must be fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(entries.size(), std::size_t(cases.size()));
    for (std::size_t index = 0; index < entries.size(); ++index) {
        EXPECT_EQ(entries[index].name, cases[qsizetype(index)].first);
        EXPECT_EQ(entries[index].type, cases[qsizetype(index)].second) << entries[index].name.toStdString();
    }
    EXPECT_TRUE(FileManager::contentsOfDirectoryWithTypes(path(QStringLiteral("file"))).empty());
    EXPECT_TRUE(FileManager::contentsOfDirectoryWithTypes(path(QStringLiteral("nothing"))).empty());
}

TEST_F(FileManagerTest, OddNamesAreListedWithTheirAttributes)
{
    // These bytes cannot be UTF-8: 0xE9 announces two continuation bytes but "-" follows, and 0xFF
    // never occurs in UTF-8. The file is therefore made from raw bytes, without passing through a
    // QString.
    const QByteArray invalidUtf8 = QFile::encodeName(directory.path()) + "/caf\xe9-\xff.txt";
    const int descriptor = ::open(invalidUtf8.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "abc", 3), 3);
    ::close(descriptor);
    // 251 + 4 = 255 bytes, the longest name common Linux file systems take. The check below
    // confirms that each character encodes to one byte.
    const QString longName = QString(251, u'n') + QStringLiteral(".txt");
    ASSERT_EQ(QFile::encodeName(longName).size(), 255);
    TestSupport::writeFile(path(longName), "12345");

    const std::vector<FileManager::Entry> entries = FileManager::contentsOfDirectoryWithAttributes(directory.path());
    ASSERT_EQ(entries.size(), 2u);
    // The lookup succeeds only if the listing decodes names in the same way as FileNameCodec.
    const FileManager::Entry* odd = entryNamed(entries, FileNameCodec::decode("caf\xe9-\xff.txt"));
    ASSERT_TRUE(odd && odd->attributes);
    EXPECT_EQ(odd->attributes->size, 3u);
    const FileManager::Entry* longEntry = entryNamed(entries, longName);
    ASSERT_TRUE(longEntry && longEntry->attributes);
    EXPECT_EQ(longEntry->attributes->size, 5u);
    // The plain listing must not drop either name.
    EXPECT_EQ(FileManager::contentsOfDirectory(directory.path()).size(), 2);
}

TEST_F(FileManagerTest, PathsBuiltFromUndecodableNamesReachTheEntry)
{
    // Both invalid forms appear in the folder name: 0xE9 without its continuation bytes, and 0xC3
    // followed by "(" where a continuation byte belongs.
    const QByteArray folder = QFile::encodeName(directory.path()) + "/D\xe9vice \xc3(";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const int descriptor = ::open((folder + "/n\xff.plist").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, "plist", 5), 5);
    ::close(descriptor);

    const QStringList names = FileManager::contentsOfDirectory(directory.path());
    ASSERT_EQ(names.size(), 1);
    const QString folderPath = directory.path() + u'/' + names.first();
    // This round trip carries the rest of the test: the name from the listing, joined to its
    // parent and encoded again, must give the very bytes on disk. If one byte changed, the calls
    // below would look for another entry.
    EXPECT_EQ(FileNameCodec::encode(folderPath), folder);
    EXPECT_TRUE(FileManager::isReadableDirectory(folderPath));
    EXPECT_TRUE(FileManager::fileExists(folderPath));
    const QStringList inside = FileManager::contentsOfDirectory(folderPath);
    ASSERT_EQ(inside.size(), 1);
    const QString file = folderPath + u'/' + inside.first();
    // The fallback keeps an empty optional from being dereferenced, so a missing entry is reported
    // as a failed comparison.
    EXPECT_EQ(FileManager::attributesOfItem(file).value_or(FileManager::Attributes{}).size, 5u);
    EXPECT_EQ(FileManager::contentsOfRegularFile(file, 100), QByteArray("plist"));
    EXPECT_EQ(FileManager::contentsOfDirectoryWithAttributes(folderPath).size(), 1u);
}

TEST_F(FileManagerTest, ANulCharacterNamesNothing)
{
    TestSupport::makeDirectory(path(QStringLiteral("real")));
    TestSupport::writeFile(path(QStringLiteral("real/file")), "x");
    // A C string ends at the first NUL, so a system call given this path would see just "real",
    // which exists and is readable. Each call must refuse the path itself, or it would answer for
    // the wrong entry.
    const QString cut = path(QStringLiteral("real")) + QChar(u'\0') + QStringLiteral("/ignored");

    EXPECT_FALSE(FileManager::fileExists(cut));
    EXPECT_FALSE(FileManager::isReadableDirectory(cut));
    EXPECT_FALSE(FileManager::attributesOfItem(cut));
    EXPECT_TRUE(FileManager::contentsOfDirectory(cut).isEmpty());
    // Here the cut would lead to a real file whose one byte fits the limit of 10, so only the
    // refusal can give an empty result.
    EXPECT_FALSE(FileManager::contentsOfRegularFile(path(QStringLiteral("real/file")) + QChar(u'\0'), 10));
}

TEST_F(FileManagerTest, ReadableDirectoryTest)
{
    TestSupport::makeDirectory(path(QStringLiteral("folder")));
    TestSupport::writeFile(path(QStringLiteral("file")), "x");

    EXPECT_TRUE(FileManager::isReadableDirectory(path(QStringLiteral("folder"))));
    EXPECT_FALSE(FileManager::isReadableDirectory(path(QStringLiteral("file"))));
    EXPECT_FALSE(FileManager::isReadableDirectory(path(QStringLiteral("missing"))));
    // A null path is no directory, not the current one.
    EXPECT_FALSE(FileManager::isReadableDirectory(QString()));
}

TEST_F(FileManagerTest, UnreadableDirectoryListsNothing)
{
    const QString locked = path(QStringLiteral("locked"));
    TestSupport::writeFile(locked + QStringLiteral("/inside"), "x");
    // Comes after the write, which mode 0 would prevent. The mode is restored at the end so that
    // TearDown can enter the folder again.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    {
        // Mode bits do not hold back root, so the checks run while this object lives, and it is
        // gone before the mode is restored. The parent directory is checked first to show that it
        // is still reachable, so the refusals that follow are due to "locked" alone.
        const OrdinaryUserAccess ordinaryUser(directory.path());
        EXPECT_TRUE(FileManager::isReadableDirectory(directory.path()));
        EXPECT_FALSE(FileManager::isReadableDirectory(locked));
        EXPECT_TRUE(FileManager::contentsOfDirectory(locked).isEmpty());
        EXPECT_TRUE(FileManager::contentsOfDirectoryWithAttributes(locked).empty());
    }

    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

}

// The limit is inclusive and never shortens a result: 10 bytes are read whole at limit 10, while
// limit 9 gives nothing, not the first 9 bytes.
TEST(FileManagerContents, RegularFilesOnlyWithinTheLimit)
{
    QTemporaryDir directory;
    const QString small = directory.filePath(QStringLiteral("small"));
    const QString empty = directory.filePath(QStringLiteral("empty"));
    const QString pipe = directory.filePath(QStringLiteral("pipe"));
    const QString link = directory.filePath(QStringLiteral("link"));
    TestSupport::writeFile(small, QByteArray("0123456789"));
    TestSupport::writeFile(empty, QByteArray());
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(small, link));

    // No value means the read was refused. An empty array is a successful read of an empty file,
    // and the comparison keeps the two apart.
    struct Case {
        QString path;
        qint64 limit;
        std::optional<QByteArray> expected;
    };
    // The entries that are not plain files mostly get a limit of 1 << 20 = 1048576 bytes, so their
    // refusal does not hinge on a small limit. /dev/zero would never reach an end.
    const Case cases[] = {
        {small, 10, QByteArray("0123456789")},
        {small, 9, std::nullopt},
        // A link is never followed, wherever it leads; nothing on /proc is opened.
        {link, 10, std::nullopt},
        {QStringLiteral("/proc/self/status"), 1 << 20, std::nullopt},
        {empty, 10, QByteArray()},
        {directory.path(), 1 << 20, std::nullopt},
        {pipe, 1 << 20, std::nullopt},
        {directory.filePath(QStringLiteral("missing")), 10, std::nullopt},
        {QStringLiteral("/dev/zero"), 1 << 20, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileManager::contentsOfRegularFile(c.path, c.limit), c.expected) << c.path.toStdString();
}
