/*
 * Checks the file helpers for the user's Documents folder and for bundle resources: building
 * paths, creating directories, listing, making editable copies, and saving and loading property
 * lists. Each test gets a temporary home, its own log file and a handler that collects system log
 * messages, so both results and reported errors can be compared. Files shipped in the main bundle
 * lie outside the temporary directory and are removed separately when the test ends.
 */
#include "FileOrganizer.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "SystemLog.h"
#include "HomeOverride.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Points the user's home (and so the Documents folder) at a temporary directory.
class FileOrganizerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        // Only the path is set here. The Documents folder does not exist yet, which several tests
        // rely on, and the others create it themselves.
        home = std::make_unique<HomeOverride>(directory.filePath(QStringLiteral("home")));
        documents = directory.filePath(QStringLiteral("home/Documents"));
        logPath = directory.filePath(QStringLiteral("Logs/Test.log"));
        DXLCLLogFile::setPath(logPath);
        // The handler refers to this fixture, so it has to be taken out again before the fixture
        // is destroyed.
        SystemLog::setHandler([this](const QString& message) { systemLog.append(message); });
    }

    void TearDown() override
    {
        SystemLog::setHandler({});
        DXLCLLogFile::reset();
        home.reset();
        // Set only by tests that ship a file. The temporary directory does not cover it, so it
        // would otherwise stay in the bundle's resources.
        if (!shippedPath.isEmpty())
            QFile::remove(shippedPath);
    }

    QString logText() const { return QString::fromUtf8(TestSupport::readFile(logPath)); }

    // A file in the main bundle's resources, removed again after the test.
    QString ship(const QByteArray& content)
    {
        const QString resources = Bundle::mainBundle()->resourcePath();
        TestSupport::makeDirectory(resources);
        // The process number keeps test programs that run at the same time from using the same
        // file.
        const QString name = QStringLiteral("organizer-test-%1.txt").arg(QCoreApplication::applicationPid());
        // Only one path is remembered for the cleanup, so a test should ship at most one file.
        shippedPath = resources + u'/' + name;
        TestSupport::writeFile(shippedPath, content);
        return name;
    }

    QTemporaryDir directory;
    std::unique_ptr<HomeOverride> home;
    QString documents;
    QString logPath;
    QString shippedPath;
    QStringList systemLog;
};

}

TEST_F(FileOrganizerTest, WriteablePathsAreInTheDocumentsFolderWhetherOrNotAnythingIsThere)
{
    EXPECT_EQ(FileOrganizer::writeableDirectory(), documents);
    EXPECT_EQ(FileOrganizer::writeableFilePath(QStringLiteral("bugreport.zip")), documents + QStringLiteral("/bugreport.zip"));
    EXPECT_EQ(FileOrganizer::writeableFilePath(QStringLiteral("sub/a.plist")), documents + QStringLiteral("/sub/a.plist"));
    // Asking for a path, even one in a subfolder, must not touch the disk.
    EXPECT_FALSE(QFileInfo::exists(documents)) << "nothing is created";

    EXPECT_EQ(FileOrganizer::writeableFilePathIfExists(QStringLiteral("bugreport.zip")), std::nullopt);
    TestSupport::writeFile(documents + QStringLiteral("/bugreport.zip"), "PK");
    TestSupport::makeDirectory(documents + QStringLiteral("/sub"));
    EXPECT_EQ(FileOrganizer::writeableFilePathIfExists(QStringLiteral("bugreport.zip")),
              std::optional<QString>(documents + QStringLiteral("/bugreport.zip")));
    // A directory counts as existing just as a file does.
    EXPECT_EQ(FileOrganizer::writeableFilePathIfExists(QStringLiteral("sub")),
              std::optional<QString>(documents + QStringLiteral("/sub")));
}

TEST_F(FileOrganizerTest, EnsuringADirectoryCreatesItsParentsAndAcceptsAnExistingOne)
{
    EXPECT_TRUE(FileOrganizer::ensureWriteableFilePath(QStringLiteral("a/b/c")));
    EXPECT_TRUE(QFileInfo(documents + QStringLiteral("/a/b/c")).isDir());
    // The second call finds the directory in place and still succeeds, and neither call writes to
    // the log.
    EXPECT_TRUE(FileOrganizer::ensureWriteableFilePath(QStringLiteral("a/b/c")));
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}

TEST_F(FileOrganizerTest, EnsuringADirectoryWhereAFileIsLogsAndFails)
{
    TestSupport::writeFile(documents + QStringLiteral("/taken"), "file");
    EXPECT_FALSE(FileOrganizer::ensureWriteableFilePath(QStringLiteral("taken")));
    // Here the file stands in the middle of the path and not at its end. Each of the two failures
    // adds one error entry, hence the counts of 2.
    EXPECT_FALSE(FileOrganizer::ensureWriteableFilePath(QStringLiteral("taken/inner")));
    EXPECT_EQ(logText().count(QStringLiteral("ERR :")), 2);
    EXPECT_EQ(logText().count(QStringLiteral("Error Creating Directory: ")), 2);
}

TEST_F(FileOrganizerTest, ListingsAreFilteredInNameOrderAndAbsentWhenTheDirectoryIsMissing)
{
    // A missing directory gives no list at all, which callers can tell from an empty one. An empty
    // filter accepts every name.
    EXPECT_EQ(FileOrganizer::writeableFilesMatching({}), std::nullopt);
    for (const char* name : {"b.plist", "a.plist", ".hidden", "c.txt"})
        TestSupport::writeFile(documents + u'/' + QString::fromLatin1(name), "x");
    TestSupport::makeDirectory(documents + QStringLiteral("/d.plist"));

    // Hidden files and directories are listed too, and the dot sorts before the letters.
    EXPECT_EQ(FileOrganizer::writeableFilesMatching({}),
              std::optional<QStringList>({QStringLiteral(".hidden"), QStringLiteral("a.plist"), QStringLiteral("b.plist"),
                                          QStringLiteral("c.txt"), QStringLiteral("d.plist")}));
    EXPECT_EQ(FileOrganizer::writeableFilesMatching([](const QString& name) { return name.endsWith(QStringLiteral(".plist")); }),
              std::optional<QStringList>({QStringLiteral("a.plist"), QStringLiteral("b.plist"), QStringLiteral("d.plist")}));
}

TEST_F(FileOrganizerTest, BundlePathsAreInTheBundlesResourceDirectory)
{
    // The directory does not exist yet, so the first checks show that bundle paths are built
    // without looking at the disk and that a listing is absent.
    const QString resources = directory.filePath(QStringLiteral("Other.bundle/Resources"));
    const Bundle bundle({}, resources);
    EXPECT_EQ(FileOrganizer::bundleFilePath(QStringLiteral("help.rtf"), bundle), resources + QStringLiteral("/help.rtf"));
    EXPECT_EQ(FileOrganizer::bundleFilePath(QStringLiteral("help.rtf")),
              Bundle::mainBundle()->resourcePath() + QStringLiteral("/help.rtf"));
    EXPECT_EQ(FileOrganizer::bundleFilesMatching({}, bundle), std::nullopt);

    TestSupport::writeFile(resources + QStringLiteral("/needle.hhh"), "h");
    TestSupport::writeFile(resources + QStringLiteral("/needle.swifttt"), "s");
    // Only the name ending in h passes: "needle.hhh" does, "needle.swifttt" does not.
    EXPECT_EQ(FileOrganizer::bundleFilesMatching([](const QString& name) { return name.endsWith(u'h'); }, bundle),
              std::optional<QStringList>(QStringList{QStringLiteral("needle.hhh")}));
}

TEST_F(FileOrganizerTest, AnEditableCopyIsMadeOnceAndRebuiltOnRequest)
{
    const QString name = ship("shipped");
    TestSupport::makeDirectory(documents);
    const QString copy = documents + u'/' + name;

    // True means that a copy was attempted. The second call finds the edited file, returns false
    // and leaves the edit alone.
    EXPECT_TRUE(FileOrganizer::createEditableCopyOfFileIfNeeded(name));
    EXPECT_EQ(TestSupport::readFile(copy), QByteArrayLiteral("shipped"));
    TestSupport::writeFile(copy, "edited");
    EXPECT_FALSE(FileOrganizer::createEditableCopyOfFileIfNeeded(name));
    EXPECT_EQ(TestSupport::readFile(copy), QByteArrayLiteral("edited"));

    // Unlike the call above, this one replaces an existing copy, so the edit is lost.
    FileOrganizer::createEditableCopyOfFile(name);
    EXPECT_EQ(TestSupport::readFile(copy), QByteArrayLiteral("shipped"));

    // Only removes the copy. The new one is made by the next call that finds it missing.
    FileOrganizer::forceRebuildEditable(name);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(FileOrganizer::createEditableCopyOfFileIfNeeded(name));
    FileOrganizer::removeEditableFile(name);
    EXPECT_FALSE(QFileInfo::exists(copy));
    // Removing a copy that is already gone must be harmless.
    FileOrganizer::removeEditableFile(name);
}

TEST_F(FileOrganizerTest, AnEditableCopyOfAReadOnlyFileCanBeEdited)
{
    const QString name = ship("shipped");
    // A plain file copy takes over the permissions of its source, so the copy would be read-only
    // unless the owner's write permission is added afterwards.
    QFile::setPermissions(shippedPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TestSupport::makeDirectory(documents);
    EXPECT_TRUE(FileOrganizer::createEditableCopyOfFileIfNeeded(name));
    EXPECT_TRUE(QFile::permissions(documents + u'/' + name) & QFileDevice::WriteOwner);
}

TEST_F(FileOrganizerTest, ACopyThatFailsStillCountsAsAttempted)
{
    // The result tells that there was no copy yet and one was tried, not that it succeeded.
    EXPECT_TRUE(FileOrganizer::createEditableCopyOfFileIfNeeded(QStringLiteral("not-shipped.txt")));
    EXPECT_FALSE(QFileInfo::exists(documents + QStringLiteral("/not-shipped.txt")));
}

TEST_F(FileOrganizerTest, RemovingAnEditableCopyNeverEmptiesADirectory)
{
    TestSupport::writeFile(documents + QStringLiteral("/folder/keep.txt"), "keep");
    FileOrganizer::removeEditableFile(QStringLiteral("folder"));
    // An empty name leads to the Documents folder itself, so this must not remove it or what it
    // contains.
    FileOrganizer::removeEditableFile(QString());
    EXPECT_EQ(TestSupport::readFile(documents + QStringLiteral("/folder/keep.txt")), QByteArrayLiteral("keep"));
}

TEST_F(FileOrganizerTest, DictionariesAndArraysRoundTripAsXmlPropertyLists)
{
    TestSupport::makeDirectory(documents);
    // Mixes text beyond ASCII, an integer and a nested list with a boolean and a fraction, so that
    // the types have to survive as well as the values.
    const QVariantMap dictionary{{QStringLiteral("name"), QStringLiteral(u"Grüße")},
                                 {QStringLiteral("count"), 3LL},
                                 {QStringLiteral("list"), QVariantList{true, 1.5}}};
    FileOrganizer::saveDictionary(dictionary, QStringLiteral("settings.plist"));
    // Shows that the file is in the XML form and not the binary one.
    EXPECT_TRUE(TestSupport::readFile(documents + QStringLiteral("/settings.plist")).startsWith("<?xml"));
    EXPECT_EQ(FileOrganizer::loadDictionary(QStringLiteral("settings.plist")), dictionary);

    const QVariantList array{QStringLiteral("a"), 2LL};
    FileOrganizer::saveArray(array, QStringLiteral("list.plist"));
    EXPECT_EQ(FileOrganizer::loadArray(QStringLiteral("list.plist")), array);
    EXPECT_TRUE(systemLog.isEmpty());
}

TEST_F(FileOrganizerTest, LoadingSomethingElseGivesAnEmptyCollection)
{
    TestSupport::makeDirectory(documents);
    FileOrganizer::saveArray({QStringLiteral("a")}, QStringLiteral("array.plist"));
    FileOrganizer::saveDictionary({{QStringLiteral("a"), 1}}, QStringLiteral("dictionary.plist"));
    TestSupport::writeFile(documents + QStringLiteral("/garbage.plist"), "this is no property list");
    TestSupport::makeDirectory(documents + QStringLiteral("/folder.plist"));

    // Both files are valid property lists, but of the other kind at the top level.
    EXPECT_TRUE(FileOrganizer::loadDictionary(QStringLiteral("array.plist")).isEmpty());
    EXPECT_TRUE(FileOrganizer::loadArray(QStringLiteral("dictionary.plist")).isEmpty());
    // Unreadable content, a missing file and a directory all end the same way, so a caller cannot
    // tell them from an empty collection.
    for (const QString& name : {QStringLiteral("garbage.plist"), QStringLiteral("missing.plist"), QStringLiteral("folder.plist")}) {
        EXPECT_TRUE(FileOrganizer::loadDictionary(name).isEmpty()) << name.toStdString();
        EXPECT_TRUE(FileOrganizer::loadArray(name).isEmpty()) << name.toStdString();
    }
}

TEST_F(FileOrganizerTest, AFailedSaveLeavesNoFileAndTellsTheSystemLog)
{
    TestSupport::makeDirectory(documents);
    const QString path = documents + QStringLiteral("/settings.plist");
    // An older file is put in place first, to show that a failed save removes it and does not
    // leave outdated settings behind.
    TestSupport::writeFile(path, "stale");

    // A URL object is not one of the types a property list can hold, so this save fails because of
    // its content. The array below fails because its directory is missing.
    FileOrganizer::saveDictionary({{QStringLiteral("url"), QUrl(QStringLiteral("http://127.0.0.1/"))}},
                                  QStringLiteral("settings.plist"));
    EXPECT_FALSE(QFileInfo::exists(path));
    FileOrganizer::saveArray({1}, QStringLiteral("missing/list.plist"));
    // The messages give the name as it was passed in, not the full path.
    EXPECT_EQ(systemLog, QStringList({QStringLiteral("Failed to write settings.plist, deleting"),
                                      QStringLiteral("Failed to write missing/list.plist, deleting")}));
}
