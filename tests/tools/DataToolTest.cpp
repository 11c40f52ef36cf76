/*
 * Runs the data tool as a child process against a temporary simulator home, and checks its exit
 * status, its output and what it leaves on disk. The fixture sets up one device with one
 * application and its data container, and starts the tool with an environment that points into
 * that home. Snapshots of the container and Downloads taken before a run are compared with the
 * state after it. The crash test kills a load at a chosen stage, runs the tool again and expects
 * either the whole old or the whole new contents.
 */
#include "QtPrinters.h"

#include "ExactFileTree.h"
#include "FileTree.h"
#include "HomeOverride.h"
#include "SimulatorHome.h"
#include "TWDataOperation.h"
#include "TestSupport.h"
#include "TreeSnapshot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace {

const QString kApp = QStringLiteral("com.example.app");
// The device is added to the home under this name, but target() gives the tool the UDID from the
// device's info.
const QString kDevice = QStringLiteral("DEVICE-1");
const QString kUDID = QStringLiteral("UDID-1");

struct ToolRun {
    // Stays -1 when the tool crashes or does not finish within 120 seconds, so such a run matches
    // none of the expected statuses.
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

class DataToolTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        TestSupport::makeDirectory(home.downloadsPath());
        QVariantMap info = SimulatorHome::deviceInfo(QStringLiteral("iPhone"), kUDID,
                                                     QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-0"));
        info.insert(QStringLiteral("state"), 1);
        home.addDevice(kDevice, info);
        home.addApplication(kDevice, QStringLiteral("BUNDLE-1"), SimulatorHome::appInfo(kApp, QStringLiteral("App")));
        container = home.addDataContainer(kDevice, QStringLiteral("CONTAINER-1"), {{QStringLiteral("notes.txt"), "notes"}});
        SimulatorHome::writeContainerMetadata(container, kApp);
    }
    void TearDown() override { ExactFileTree::remove(home.home()); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.home());
        // Setting HOME alone is not enough: XDG variables inherited from the machine would take
        // precedence over it and lead out of the temporary home.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.home() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.home() + QStringLiteral("/.local/share"));
        return environment;
    }

    void start(QProcess& process, const QStringList& arguments) const
    {
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(TARNWICK_DATA_PATH), arguments);
        // With its input closed, a child that reads standard input sees the end of the file
        // instead of waiting.
        process.closeWriteChannel();
    }

    ToolRun run(const QStringList& arguments, const std::function<void()>& childSetup = {}) const
    {
        QProcess process;
        // The modifier runs in the child between fork and exec, so limits set there bind the tool
        // and not the test process.
        if (childSetup)
            process.setChildProcessModifier(childSetup);
        start(process, arguments);
        ToolRun result;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = process.exitCode();
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
        return result;
    }

    // The common start of a command line; tests append a package path or options to it with <<.
    static QStringList target(const QString& command)
    {
        return {command, QStringLiteral("--device"), kUDID, QStringLiteral("--app"), kApp};
    }

    // Many files, so that a copy takes long enough to be caught at each of its stages.
    static void fill(const QString& documents, int count, const QByteArray& marker)
    {
        // The markers "old" and "new" are equally long, so files on both sides have 8192 + 3 =
        // 8195 bytes and differ only in their last three. With 3000 files, one side comes to about
        // 24.6 MB.
        const QByteArray body = TestSupport::binaryPattern(8192) + marker;
        for (int index = 0; index < count; ++index)
            TestSupport::writeFile(documents + QStringLiteral("/file-%1.bin").arg(index), body);
    }

    TreeSnapshot::Snapshot downloads() const { return TreeSnapshot::of(home.downloadsPath()); }

    SimulatorHome home;
    QString container;
};

TEST_F(DataToolTest, SaveLoadAndResetPrintTheirPackagesAsJson)
{
    const ToolRun saved = run(target(QStringLiteral("save")) << QStringLiteral("--json"));
    ASSERT_EQ(saved.exitCode, 0) << saved.standardError.toStdString();
    const QJsonObject package = QJsonDocument::fromJson(saved.standardOutput).object();
    const QString packagePath = package.value(QStringLiteral("package")).toString();
    EXPECT_TRUE(QFileInfo(packagePath + QStringLiteral("/AppDataInfo.plist")).isFile()) << saved.standardOutput.toStdString();
    // SetUp put one file, notes.txt, with the five bytes "notes" into the container. The
    // container's metadata file is not expected in these totals.
    EXPECT_EQ(package.value(QStringLiteral("files")).toInteger(), 1);
    EXPECT_EQ(package.value(QStringLiteral("bytes")).toInteger(), 5);

    // Written after the save, so the package lacks it: the load has to drop it from the container
    // and keep it in the backup.
    TestSupport::writeFile(container + QStringLiteral("/Documents/later.txt"), "later");
    const ToolRun loaded = run(target(QStringLiteral("load")) << packagePath << QStringLiteral("--json"));
    ASSERT_EQ(loaded.exitCode, 0) << loaded.standardError.toStdString();
    const QString backup = QJsonDocument::fromJson(loaded.standardOutput).object().value(QStringLiteral("backup")).toString();
    EXPECT_TRUE(QFileInfo(backup + QStringLiteral("/AppData/Documents/later.txt")).isFile());
    EXPECT_FALSE(QFileInfo::exists(container + QStringLiteral("/Documents/later.txt")));

    const ToolRun reset = run(target(QStringLiteral("reset")));
    ASSERT_EQ(reset.exitCode, 0) << reset.standardError.toStdString();
    EXPECT_TRUE(reset.standardOutput.startsWith("Reset com.example.app")) << reset.standardOutput.toStdString();
    EXPECT_EQ(QDir(container + QStringLiteral("/Documents")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
}

TEST_F(DataToolTest, ExitStatusesTellWhatHappened)
{
    const QString other = home.addPackage(QStringLiteral("other.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.other")),
                                          {{QStringLiteral("a"), "a"}});
    // This package has AppData but no AppDataInfo.plist, which makes loading it fail with status
    // 1.
    const QString bare = home.downloadsPath() + QStringLiteral("/bare.xcappdata");
    TestSupport::writeFile(bare + QStringLiteral("/AppData/Documents/a"), "a");
    // The statuses expected here: 2 when the device or application is not found, 1 when the
    // operation itself fails, 3 when the package belongs to another application, and 64 for wrong
    // usage such as a missing package path, an option the command does not take, or an unknown
    // command.
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("save"), QStringLiteral("--device"), QStringLiteral("NOPE"), QStringLiteral("--app"), kApp}, 2},
        {{QStringLiteral("save"), QStringLiteral("--device"), kUDID, QStringLiteral("--app"), QStringLiteral("com.nope")}, 2},
        {target(QStringLiteral("load")) << bare, 1},
        {target(QStringLiteral("load")) << other, 3},
        {target(QStringLiteral("load")), 64},
        {target(QStringLiteral("save")) << QStringLiteral("--force"), 64},
        {{QStringLiteral("rename")}, 64},
        {target(QStringLiteral("save")) << QStringLiteral("--to") << home.home() + QStringLiteral("/missing"), 1},
    };
    // Taken once, after the packages are in place, and compared after each case: a refused command
    // must leave both the container and Downloads untouched.
    const TreeSnapshot::Snapshot contents = TreeSnapshot::of(container);
    const TreeSnapshot::Snapshot downloadsBefore = downloads();
    for (const auto& testCase : cases) {
        const ToolRun result = run(testCase.arguments);
        EXPECT_EQ(result.exitCode, testCase.exitCode) << testCase.arguments.join(u' ').toStdString();
        EXPECT_FALSE(result.standardError.isEmpty());
        EXPECT_EQ(TreeSnapshot::of(container), contents);
        EXPECT_EQ(downloads(), downloadsBefore);
    }
    // The same package that gave 3 above is accepted with --force. This comes after the loop
    // because a successful load changes the container the loop compares.
    EXPECT_EQ(run(target(QStringLiteral("load")) << other << QStringLiteral("--force")).exitCode, 0);
}

TEST_F(DataToolTest, AFullDiskFailsAndChangesNothing)
{
    TestSupport::writeFile(container + QStringLiteral("/Documents/large.bin"), TestSupport::binaryPattern(3 * 1024 * 1024));
    const TreeSnapshot::Snapshot before = TreeSnapshot::of(container);
    const TreeSnapshot::Snapshot downloadsBefore = downloads();
    // No file may grow past 1 MiB: the copy of the large file fails as on a full disk.
    const ToolRun result = run(target(QStringLiteral("reset")), [] {
        ::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ would by default kill the tool at the limit. Ignored signals stay ignored across
        // exec, so the write returns an error instead, and the 3 MiB file cannot be copied past
        // its first 1 MiB.
        const struct rlimit limit = {1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.exitCode, 1) << result.standardError.toStdString();
    EXPECT_TRUE(result.standardError.contains("large.bin")) << result.standardError.toStdString();
    EXPECT_EQ(TreeSnapshot::of(container), before);
    // The failed reset must also clear away its staging folder, not just leave the container
    // alone.
    EXPECT_FALSE(QFileInfo::exists(TWDataOperation::stagingRootOf(container)));
    EXPECT_EQ(downloads(), downloadsBefore);
}

// Where a load is killed: each stage is recognised by what it leaves on disk.
struct KillPoint {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    // Polled while the load runs, so it must be quick and only look. The identity is the
    // container's from before the load.
    std::function<bool(const QString& container, const QString& stagingRoot, const QString& downloads,
                       const std::optional<QString>& originalIdentity)>
        reached;
};

bool hasEntryStartingWith(const QString& folder, const QString& prefix)
{
    // Without QDir::Hidden, names that start with a dot, such as the ".tarnwick-package-" ones
    // looked for here, would not be listed.
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return std::any_of(names.begin(), names.end(), [&](const QString& name) { return name.startsWith(prefix); });
}

// The copy into the staged contents is under way: some of its files are there.
bool stagedCopyUnderWay(const QString& stagingRoot)
{
    for (const QString& staging : QDir(stagingRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& contents : QDir(stagingRoot + u'/' + staging).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // The count includes "." and "..", so more than 100 means at least 99 of the 3000
            // files have arrived, while most are still to come.
            if (QDir(stagingRoot + u'/' + staging + u'/' + contents + QStringLiteral("/Documents")).count() > 100)
                return true;
        }
    }
    return false;
}

// The order matters: the crash test takes the last point as the one where the new contents are
// already in place, so a new point before the exchange has to go above it.
const std::vector<KillPoint>& killPoints()
{
    static const std::vector<KillPoint> points{
        {"StagingAppeared",
         [](const QString&, const QString& stagingRoot, const QString&, const std::optional<QString>&) {
             // An empty folder counts 2 for "." and "..", and a missing one 0, so this holds once
             // the first entry exists.
             return QDir(stagingRoot).count() > 2;
         }},
        {"BackupBeingWritten",
         [](const QString&, const QString&, const QString& downloads, const std::optional<QString>&) {
             return hasEntryStartingWith(downloads, QStringLiteral(".tarnwick-package-"));
         }},
        {"ContentsBeingCopied",
         [](const QString&, const QString& stagingRoot, const QString&, const std::optional<QString>&) {
             return stagedCopyUnderWay(stagingRoot);
         }},
        {"AfterTheExchange",
         [](const QString& container, const QString&, const QString&, const std::optional<QString>& original) {
             // The container's path now leads to something other than what it held before the
             // load.
             return FileTree::identity(container) != original;
         }},
    };
    return points;
}

// The parameter is an index into killPoints().
class DataToolCrashTest : public DataToolTest, public testing::WithParamInterface<int> {};

TEST_P(DataToolCrashTest, AKilledLoadLeavesTheOldOrTheNewContentsAfterRecovery)
{
    const KillPoint& point = killPoints().at(std::size_t(GetParam()));
    fill(container + QStringLiteral("/Documents"), 3000, "old");
    const QString package = home.addPackage(QStringLiteral("new.xcappdata"), SimulatorHome::packageInfo(kApp), {});
    fill(package + QStringLiteral("/AppData/Documents"), 3000, "new");
    const TreeSnapshot::Snapshot oldContents = TreeSnapshot::of(container);
    TreeSnapshot::Snapshot newContents = TreeSnapshot::of(package + QStringLiteral("/AppData"));
    // The package carries no container metadata, and a load is expected to keep the container's
    // own, so the old entry completes the new contents.
    newContents.insert(TWDataOperation::kMetadataFileName.toUtf8(), oldContents.value(TWDataOperation::kMetadataFileName.toUtf8()));
    const TreeSnapshot::Snapshot downloadsBefore = downloads();
    const QString stagingRoot = TWDataOperation::stagingRootOf(container);
    const std::optional<QString> originalIdentity = FileTree::identity(container);

    QProcess process;
    start(process, target(QStringLiteral("load")) << package);
    ASSERT_TRUE(process.waitForStarted());
    const QDeadlineTimer deadline(std::chrono::seconds(120));
    bool reached = false;
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        if (point.reached(container, stagingRoot, home.downloadsPath(), originalIdentity)) {
            ::kill(pid_t(process.processId()), SIGKILL);
            reached = true;
            break;
        }
        // Does not wait, but lets QProcess notice that the child has ended. No event loop runs
        // here, so without it state() could stay at Running until the deadline.
        process.waitForFinished(0);
    }
    // Waits for the killed process to be gone, so that it cannot still be changing the disk when
    // recovery starts.
    process.waitForFinished(60000);
    ASSERT_TRUE(reached) << "the load ended before " << point.name << ": " << process.readAllStandardError().toStdString();

    // The next start of the tool recovers before it does anything else (here: find no such device).
    EXPECT_EQ(run({QStringLiteral("save"), QStringLiteral("--device"), QStringLiteral("NOPE"), QStringLiteral("--app"), kApp}).exitCode, 2);
    const TreeSnapshot::Snapshot after = TreeSnapshot::of(container);
    EXPECT_TRUE(after == oldContents || after == newContents) << TreeSnapshot::describe(after).left(2000).toStdString();
    // With four points, index 3 is the kill after the exchange, where recovery must keep the new
    // contents; for 0 to 2 it must leave the old ones.
    if (GetParam() == int(killPoints().size()) - 1)
        EXPECT_EQ(after, newContents);
    else
        EXPECT_EQ(after, oldContents);
    // Recovery also has to remove the leftovers of the killed run: the staging folder and a
    // half-written backup in Downloads.
    EXPECT_FALSE(QFileInfo::exists(stagingRoot));
    EXPECT_FALSE(hasEntryStartingWith(home.downloadsPath(), QStringLiteral(".tarnwick-package-")));
}

// The end of the range is exclusive, so four points give the parameters 0 to 3, and a point added
// to the list is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Points, DataToolCrashTest, testing::Range(0, int(killPoints().size())),
                         [](const testing::TestParamInfo<int>& param) { return killPoints().at(std::size_t(param.param)).name; });

}
