/*
 * Runs the save, load and reset of an application's data container against a temporary home and
 * checks the resulting trees on disk. Most tests write a device with one application, take a
 * snapshot, run an operation through the fixture and compare snapshots, so a stray or lost file
 * shows up as well as a wrong status. The refusal cases share one test which demands that nothing
 * changed. The last tests lay out by hand what an interrupted operation leaves behind, a staging
 * folder with its journal or an unfinished package, and let recovery deal with it.
 */
#include "QtPrinters.h"

#include "DirectoryExchange.h"
#include "DirectoryLock.h"
#include "EnvironmentOverride.h"
#include "ExactFileTree.h"
#include "FileNameCodec.h"
#include "FileTree.h"
#include "OrdinaryUserAccess.h"
#include "SimulatorHome.h"
#include "TWDataJournal.h"
#include "TWDataOperation.h"
#include "TWDataPackage.h"
#include "TWDataRecovery.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kApp = QStringLiteral("com.example.app");
// The device's directory name differs from its UDID, so the confirmation test can tell that the
// message names the UDID and not the directory.
const QString kDevice = QStringLiteral("DEVICE-1");
const QString kUDID = QStringLiteral("UDID-1");

// Holds the home, a private Trash and the path of the container under test. The container path
// stays empty until writeDevice is called, so tests that use it must call that first.
class TWDataOperationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(trashHome.isValid());
        // Made here because packages are written to it and snapshots read it, also in tests that
        // add no package themselves.
        TestSupport::makeDirectory(home.downloadsPath());
    }
    // What a reset moved to the Trash has the names of the container's files.
    void TearDown() override { ExactFileTree::remove(trashHome.path()); }

    // A device (booted when asked) with the application, whose container holds its metadata,
    // Documents, Library, a link out of the container and a name that is not UTF-8.
    void writeDevice(bool booted = false)
    {
        QVariantMap info = SimulatorHome::deviceInfo(QStringLiteral("iPhone"), kUDID,
                                                     QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-0"));
        // The state is the only difference between a booted and a shut-down device here, and it
        // decides whether a load or reset asks first.
        info.insert(QStringLiteral("state"), booted ? 3 : 1);
        home.addDevice(kDevice, info);
        // The version 3.1 is what the saved package is later expected to report.
        home.addApplication(kDevice, QStringLiteral("BUNDLE-1"), SimulatorHome::appInfo(kApp, QStringLiteral("App"), QStringLiteral("3.1")));
        container = home.addDataContainer(kDevice, QStringLiteral("CONTAINER-1"),
                                          {{QStringLiteral("notes.txt"), "notes"}, {QStringLiteral("store.sqlite"), TestSupport::binaryPattern(50000)}});
        // The metadata names the application as the owner of the container. It also serves as the
        // file that a save must leave out and that a load and a reset must keep.
        SimulatorHome::writeContainerMetadata(container, kApp);
        TestSupport::writeFile(container + QStringLiteral("/Library/Preferences/com.example.app.plist"), "prefs");
        TestSupport::makeDirectory(container + QStringLiteral("/tmp"));
        // Leads out of the container, so a copy has to carry the link itself; following it would
        // bring in a file that is not the application's.
        ASSERT_EQ(::symlink("/etc/hostname", FileNameCodec::encode(container + QStringLiteral("/Documents/outside")).constData()), 0);
        // Put together as raw bytes, since a lone e9 byte is not valid UTF-8 and a path passed
        // through QString could not be relied on to keep it.
        const QByteArray odd = FileNameCodec::encode(container) + "/Documents/r\xe9sum\xe9.txt";
        // One check covers both calls: if open fails it gives -1, and closing -1 fails too.
        ASSERT_EQ(::close(::open(odd.constData(), O_WRONLY | O_CREAT, 0644)), 0);
    }

    TWDataOperation::Target target() const
    {
        // The device is read from disk on every call, so each operation gets a target that matches
        // the present state, even after an earlier load or reset replaced the container.
        const std::shared_ptr<TWSimulatorDevice> device = home.readDevice(kDevice);
        const std::optional<TWDataOperation::Target> found =
            device ? TWDataOperation::Target::of(*device->applicationForIdentifier(kApp)) : std::nullopt;
        // A fatal assertion cannot be used in a function that returns a value, so a missing target
        // is recorded as a failure and an empty one is handed back.
        EXPECT_TRUE(found);
        return found.value_or(TWDataOperation::Target());
    }

    TWDataOperation::Result run(TWDataOperation::Kind kind, const QString& package = QString(), bool confirmed = false)
    {
        // The confirmation is off unless a test asks for it, so an operation that needs one comes
        // back with that status instead of going ahead.
        TWDataOperation::Request request;
        request.kind = kind;
        request.target = target();
        request.packageFolder = home.downloadsPath();
        request.package = package;
        request.confirmed = confirmed;
        // Declared before the operation that is given it, and so still there for the whole run,
        // which finishes before this function returns.
        CopyProgress progress;
        return TWDataOperation(request, progress).run();
    }

    // A package of that application with one document.
    QString writePackage(const QString& name, const QString& identifier)
    {
        return home.addPackage(name, SimulatorHome::packageInfo(identifier), {{QStringLiteral("loaded.txt"), "loaded"}});
    }

    // The whole home as the user sees it: devices and Downloads (the log aside).
    TreeSnapshot::Snapshot everything() const
    {
        TreeSnapshot::Snapshot snapshot = TreeSnapshot::of(home.devicesPath());
        const TreeSnapshot::Snapshot downloads = TreeSnapshot::of(home.downloadsPath());
        // The prefix keeps the two trees apart in one map; without it a path found in both would
        // replace the other's entry and hide a change.
        for (auto entry = downloads.begin(); entry != downloads.end(); ++entry)
            snapshot.insert("Downloads/" + entry.key(), entry.value());
        return snapshot;
    }

    SimulatorHome home;
    // Must be declared before dataHome, whose initial value is this directory's path. Destruction
    // goes the other way round, so the override ends before the directory goes away.
    QTemporaryDir trashHome;
    // The desktop Trash lies in a Trash folder under XDG_DATA_HOME, so a reset fills this
    // temporary one and not that of the user running the tests.
    const EnvironmentOverride dataHome{"XDG_DATA_HOME", trashHome.path().toUtf8()};
    QString container;
};

TEST_F(TWDataOperationTest, SaveWritesAPackageTheDownloadsTableLists)
{
    writeDevice();
    const TWDataOperation::Result saved = run(TWDataOperation::Kind::Save);
    ASSERT_EQ(saved.status, TWDataOperation::Status::Done) << saved.message.toStdString();
    // Compares the identifier with the space after it, 16 characters here, and leaves the rest of
    // the name open.
    EXPECT_EQ(QFileInfo(saved.package).fileName().left(kApp.size() + 1), kApp + u' ');
    EXPECT_TRUE(saved.package.endsWith(QStringLiteral(".xcappdata")));
    EXPECT_EQ(saved.files, 5u);

    // Reads the package back with the function that lists Downloads, so a package that the table
    // could not show would fail here.
    const auto packages = TWSimulatorApplication::allDownloadContainers(home.downloadsPath());
    ASSERT_EQ(packages.value(kApp).size(), 1u);
    EXPECT_EQ(packages.value(kApp).front()->appVersion(), std::optional<QString>(QStringLiteral("3.1")));
    EXPECT_EQ(packages.value(kApp).front()->fileCount(), 4u);
    // The container's own record stays with the container.
    EXPECT_FALSE(QFileInfo::exists(saved.package + QStringLiteral("/AppData/") + TWDataOperation::kMetadataFileName));
    // Hidden entries are counted too, because an unfinished package has a name that begins with a
    // dot and would otherwise go unnoticed.
    EXPECT_EQ(QDir(home.downloadsPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(TWDataOperationTest, LoadingASavedPackageGivesBackTheSameTreeInTheSameDirectory)
{
    writeDevice();
    const TreeSnapshot::Snapshot original = TreeSnapshot::of(container);
    // Remembered so that the test can later tell a replaced directory from one whose contents were
    // changed in place.
    const std::optional<QString> identityBefore = FileTree::identity(container);
    const TWDataOperation::Result saved = run(TWDataOperation::Kind::Save);
    ASSERT_EQ(saved.status, TWDataOperation::Status::Done);

    // One file is added and one removed, so a load that merged the package into the container
    // would leave later.txt behind and fail.
    TestSupport::writeFile(container + QStringLiteral("/Documents/later.txt"), "later");
    ASSERT_TRUE(QFile::remove(container + QStringLiteral("/Documents/notes.txt")));
    const TreeSnapshot::Snapshot changed = TreeSnapshot::of(container);

    const TWDataOperation::Result loaded = run(TWDataOperation::Kind::Load, saved.package);
    ASSERT_EQ(loaded.status, TWDataOperation::Status::Done) << loaded.message.toStdString();
    // The original snapshot includes the container's metadata, which the package does not have, so
    // the load must have carried it over from the container.
    EXPECT_EQ(TreeSnapshot::of(container), original) << TreeSnapshot::describe(TreeSnapshot::of(container)).toStdString();
    // The path is the same but the directory is another one: the prepared tree took its place as a
    // whole.
    EXPECT_NE(FileTree::identity(container), identityBefore);
    EXPECT_FALSE(QFileInfo::exists(TWDataOperation::stagingRootOf(container)));

    // The backup undoes the load.
    ASSERT_FALSE(loaded.package.isEmpty());
    // The package named by a load is a backup of what was there just before it, so loading that
    // brings back later.txt and again drops notes.txt.
    const TWDataOperation::Result undone = run(TWDataOperation::Kind::Load, loaded.package);
    ASSERT_EQ(undone.status, TWDataOperation::Status::Done) << undone.message.toStdString();
    EXPECT_EQ(TreeSnapshot::of(container), changed);
}

TEST_F(TWDataOperationTest, ResetLeavesTheFreshFoldersAndTheMetadataAndTrashesTheRest)
{
    writeDevice();
    const TreeSnapshot::Snapshot original = TreeSnapshot::of(container);
    const TWDataOperation::Result reset = run(TWDataOperation::Kind::Reset);
    ASSERT_EQ(reset.status, TWDataOperation::Status::Done) << reset.message.toStdString();

    // The folders of a fresh container and the metadata, nothing else. The list is sorted because
    // the snapshot gives its keys in order, and the place of the metadata name depends on its
    // constant.
    QList<QByteArray> expected{"Documents", "Library", "Library/Caches", "Library/Preferences", "tmp",
                               TWDataOperation::kMetadataFileName.toUtf8()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TreeSnapshot::of(container).keys(), expected);

    const QStringList trashed = QDir(trashHome.path() + QStringLiteral("/Trash/files")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one folder: the old container goes to the Trash as a whole and not file by file.
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_TRUE(trashed.first().startsWith(kApp + QStringLiteral(" data "))) << trashed.first().toStdString();
    const TreeSnapshot::Snapshot inTrash = TreeSnapshot::of(trashHome.path() + QStringLiteral("/Trash/files/") + trashed.first());
    // The trashed tree still has the metadata, while the backup package compared below does not.
    EXPECT_EQ(inTrash, original);

    TreeSnapshot::Snapshot backup = TreeSnapshot::of(reset.package + QStringLiteral("/AppData"));
    TreeSnapshot::Snapshot withoutMetadata = original;
    withoutMetadata.remove(TWDataOperation::kMetadataFileName.toUtf8());
    EXPECT_EQ(backup, withoutMetadata);
}

// One case in which an operation must stop before it changes anything, with the status it should
// report.
struct Refusal {
    const char* name;
    TWDataOperation::Status status;
    // Prepares the case; answers the package to load, or empty for a reset.
    std::function<QString(TWDataOperationTest&, SimulatorHome&, const QString& container)> prepare;
};

// The parameter is an index into refusals() and not the case itself, which keeps the parameter a
// plain number; the readable name is looked up when the tests are registered.
class TWDataOperationRefusalTest : public TWDataOperationTest, public testing::WithParamInterface<int> {};

const std::vector<Refusal>& refusals()
{
    // Built at the first call, which comes while the tests are being registered, and kept for the
    // whole run, so references to a case stay valid.
    static const std::vector<Refusal> cases{
        {"PackageWithoutDescription", TWDataOperation::Status::Failed,
         [](TWDataOperationTest&, SimulatorHome& home, const QString&) {
             // Has application data but no AppDataInfo.plist, so nothing tells whose data it is.
             const QString package = home.downloadsPath() + QStringLiteral("/bare.xcappdata");
             TestSupport::writeFile(package + QStringLiteral("/AppData/Documents/a"), "a");
             return package;
         }},
        {"PackageWithoutAppData", TWDataOperation::Status::Failed,
         [](TWDataOperationTest&, SimulatorHome& home, const QString&) {
             // The reverse of the case before: a proper description for this application but no
             // AppData folder to load.
             const QString package = home.downloadsPath() + QStringLiteral("/empty.xcappdata");
             SimulatorHome::writePropertyList(package + QStringLiteral("/AppDataInfo.plist"),
                                              SimulatorHome::packageInfo(kApp), SimulatorHome::Format::Xml);
             return package;
         }},
        {"PackageOfAnotherApplication", TWDataOperation::Status::NeedsConfirmation,
         [](TWDataOperationTest&, SimulatorHome& home, const QString&) {
             // The package itself is complete and differs only in its identifier, so the answer is
             // a question to the user and not a failure.
             return home.addPackage(QStringLiteral("other.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.other")),
                                    {{QStringLiteral("b"), "b"}});
         }},
        {"UnreadableFileInThePackage", TWDataOperation::Status::Failed,
         [](TWDataOperationTest&, SimulatorHome& home, const QString&) {
             // The description fits the application, which leaves the file without any permissions
             // as the only obstacle.
             const QString package = home.addPackage(QStringLiteral("locked.xcappdata"), SimulatorHome::packageInfo(kApp),
                                                     {{QStringLiteral("locked.db"), "x"}});
             ::chmod(FileNameCodec::encode(package + QStringLiteral("/AppData/Documents/locked.db")).constData(), 0);
             return package;
         }},
        {"UnreadableFileInTheContainer", TWDataOperation::Status::Failed,
         [](TWDataOperationTest&, SimulatorHome&, const QString& container) {
             ::chmod(FileNameCodec::encode(container + QStringLiteral("/Documents/store.sqlite")).constData(), 0);
             // An empty answer selects a reset. Its backup cannot be complete while a file in the
             // container cannot be read, so the reset has to fail.
             return QString();
         }},
    };
    return cases;
}

TEST_P(TWDataOperationRefusalTest, ChangesNothing)
{
    const Refusal& refusal = refusals().at(std::size_t(GetParam()));
    writeDevice();
    // Comes after writeDevice, because one case changes the container, and before the snapshot, so
    // that the preparation itself does not count as a change.
    const QString package = refusal.prepare(*this, home, container);
    const TreeSnapshot::Snapshot before = everything();
    TWDataOperation::Result result;
    {
        // File modes do not hold back a superuser, so the run needs ordinary access for the locked
        // files to matter. The block ends the guard before the second snapshot, which is then
        // taken under the same conditions as the first.
        const OrdinaryUserAccess ordinaryUser(home.home());
        result = run(package.isEmpty() ? TWDataOperation::Kind::Reset : TWDataOperation::Kind::Load, package);
    }
    EXPECT_EQ(result.status, refusal.status) << result.message.toStdString();
    EXPECT_FALSE(result.message.isEmpty());
    // No package may be reported, since a refused operation must not leave a backup either; the
    // snapshot of Downloads below confirms it.
    EXPECT_TRUE(result.package.isEmpty());
    EXPECT_EQ(everything(), before);
}

// The range stops before its upper bound, so five cases give the indexes 0 to 4. The names become
// part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, TWDataOperationRefusalTest, testing::Range(0, int(refusals().size())),
                         [](const testing::TestParamInfo<int>& param) { return refusals().at(std::size_t(param.param)).name; });

TEST_F(TWDataOperationTest, ABootedDeviceNeedsAConfirmation)
{
    writeDevice(true);
    const TreeSnapshot::Snapshot before = everything();
    const TWDataOperation::Result asked = run(TWDataOperation::Kind::Reset);
    EXPECT_EQ(asked.status, TWDataOperation::Status::NeedsConfirmation);
    EXPECT_TRUE(asked.message.contains(kUDID)) << asked.message.toStdString();
    EXPECT_EQ(everything(), before);

    // The same request with the confirmation set goes through, so the booted state was the only
    // thing in the way.
    EXPECT_EQ(run(TWDataOperation::Kind::Reset, QString(), true).status, TWDataOperation::Status::Done);
    // Run without confirmation on the device that is still booted: a save only reads the container
    // and does not have to ask.
    EXPECT_EQ(run(TWDataOperation::Kind::Save).status, TWDataOperation::Status::Done);
}

TEST_F(TWDataOperationTest, TheMessageNamesTheUnreadableFile)
{
    writeDevice();
    // Lies deep in the container, so the message must give the full path and not just say that the
    // save failed.
    const QString locked = container + QStringLiteral("/Library/Preferences/com.example.app.plist");
    ::chmod(FileNameCodec::encode(locked).constData(), 0);
    const OrdinaryUserAccess ordinaryUser(home.home());
    const TWDataOperation::Result saved = run(TWDataOperation::Kind::Save);
    EXPECT_EQ(saved.status, TWDataOperation::Status::Failed);
    EXPECT_TRUE(saved.message.contains(locked)) << saved.message.toStdString();
}

TEST_F(TWDataOperationTest, RecoveryRollsBackAStagingFolderThatWasNotExchanged)
{
    writeDevice();
    const TreeSnapshot::Snapshot original = TreeSnapshot::of(container);
    // The layout of an operation cut short: a folder of its own under the staging root, with the
    // half-written tree in new.
    const QString staging = TWDataOperation::stagingRootOf(container) + QStringLiteral("/interrupted");
    TestSupport::writeFile(staging + QStringLiteral("/new/Documents/half"), "half");
    TWDataJournal journal;
    journal.container = container;
    // The identity belongs to the tree in staging. Since the container does not have it, recovery
    // can tell that the exchange never took place and that the staged tree is to be dropped.
    journal.stagedIdentity = FileTree::identity(staging + QStringLiteral("/new"));
    ASSERT_TRUE(journal.write(staging));

    TWDataRecovery::recover(home.locations());
    // The staging root goes as well, as no other operation has a folder in it.
    EXPECT_FALSE(QFileInfo::exists(TWDataOperation::stagingRootOf(container)));
    EXPECT_EQ(TreeSnapshot::of(container), original);
}

TEST_F(TWDataOperationTest, RecoveryFinishesAnExchangedStagingFolderAndSparesOneInUse)
{
    writeDevice();
    const QString root = TWDataOperation::stagingRootOf(container);
    const QString staging = root + QStringLiteral("/exchanged");
    TestSupport::writeFile(staging + QStringLiteral("/new/Documents/loaded.txt"), "loaded");
    TWDataJournal journal;
    journal.kind = TWDataJournal::Kind::Load;
    journal.container = container;
    // Has to be read before the exchange, because afterwards the path new leads to the old
    // container. Recovery then finds this identity at the container's path and knows that the load
    // went through.
    journal.stagedIdentity = FileTree::identity(staging + QStringLiteral("/new"));
    ASSERT_TRUE(journal.write(staging));
    QString failure;
    // Swaps the two directories, leaving the state of a program that stopped after the exchange
    // but before cleaning up.
    ASSERT_TRUE(DirectoryExchange::exchange(staging + QStringLiteral("/new"), container, failure));
    const QString busy = root + QStringLiteral("/busy");
    TestSupport::makeDirectory(busy);
    // Stands for another operation still at work. The lock must be held until after the recovery,
    // which is to skip the folder for that reason alone.
    const DirectoryLock held(busy);
    ASSERT_TRUE(held.isLocked());

    TWDataRecovery::recover(home.locations());
    EXPECT_FALSE(QFileInfo::exists(staging));
    EXPECT_TRUE(QFileInfo(busy).isDir());
    // The loaded tree stays in place and the old contents do not return. The metadata is absent
    // only because this test did not put any into new.
    EXPECT_EQ(TreeSnapshot::of(container).keys(), (QList<QByteArray>{"Documents", "Documents/loaded.txt"}));
}

TEST_F(TWDataOperationTest, RecoveryRemovesUnfinishedPackages)
{
    // The leading dot and prefix mark a package still being written; recovery goes by this name,
    // while the finished package beside it must remain.
    const QString unfinished = home.downloadsPath() + QStringLiteral("/.tarnwick-package-crashed");
    TestSupport::writeFile(unfinished + QStringLiteral("/AppData/Documents/a"), "a");
    const QString package = writePackage(QStringLiteral("kept.xcappdata"), kApp);
    TWDataRecovery::recover(home.locations());
    EXPECT_FALSE(QFileInfo::exists(unfinished));
    EXPECT_TRUE(QFileInfo(package).isDir());
}

}
