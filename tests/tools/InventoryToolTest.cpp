/*
 * Runs the inventory tool as a separate process against a simulator home built on disk, and checks
 * its JSON, its text table, its exit status and its messages. The fixture owns the home and points
 * the environment at it, so a test first writes devices, applications and packages there and then
 * starts the tool, which inherits that environment. Runs that end by themselves go through one
 * helper that collects the exit code and both streams. Runs with --watch stay alive in a wrapper
 * that hands out one JSON document at a time while the test changes the home underneath.
 */
#include "ExactFileTree.h"
#include "HomeOverride.h"
#include "SimulatorHome.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// Result of a finished run. The exit code stays -1 unless the tool ended normally, so a timeout, a
// crash or a failed start cannot pass for one of the statuses the tests expect.
struct ToolRun {
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// The tool's environment: the test's own (HOME and XDG_CONFIG_HOME included), COLUMNS as given.
QProcessEnvironment environmentWithColumns(const std::optional<QString>& columns)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The shell or test runner may have exported COLUMNS, and the table layout depends on it.
    // Taking it out first makes nullopt mean unset, which differs from a value that is present but
    // is no width.
    environment.remove(QStringLiteral("COLUMNS"));
    if (columns)
        environment.insert(QStringLiteral("COLUMNS"), *columns);
    return environment;
}

// Runs the built tool, its standard output a pipe (not a terminal) or the given file.
ToolRun runInventory(const QStringList& arguments, const std::optional<QString>& columns = std::nullopt,
                     const QString& outputFile = QString())
{
    QProcess process;
    process.setProcessEnvironment(environmentWithColumns(columns));
    // With a file as the destination nothing reaches the pipe, so standardOutput in the result is
    // empty. Only the exit code and standard error tell how such a run went.
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(TARNWICK_INVENTORY_PATH), arguments);
    // The tool sees end of file on its standard input at once, so it can never sit waiting for
    // input from the test.
    process.closeWriteChannel();
    ToolRun run;
    // waitForFinished also returns false when the program could not be started. The kill matters
    // for a timeout, and the second wait reaps the process before QProcess is destroyed. Any
    // output gathered so far is dropped, leaving the default result with exit code -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

// Gives each test a fresh simulator home and the environment that leads the tool to it. The home
// starts with an empty devices directory; tests that need content call writeSampleHome or add
// their own.
class InventoryToolTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a home that could
    // not be created.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    // One test renames a device directory to bytes that are not valid UTF-8, so the devices tree
    // is removed through ExactFileTree. This happens while home still exists, since the fixture's
    // members are destroyed after TearDown.
    void TearDown() override { ExactFileTree::remove(home.devicesPath()); }

    // Two devices; the newer runtime's device holds an application with a marked data container
    // and a downloaded package, the older one an unreadable bundle.
    void writeSampleHome()
    {
        // Tests address the devices by position, with this one first and DEV-OLD second. Changing
        // either runtime may change that order and with it the expected indexes.
        home.addDevice(QStringLiteral("DEV-NEW"),
                       SimulatorHome::deviceInfo(QStringLiteral("iPhone 6s"), QStringLiteral("UID-NEW"),
                                                 QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3")));
        // The description has no name, device type or state on purpose: the tests check how
        // missing values are shown, as null in JSON or as the word None.
        home.addDevice(QStringLiteral("DEV-OLD"),
                       QVariantMap{{QStringLiteral("UDID"), QStringLiteral("UID-OLD")},
                                   {QStringLiteral("runtime"), QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-8-4")}},
                       SimulatorHome::Format::Xml);
        home.addApplication(QStringLiteral("DEV-NEW"), QStringLiteral("BUNDLE-1"),
                            SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"),
                                                   QStringLiteral("2.1"), QStringLiteral("417")));
        // The marker file is empty and the notes hold 1536 bytes, so the container has 2 files and
        // 1536 / 1024 = 1.5 Kb. Several tests expect exactly these figures.
        const QString container = home.addDataContainer(QStringLiteral("DEV-NEW"), QStringLiteral("DATA-1"),
                                                        {{QStringLiteral(".simneedle.com.example.app"), ""},
                                                         {QStringLiteral("notes.txt"), QByteArray(1536, 'x')}});
        // The dates are set only after both files are written, because writing would set them to
        // the current time. The marker is older than the notes, so the container's last change
        // must come from the notes, 2016-05-12T09:41:07Z.
        SimulatorHome::setModificationDate(container + QStringLiteral("/Documents/.simneedle.com.example.app"),
                                           QDateTime(QDate(2016, 5, 1), QTime(8, 0), QTimeZone::utc()));
        SimulatorHome::setModificationDate(container + QStringLiteral("/Documents/notes.txt"),
                                           QDateTime(QDate(2016, 5, 12), QTime(9, 41, 7), QTimeZone::utc()));
        // The one file in the package holds 2 bytes, which the table shows as 2.0 b. Its date is
        // left as it falls, so tests can check only that there is a date, not which one.
        home.addPackage(QStringLiteral("com.example.app 2016.xcappdata"),
                        SimulatorHome::packageInfo(QStringLiteral("com.example.app"), QStringLiteral("2.0")),
                        {{QStringLiteral("a"), "12"}});
        // This puts a plain file where a bundle container directory belongs. The tool is expected
        // to list it still, as an application without a name or container, rather than fail or
        // skip it.
        TestSupport::writeFile(home.bundleContainerPath(QStringLiteral("DEV-OLD"), QStringLiteral("STRAY")), "x");
    }

    // Must be declared before childHome, whose initializer calls home.home(). Members are built in
    // the order of declaration and destroyed in reverse, so the override also goes away before the
    // home it points to.
    SimulatorHome home;
    // The tool finds its home as a user's run does: in the environment it inherits.
    HomeOverride childHome{home.home()};
};

// Walks the whole document for the sample home, from the device sets' base path down to a single
// package, and then looks at the log the run left behind.
TEST_F(InventoryToolTest, JsonDescribesEveryDeviceApplicationAndContainer)
{
    writeSampleHome();
    const ToolRun run = runInventory({QStringLiteral("--json")});
    // Fatal, with standard error as the message, because after a failed run the later checks would
    // only report a long list of missing values.
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();

    QJsonParseError error;
    const QJsonObject inventory = QJsonDocument::fromJson(run.standardOutput, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.standardOutput.toStdString();
    EXPECT_EQ(inventory.value(QStringLiteral("basePath")).toString(), home.devicesPath());
    const QJsonArray devices = inventory.value(QStringLiteral("devices")).toArray();
    // The size must be settled before the elements are indexed below.
    ASSERT_EQ(devices.size(), 2);

    const QJsonObject newer = devices[0].toObject();
    EXPECT_EQ(newer.value(QStringLiteral("identifier")).toString(), QStringLiteral("DEV-NEW"));
    EXPECT_EQ(newer.value(QStringLiteral("deviceUID")).toString(), QStringLiteral("UID-NEW"));
    EXPECT_EQ(newer.value(QStringLiteral("name")).toString(), QStringLiteral("iPhone 6s"));
    EXPECT_EQ(newer.value(QStringLiteral("deviceType")).toString(), QStringLiteral("iPhone-6s"));
    // The runtime is given as the version alone: an identifier ending in iOS-9-3 becomes 9.3.
    EXPECT_EQ(newer.value(QStringLiteral("runtime")).toString(), QStringLiteral("9.3"));
    EXPECT_EQ(newer.value(QStringLiteral("path")).toString(), home.devicesPath() + QStringLiteral("/DEV-NEW"));
    EXPECT_EQ(newer.value(QStringLiteral("applicationCount")).toInt(), 1);

    const QJsonObject application = newer.value(QStringLiteral("applications")).toArray()[0].toObject();
    EXPECT_EQ(application.value(QStringLiteral("bundleUID")).toString(), QStringLiteral("BUNDLE-1"));
    EXPECT_EQ(application.value(QStringLiteral("name")).toString(), QStringLiteral("Example"));
    EXPECT_EQ(application.value(QStringLiteral("identifier")).toString(), QStringLiteral("com.example.app"));
    EXPECT_EQ(application.value(QStringLiteral("version")).toString(), QStringLiteral("2.1"));
    EXPECT_EQ(application.value(QStringLiteral("build")).toString(), QStringLiteral("417"));
    EXPECT_EQ(application.value(QStringLiteral("bundlePath")).toString(),
              home.bundleContainerPath(QStringLiteral("DEV-NEW"), QStringLiteral("BUNDLE-1")) + QStringLiteral("/App.app"));

    const QJsonObject data = application.value(QStringLiteral("dataContainer")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("appIdentifier")).toString(), QStringLiteral("com.example.app"));
    EXPECT_EQ(data.value(QStringLiteral("containerUID")).toString(), QStringLiteral("DATA-1"));
    EXPECT_EQ(data.value(QStringLiteral("directory")).toString(),
              home.dataContainerPath(QStringLiteral("DEV-NEW"), QStringLiteral("DATA-1")));
    // isNull holds only for a key that is present with a null value; an absent key would be
    // undefined and fail here. So these checks also demand that the key is written when there is
    // nothing to say.
    EXPECT_TRUE(data.value(QStringLiteral("appVersion")).isNull());
    // The empty marker counts as a file, though it adds nothing to the total size below.
    EXPECT_EQ(data.value(QStringLiteral("fileCount")).toInt(), 2);
    EXPECT_EQ(data.value(QStringLiteral("totalFileSize")).toInt(), 1536);
    EXPECT_EQ(data.value(QStringLiteral("size")).toString(), QStringLiteral("1.5 Kb"));
    // The newest file decides, not the marker from 1 May. The time is given in UTC to the second,
    // so the result does not depend on the time zone of the machine.
    EXPECT_EQ(data.value(QStringLiteral("lastModified")).toString(), QStringLiteral("2016-05-12T09:41:07Z"));

    const QJsonArray downloads = application.value(QStringLiteral("downloads")).toArray();
    ASSERT_EQ(downloads.size(), 1);
    const QJsonObject package = downloads[0].toObject();
    // A package is identified by its file name, blank and suffix included, while its directory
    // points to the AppData folder inside it.
    EXPECT_EQ(package.value(QStringLiteral("containerUID")).toString(), QStringLiteral("com.example.app 2016.xcappdata"));
    EXPECT_EQ(package.value(QStringLiteral("appVersion")).toString(), QStringLiteral("2.0"));
    EXPECT_EQ(package.value(QStringLiteral("directory")).toString(),
              home.downloadsPath() + QStringLiteral("/com.example.app 2016.xcappdata/AppData"));
    EXPECT_EQ(package.value(QStringLiteral("fileCount")).toInt(), 1);
    // The fixture leaves the package's date unset, so the test asks only for a readable ISO date.
    EXPECT_TRUE(QDateTime::fromString(package.value(QStringLiteral("lastModified")).toString(), Qt::ISODate).isValid());

    // Missing values take two forms here, which readers of the JSON must tell apart: a missing
    // name is null, while a missing device type or application identifier is the string None.
    const QJsonObject older = devices[1].toObject();
    EXPECT_TRUE(older.value(QStringLiteral("name")).isNull());
    EXPECT_EQ(older.value(QStringLiteral("deviceType")).toString(), QStringLiteral("None"));
    const QJsonObject stray = older.value(QStringLiteral("applications")).toArray()[0].toObject();
    EXPECT_TRUE(stray.value(QStringLiteral("name")).isNull());
    EXPECT_EQ(stray.value(QStringLiteral("identifier")).toString(), QStringLiteral("None"));
    EXPECT_TRUE(stray.value(QStringLiteral("dataContainer")).isNull());
    // A missing key would read as an empty array too, so this shows only that no package was
    // attached to the stray bundle.
    EXPECT_EQ(stray.value(QStringLiteral("downloads")).toArray().size(), 0);

    // The log lies under the overridden home, which also shows that the tool took its home from
    // the inherited environment. The 2 in the last entry is the number of devices in the sample.
    const QString log = QString::fromUtf8(TestSupport::readFile(home.home() + QStringLiteral("/Library/Logs/Tarnwick/Tarnwick.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("Refresh Start ") + home.devicesPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("Refresh Done Found 2")));
}

// Adds a third device in the test device set and checks that each device says which set it belongs
// to and what state it is in, in JSON and in the text table.
TEST_F(InventoryToolTest, JsonNamesTheDeviceSetsAndEachDevicesSetAndState)
{
    writeSampleHome();
    // State 3 in the description has to come out as Booted. The two sample devices cover the other
    // cases: Shutdown for DEV-NEW, and no state at all for DEV-OLD.
    home.addDeviceInSet(home.testDevicesPath(), QStringLiteral("CLONE"),
                        QVariantMap{{QStringLiteral("UDID"), QStringLiteral("UID-CLONE")},
                                    {QStringLiteral("name"), QStringLiteral("Clone of iPhone 6s")},
                                    {QStringLiteral("state"), 3}});
    const ToolRun run = runInventory({QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QJsonObject inventory = QJsonDocument::fromJson(run.standardOutput).object();

    const QJsonArray sets = inventory.value(QStringLiteral("deviceSets")).toArray();
    ASSERT_EQ(sets.size(), 2);
    // Whole objects are compared, so an extra or renamed key fails as well as a wrong value.
    EXPECT_EQ(sets[0].toObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("devices")},
                                               {QStringLiteral("path"), home.devicesPath()}}));
    EXPECT_EQ(sets[1].toObject(), (QJsonObject{{QStringLiteral("name"), QStringLiteral("tests")},
                                               {QStringLiteral("path"), home.testDevicesPath()}}));

    const QJsonArray devices = inventory.value(QStringLiteral("devices")).toArray();
    // Devices of the default set come first and those of the test set after them, which is why the
    // clone is expected at index 2.
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[0].toObject().value(QStringLiteral("deviceSet")).toString(), QStringLiteral("devices"));
    EXPECT_EQ(devices[0].toObject().value(QStringLiteral("state")).toString(), QStringLiteral("Shutdown"));
    EXPECT_TRUE(devices[1].toObject().value(QStringLiteral("state")).isNull());
    const QJsonObject clone = devices[2].toObject();
    EXPECT_EQ(clone.value(QStringLiteral("deviceSet")).toString(), QStringLiteral("tests"));
    EXPECT_EQ(clone.value(QStringLiteral("state")).toString(), QStringLiteral("Booted"));
    EXPECT_EQ(clone.value(QStringLiteral("path")).toString(), home.testDevicesPath() + QStringLiteral("/CLONE"));

    // The same facts in the table. A state that is null in JSON is printed here as None.
    const ToolRun text = runInventory({});
    EXPECT_TRUE(text.standardOutput.contains("  UID UID-CLONE  set tests  state Booted\n")) << text.standardOutput.toStdString();
    EXPECT_TRUE(text.standardOutput.contains("  UID UID-OLD  set devices  state None\n")) << text.standardOutput.toStdString();
}

// The tool started with --watch, read one line at a time.
class WatchingInventory {
public:
    // The child inherits the test's environment as it stands at this moment, so the fixture's home
    // override must already be in place. Unlike runInventory, this leaves COLUMNS alone. Nothing
    // waits for the start; documentWhere or the test does that.
    explicit WatchingInventory(const QStringList& arguments)
    {
        m_process.start(QStringLiteral(TARNWICK_INVENTORY_PATH), arguments);
        m_process.closeWriteChannel();
    }

    // With --watch the tool does not end by itself, so a test that fails early would leave it
    // running. Waiting after the kill makes sure it is gone before the fixture removes the
    // directories it watches.
    ~WatchingInventory()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // For signals and exit checks. Output read directly through this is lost to documentWhere and
    // is not counted by documents().
    QProcess& process() { return m_process; }

    // Reads documents until one satisfies the condition; an empty object when none comes in time.
    QJsonObject documentWhere(const std::function<bool(const QJsonObject&)>& condition)
    {
        // One limit for the whole call, however many documents arrive that do not match.
        QDeadlineTimer deadline(std::chrono::seconds(60));
        while (!deadline.hasExpired()) {
            // Lines already buffered are used up before waiting, because waitForReadyRead reports
            // only new data and would let a line that is already here lie until the limit. After a
            // match the remaining lines stay buffered for the next call.
            while (m_process.canReadLine()) {
                // While watching, each document takes a single line, unlike the indented output of
                // a plain --json run, so a line can be parsed by itself.
                const QByteArray line = m_process.readLine();
                EXPECT_TRUE(line.endsWith('\n'));
                QJsonParseError error;
                const QJsonObject document = QJsonDocument::fromJson(line, &error).object();
                // Not fatal: a line that does not parse is reported and then goes on to the
                // condition as an empty object.
                EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
                // Counted before the condition is tried, so documents that were read and passed
                // over show up in documents() too.
                ++m_documents;
                if (condition(document))
                    return document;
            }
            // Checked only after the buffer is drained, so lines printed just before the tool
            // ended are still read.
            if (m_process.state() == QProcess::NotRunning)
                break;
            // QProcess takes a negative timeout as no limit at all. The lower bound of 1 keeps the
            // wait finite and above zero even when the deadline runs out between the loop's check
            // and this call.
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        return {};
    }

    int documents() const { return m_documents; }

private:
    QProcess m_process;
    // Number of lines read over all calls of documentWhere, matching or not.
    int m_documents = 0;
};

// Relies on DEV-NEW being the first device, as in the sample home. A key that is absent reads as
// an empty array, so a size comparison in a caller simply does not hold.
QJsonArray applicationsOfFirstDevice(const QJsonObject& document)
{
    return document.value(QStringLiteral("devices")).toArray().first().toObject().value(QStringLiteral("applications")).toArray();
}

// Makes three changes one after another, namely a new application, a new package and removed
// device data, and waits after each until a document shows it. Finally the tool is asked to end.
TEST_F(InventoryToolTest, WatchPrintsOneLineAfterEachChangeUntilTerminated)
{
    writeSampleHome();
    WatchingInventory watch({QStringLiteral("--watch"), QStringLiteral("--json")});
    // Accepts whatever is printed first. Waiting for it makes sure that the state before the
    // changes has been printed, so what follows is a reaction to them.
    const QJsonObject first = watch.documentWhere([](const QJsonObject&) { return true; });
    ASSERT_EQ(first.value(QStringLiteral("devices")).toArray().size(), 2);

    home.addApplication(QStringLiteral("DEV-NEW"), QStringLiteral("BUNDLE-2"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.two"), QStringLiteral("Two")));
    // An application is made of more than one directory and file, so the tool may print a state in
    // between. The condition therefore passes over documents until the second application appears.
    EXPECT_FALSE(watch.documentWhere([](const QJsonObject& document) {
        return applicationsOfFirstDevice(document).size() == 2;
    }).isEmpty());

    home.addPackage(QStringLiteral("com.example.app second.xcappdata"),
                    SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {{QStringLiteral("b"), "1"}});
    EXPECT_FALSE(watch.documentWhere([](const QJsonObject& document) {
        for (const QJsonValue& application : applicationsOfFirstDevice(document)) {
            // The sample already has one package for com.example.app, so the new one makes 2.
            // Which application carries them is left open, as the new application may have changed
            // the order.
            if (application.toObject().value(QStringLiteral("downloads")).toArray().size() == 2)
                return true;
        }
        return false;
    }).isEmpty());

    ASSERT_TRUE(QDir(home.devicesPath() + QStringLiteral("/DEV-NEW/data")).removeRecursively());
    EXPECT_FALSE(watch.documentWhere([](const QJsonObject& document) {
        // Looks the device up by identifier instead of taking the first one, since its place in
        // the list is not the point here. A document without DEV-NEW does not count: the device
        // must remain, with no applications.
        for (const QJsonValue& device : document.value(QStringLiteral("devices")).toArray()) {
            if (device.toObject().value(QStringLiteral("identifier")).toString() == QStringLiteral("DEV-NEW"))
                return device.toObject().value(QStringLiteral("applicationCount")).toInt() == 0;
        }
        return false;
    }).isEmpty());

    // terminate sends SIGTERM. A process that merely died of it would be reported as CrashExit, so
    // NormalExit with code 0 shows that the tool handled the signal and shut down itself.
    watch.process().terminate();
    ASSERT_TRUE(watch.process().waitForFinished(30000));
    EXPECT_EQ(watch.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.process().exitCode(), 0);
}

// Silence cannot be awaited directly, so the test makes changes that should print nothing, follows
// them with one that should, and counts the documents up to that point.
TEST_F(InventoryToolTest, WatchPrintsOnlyWhenThePrintedDocumentChanged)
{
    writeSampleHome();
    WatchingInventory watch({QStringLiteral("--watch"), QStringLiteral("--json")});
    // This is document number 1 of the count checked at the end.
    const QJsonObject first = watch.documentWhere([](const QJsonObject&) { return true; });
    ASSERT_FALSE(first.isEmpty());

    // A browser's download in progress, and a description written again as it was: nothing printed changes.
    for (int round = 0; round < 5; ++round)
        TestSupport::writeFile(home.downloadsPath() + QStringLiteral("/movie.mp4.part"), QByteArray(round + 1, 'x'));
    home.addDevice(QStringLiteral("DEV-NEW"),
                   SimulatorHome::deviceInfo(QStringLiteral("iPhone 6s"), QStringLiteral("UID-NEW"),
                                             QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3")));
    // Then a change that is printed, so that the tool is known to have caught up.
    home.addPackage(QStringLiteral("com.example.app second.xcappdata"),
                    SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {{QStringLiteral("b"), "1"}});
    const QJsonObject second = watch.documentWhere([](const QJsonObject& document) {
        for (const QJsonValue& application : applicationsOfFirstDevice(document)) {
            if (application.toObject().value(QStringLiteral("downloads")).toArray().size() == 2)
                return true;
        }
        return false;
    });
    EXPECT_FALSE(second.isEmpty());
    // The first document and the one with the second package. A line printed for the partial
    // download or the rewritten description would be read on the way to the match and make this 3.
    EXPECT_EQ(watch.documents(), 2);
}

// Covers SIGINT and the text output, where the wrapper's JSON reader cannot be used and the test
// reads the process directly.
TEST_F(InventoryToolTest, WatchEndsCleanlyOnInterrupt)
{
    WatchingInventory watch({QStringLiteral("--watch")});
    // processId is 0 until the process has started, and kill with 0 would send the signal to the
    // test's own process group.
    ASSERT_TRUE(watch.process().waitForStarted());
    // The first table is out once the tool's handlers are in place.
    QDeadlineTimer deadline(std::chrono::seconds(60));
    while (!watch.process().readAllStandardOutput().contains("simulator devices in ") && !deadline.hasExpired())
        watch.process().waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    ::kill(pid_t(watch.process().processId()), SIGINT);
    ASSERT_TRUE(watch.process().waitForFinished(30000));
    // As with SIGTERM, a normal exit shows that the signal was handled; otherwise QProcess would
    // report a crash.
    EXPECT_EQ(watch.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(watch.process().exitCode(), 0);
}

// Compares whole lines of both layouts, blanks included, so a change to column order, spacing or
// widths shows up here.
TEST_F(InventoryToolTest, TextTableNamesDevicesAndApplications)
{
    writeSampleHome();
    const ToolRun run = runInventory({});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QString text = QString::fromUtf8(run.standardOutput);
    // Only the beginning is compared, because the fitted table may have to shorten the path that
    // follows. The wide run below checks the path in full.
    EXPECT_TRUE(text.startsWith(QStringLiteral("2 simulator devices in "))) << text.toStdString();
    // A column is as wide as its longest cell plus two blanks. The package name has 30 characters,
    // so SIZE starts 32 after IDENTIFIER, and com.example.app with its 15 is followed by 17
    // blanks. The last text stops before the date, which the fixture does not fix.
    for (const QString& expected :
         {QStringLiteral("\niPhone 6s (9.3, iPhone-6s)\n  UID UID-NEW  set devices  state Shutdown\n"),
          QStringLiteral("\n  NAME        VERSION  IDENTIFIER                      SIZE    MODIFIED\n"),
          QStringLiteral("\n  Example     2.1      com.example.app                 1.5 Kb  2016-05-12\n"),
          QStringLiteral("\n    download  2.0      com.example.app 2016.xcappdata  2.0 b   ")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The wide table adds the build, the data container and the file count, and gives the whole date.
    const ToolRun wide = runInventory({QStringLiteral("--wide")});
    ASSERT_EQ(wide.exitCode, 0) << wide.standardError.toStdString();
    const QString table = QString::fromUtf8(wide.standardOutput);
    EXPECT_TRUE(table.startsWith(QStringLiteral("2 simulator devices in ") + home.devicesPath() + u'\n')) << table.toStdString();
    // Here a download shows the application's identifier and has its package name under DATA
    // CONTAINER, whereas the fitted table puts the package name under IDENTIFIER. Packages have no
    // build, so that cell stays blank but keeps its width.
    for (const QString& expected :
         {QStringLiteral("\n  NAME        VERSION  BUILD  IDENTIFIER       DATA CONTAINER                  FILES  SIZE    MODIFIED\n"),
          QStringLiteral("\n  Example     2.1      417    com.example.app  DATA-1                          2      1.5 Kb  2016-05-12T09:41:07Z\n"),
          QStringLiteral("\n    download  2.0             com.example.app  com.example.app 2016.xcappdata  1      2.0 b   ")})
        EXPECT_TRUE(table.contains(expected)) << expected.toStdString() << "\n" << table.toStdString();
}

// Puts line breaks, a tab, an escape sequence and an invalid byte into names and paths. The table
// must spell them out as visible text, while JSON must give the original characters back after
// parsing.
TEST_F(InventoryToolTest, ControlCharactersAndUndecodableBytesStayInTheirCell)
{
    home.addDevice(QStringLiteral("DEVICE"),
                   SimulatorHome::deviceInfo(QStringLiteral("Two\nLines\x1b[31m"), QStringLiteral("UID\t1"),
                                             QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3")));
    home.addApplication(QStringLiteral("DEVICE"), QStringLiteral("BUNDLE"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Name\r\u0085\u007f")));
    // Done with bytes and the system's rename, since a QString cannot hold a lone 0xE9, which is
    // not valid UTF-8. It must come after the calls above, which find the device under its old
    // name.
    const QByteArray device = QFile::encodeName(home.devicesPath() + QStringLiteral("/DEVICE"));
    ASSERT_EQ(::rename(device.constData(), (device + "-caf\xe9\n").constData()), 0);

    // Fitted or wide, each text stays on its line.
    for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("--wide")}}) {
        const ToolRun text = runInventory(arguments);
        ASSERT_EQ(text.exitCode, 0) << text.standardError.toStdString();
        const QString output = QString::fromUtf8(text.standardOutput);
        // Line feed, carriage return and tab get their short escapes, and other ASCII controls two
        // hex digits, so the escape character becomes \x1B. The harmless rest of the sequence,
        // [31m, stays as ordinary text.
        EXPECT_TRUE(output.contains(QStringLiteral("Two\\nLines\\x1B[31m (9.3, iPhone-6s)\n  UID UID\\t1  set devices")))
            << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Name\\r\\u{85}\\x7F "))) << output.toStdString();
        EXPECT_FALSE(text.standardOutput.contains('\x1b') || text.standardOutput.contains('\r')
                     || text.standardOutput.contains('\t'));
        // Both layouts come to 7 lines for one device with one application. A line feed let
        // through from the device's name or directory name would raise the count.
        EXPECT_EQ(output.count(u'\n'), 7) << output.toStdString();
        // Only the wide layout promises the whole path. The invalid byte appears as the
        // replacement character and the line feed as an escape; the last \n in the expected text
        // is the real end of the line.
        if (!arguments.isEmpty()) {
            EXPECT_TRUE(output.contains(home.devicesPath() + QStringLiteral("/DEVICE-caf\ufffd\\n\n"))) << output.toStdString();
        }
    }

    const ToolRun json = runInventory({QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.standardError.toStdString();
    QJsonParseError error;
    const QJsonObject inventory = QJsonDocument::fromJson(json.standardOutput, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.standardOutput.toStdString();
    const QJsonObject listed = inventory.value(QStringLiteral("devices")).toArray()[0].toObject();
    // After parsing, the line feed is a real one again; only the undecodable byte is lost to
    // U+FFFD.
    EXPECT_EQ(listed.value(QStringLiteral("identifier")).toString(), QStringLiteral("DEVICE-caf\ufffd\n"));
    EXPECT_EQ(listed.value(QStringLiteral("name")).toString(), QStringLiteral("Two\nLines\x1b[31m"));
    // The application is still found, so the tool can read inside a directory whose name does not
    // decode.
    EXPECT_EQ(listed.value(QStringLiteral("applicationCount")).toInt(), 1);
    EXPECT_FALSE(json.standardOutput.contains("\\udc"));
}

// Mixes names with wide letters, fullwidth letters and invisible direction marks. The marks must
// be spelled out, and the version column must still begin at the same terminal cell in each row.
TEST_F(InventoryToolTest, FormatCharactersAreEscapedAndColumnsAlignByDisplayWidth)
{
    home.addDevice(QStringLiteral("DEVICE"), SimulatorHome::deviceInfo(QStringLiteral("Phone\u202e"), QStringLiteral("UID"),
                                                                       QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3")));
    // Every version is different, which lets the alignment check below find each application's row
    // by its version.
    const struct {
        const char* bundle;
        QString name;
        QString version;
    } applications[] = {
        {"B1", QStringLiteral(u"\u65e5\u8a18"), QStringLiteral("7.1")},
        {"B2", QStringLiteral("Notes"), QStringLiteral("7.2")},
        {"B3", QStringLiteral(u"abc\u202edef\u200fx\u061c"), QStringLiteral("7.3")},
        {"B4", QStringLiteral(u"\uff21\uff22\uff23 wide"), QStringLiteral("7.4")},
    };
    for (const auto& application : applications)
        home.addApplication(QStringLiteral("DEVICE"), QString::fromUtf8(application.bundle),
                            SimulatorHome::appInfo(QStringLiteral("com.example.") + QString::fromUtf8(application.bundle),
                                                   application.name, application.version));

    const ToolRun run = runInventory({});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QString output = QString::fromUtf8(run.standardOutput);
    EXPECT_TRUE(output.contains(QStringLiteral("abc\\u{202E}def\\u{200F}x\\u{61C}"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Phone\\u{202E} (9.3"))) << output.toStdString();
    for (const char16_t format : {u'\u202e', u'\u200f', u'\u061c'})
        EXPECT_FALSE(output.contains(QChar(format))) << output.toStdString();

    // The terminal cell where each version starts, counting the wide letters of these names twice.
    const auto cellOf = [](const QString& line, qsizetype index) {
        // An index in the string is not a position on screen. Two wide letters take 2 characters
        // but 4 cells, so in that row the version's index is 2 less than in a row of plain
        // letters, though both start at the same cell.
        qsizetype cells = 0;
        for (const QChar character : line.left(index))
            cells += QStringLiteral(u"\u65e5\u8a18\uff21\uff22\uff23").contains(character) ? 2 : 1;
        return cells;
    };
    QList<qsizetype> versionCells;
    for (const QString& line : output.split(u'\n')) {
        for (const auto& application : applications) {
            // The two blanks are the gap after the column and keep the search to a whole version
            // cell.
            if (const qsizetype index = line.indexOf(application.version + QStringLiteral("  ")); index >= 0)
                versionCells.append(cellOf(line, index));
        }
    }
    // Fatal because first() below needs a list that is not empty, and because a row that was not
    // found would otherwise go unnoticed.
    ASSERT_EQ(versionCells.size(), 4) << output.toStdString();
    // Four copies of the first position are compared with the list, so a single row out of line
    // fails, and the message shows the whole table.
    EXPECT_EQ(versionCells, QList<qsizetype>(4, versionCells.first())) << output.toStdString();
}

// Checks how an application is tied to its data container through metadata, and to its app groups
// through the entitlements stored in its bundle.
TEST_F(InventoryToolTest, ApplicationsNameTheirContainerSourceAndAppGroups)
{
    // A newer device: no launch-services map, containers known by their metadata, one application in two groups.
    home.addDevice(QStringLiteral("DEV-17"), SimulatorHome::deviceInfo(QStringLiteral("iPhone 15"), QStringLiteral("UID-17"),
                                                                     QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-2")));
    const QString grouped = home.addApplication(QStringLiteral("DEV-17"), QStringLiteral("B-1"),
                                                SimulatorHome::appInfo(QStringLiteral("com.example.grouped"), QStringLiteral("Grouped")));
    // Three groups are declared, in the order b, gone, a. No container is made for
    // group.com.example.gone, so it must not appear in the output.
    TestSupport::writeFile(grouped + QStringLiteral("/archived-expanded-entitlements.xcent"),
                           *PropertyListWriter::data(SimulatorHome::entitlements({QStringLiteral("group.com.example.b"),
                                                                                  QStringLiteral("group.com.example.gone"),
                                                                                  QStringLiteral("group.com.example.a")}),
                                                     SimulatorHome::Format::Xml));
    home.addApplication(QStringLiteral("DEV-17"), QStringLiteral("B-2"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.alone"), QStringLiteral("Alone")));
    SimulatorHome::writeContainerMetadata(home.addDataContainer(QStringLiteral("DEV-17"), QStringLiteral("DATA-G"), {{QStringLiteral("f"), "1"}}),
                                          QStringLiteral("com.example.grouped"));
    // Created as a and then b, the reverse of the entitlements. The expected list below is b, a,
    // so it has to follow the order of the declaration and not that of the directories.
    const QString groupA = home.addAppGroup(QStringLiteral("DEV-17"), QStringLiteral("GROUP-A"), QStringLiteral("group.com.example.a"));
    const QString groupB = home.addAppGroup(QStringLiteral("DEV-17"), QStringLiteral("GROUP-B"), QStringLiteral("group.com.example.b"));

    const ToolRun run = runInventory({QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QJsonArray applications = QJsonDocument::fromJson(run.standardOutput)
                                        .object().value(QStringLiteral("devices")).toArray()[0].toObject()
                                        .value(QStringLiteral("applications")).toArray();
    ASSERT_EQ(applications.size(), 2);
    // The application that has data is expected ahead of the one without.
    const QJsonObject withData = applications[0].toObject();
    EXPECT_EQ(withData.value(QStringLiteral("identifier")).toString(), QStringLiteral("com.example.grouped"));
    EXPECT_EQ(withData.value(QStringLiteral("dataContainerSource")).toString(), QStringLiteral("metadata"));
    const QJsonArray expectedGroups{
        QJsonObject{{QStringLiteral("identifier"), QStringLiteral("group.com.example.b")}, {QStringLiteral("directory"), groupB}},
        QJsonObject{{QStringLiteral("identifier"), QStringLiteral("group.com.example.a")}, {QStringLiteral("directory"), groupA}},
    };
    EXPECT_EQ(withData.value(QStringLiteral("appGroups")).toArray(), expectedGroups);
    const QJsonObject alone = applications[1].toObject();
    EXPECT_TRUE(alone.value(QStringLiteral("dataContainerSource")).isNull());
    // Needed beside the emptiness check, because toArray gives an empty array for a missing key
    // too. No groups must be written as an empty list, while no container source is null.
    EXPECT_TRUE(alone.value(QStringLiteral("appGroups")).isArray());
    EXPECT_TRUE(alone.value(QStringLiteral("appGroups")).toArray().isEmpty());

    const ToolRun text = runInventory({QStringLiteral("--wide")});
    ASSERT_EQ(text.exitCode, 0);
    const QString table = QString::fromUtf8(text.standardOutput);
    for (const QString& expected : {QStringLiteral("app group"), QStringLiteral("group.com.example.b"), QStringLiteral("GROUP-A")})
        EXPECT_TRUE(table.contains(expected)) << expected.toStdString() << "\n" << table.toStdString();
    // A declared group without a container is left out of the table as well.
    EXPECT_FALSE(table.contains(QStringLiteral("group.com.example.gone")));
}

// Counterpart to the metadata case: the sample's container has no metadata written by the test and
// is matched through the marker file in its Documents folder.
TEST_F(InventoryToolTest, MarkedContainersSayMarker)
{
    writeSampleHome();
    const ToolRun run = runInventory({QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QJsonObject application = QJsonDocument::fromJson(run.standardOutput)
                                        .object().value(QStringLiteral("devices")).toArray()[0].toObject()
                                        .value(QStringLiteral("applications")).toArray()[0].toObject();
    EXPECT_EQ(application.value(QStringLiteral("dataContainerSource")).toString(), QStringLiteral("marker"));
    EXPECT_EQ(application.value(QStringLiteral("appGroups")).toArray(), QJsonArray());
}

// A devices directory that exists but holds nothing is a normal result with status 0. Only a
// directory that cannot be read, as in the next test, is an error.
TEST_F(InventoryToolTest, EmptyDevicesDirectoryIsAnEmptyInventory)
{
    const ToolRun run = runInventory({QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QJsonObject inventory = QJsonDocument::fromJson(run.standardOutput).object();
    EXPECT_TRUE(inventory.value(QStringLiteral("devices")).toArray().isEmpty());
}

TEST_F(InventoryToolTest, UnreadableDevicesDirectoryExitsWithStatusTwo)
{
    // Removes the directory that the fixture created, so the tool has nothing to open.
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    const ToolRun run = runInventory({QStringLiteral("--json")});
    EXPECT_EQ(run.exitCode, 2);
    // Nothing may be printed before the failure is known, so that a program reading the JSON gets
    // no partial document.
    EXPECT_TRUE(run.standardOutput.isEmpty());
    // Compared as a whole, so this one line must be all that is written. The path is encoded as
    // the file system has it, since the stream is read as bytes.
    EXPECT_EQ(run.standardError,
              "tarnwick-inventory: cannot read the simulator devices directory " + QFile::encodeName(home.devicesPath()) + "\n");
}

// Asking for help is no error: status 0, the text on standard output and nothing on standard
// error.
TEST_F(InventoryToolTest, HelpDescribesTheOptionsAndEveryExitStatus)
{
    const ToolRun run = runInventory({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.standardError.isEmpty());
    const QString help = QString::fromUtf8(run.standardOutput);
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: tarnwick-inventory [--json] [--wide] [--watch]\n"))) << help.toStdString();
    // The statuses are searched with the punctuation and blanks around them, so that a digit
    // elsewhere in the text does not count.
    for (const QString& expected : {QStringLiteral("--json"), QStringLiteral("--wide"), QStringLiteral("--watch"),
                                    QStringLiteral("--version"), QStringLiteral("--help"), QStringLiteral("Exit status: 0 "),
                                    QStringLiteral(", 1 "), QStringLiteral(", 2 "), QStringLiteral("64 ")})
        EXPECT_TRUE(help.contains(expected)) << expected.toStdString() << "\n" << help.toStdString();
}


// The widest line of the text, in characters.
qsizetype widestLine(const QByteArray& output)
{
    qsizetype widest = 0;
    // Counts code points rather than bytes: the ellipsis of a shortened cell is one character but
    // three bytes in UTF-8. Wide letters are not counted twice, so this suits only texts made of
    // narrow ones.
    for (const QString& line : QString::fromUtf8(output).split(u'\n'))
        widest = std::max(widest, qsizetype(line.toUcs4().size()));
    return widest;
}

// Runs the fitted table at several widths and then the wide table in a narrow setting, with one
// application too long for any of the widths tried.
TEST_F(InventoryToolTest, TheTextTableFitsTheWidthAndWideShowsEveryColumnWhole)
{
    writeSampleHome();
    // The name has 52 characters and the identifier 59, together 111. That is more than even the
    // widest case of 100 columns, so shortening is needed in each run.
    const QString longName = QStringLiteral("A Rather Long Application Name For A Narrow Terminal");
    const QString longIdentifier = QStringLiteral("com.example.a-rather-long-identifier-that-no-terminal-wants");
    home.addApplication(QStringLiteral("DEV-NEW"), QStringLiteral("BUNDLE-LONG"),
                        SimulatorHome::appInfo(longIdentifier, longName, QStringLiteral("10.4.1"), QStringLiteral("20231")));

    // One run: its arguments, the value of COLUMNS or nullopt for unset, and the exact width of
    // the widest line.
    struct Case {
        QStringList arguments;
        std::optional<QString> columns;
        qsizetype widest;
    };
    // Not a terminal: 80 columns unless COLUMNS says otherwise; a COLUMNS that is no width is passed over.
    for (const Case& check : {Case{{}, std::nullopt, 80}, Case{{}, QStringLiteral("100"), 100},
                              Case{{}, QStringLiteral("60"), 60}, Case{{}, QStringLiteral("wide"), 80},
                              Case{{}, QStringLiteral("0"), 80}}) {
        const ToolRun run = runInventory(check.arguments, check.columns);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        // Equal rather than at most, so the table must use the width it has and not shorten more
        // than needed.
        EXPECT_EQ(widestLine(run.standardOutput), check.widest) << check.columns.value_or(QStringLiteral("unset")).toStdString()
                                                               << "\n" << run.standardOutput.toStdString();
        // Shows that the width was reached by shortening cells, not by dropping the long row.
        EXPECT_TRUE(run.standardOutput.contains("…"));
    }

    // COLUMNS is set to 60 here to show that --wide takes no notice of it.
    const ToolRun wide = runInventory({QStringLiteral("--wide")}, QStringLiteral("60"));
    ASSERT_EQ(wide.exitCode, 0) << wide.standardError.toStdString();
    EXPECT_FALSE(wide.standardOutput.contains("…")) << wide.standardOutput.toStdString();
    // The identifier alone is 59 characters long and must appear whole. The path is searched with
    // its line end, so nothing may follow or cut it.
    for (const QString& whole : {longName, longIdentifier, QStringLiteral("20231"), QStringLiteral("BUILD"),
                                 QStringLiteral("DATA CONTAINER"), QStringLiteral("FILES"), home.devicesPath() + QStringLiteral("/DEV-NEW\n")})
        EXPECT_TRUE(QString::fromUtf8(wide.standardOutput).contains(whole)) << whole.toStdString();
}

TEST_F(InventoryToolTest, VersionNamesTheProgramItsVersionAndBuild)
{
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
        const ToolRun run = runInventory({option});
        EXPECT_EQ(run.exitCode, 0);
        // Fixes the form only, three numbers and a build number in parentheses, so the test does
        // not change with the version.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^tarnwick-inventory \\d+\\.\\d+\\.\\d+ \\(\\d+\\)\\n$"))
                        .match(QString::fromUtf8(run.standardOutput)).hasMatch())
            << run.standardOutput.toStdString();
        EXPECT_TRUE(run.standardError.isEmpty());
    }
}

// A bad command line must be refused before any work is done, with the message and the usage on
// standard error.
TEST_F(InventoryToolTest, UsageErrorsExitSixtyFourWithTheUsageOnStandardError)
{
    // With devices present, an empty standard output shows that the arguments stopped the tool,
    // not that there was nothing to list.
    writeSampleHome();
    // An unknown long option, a stray word alone, a stray word after a valid option, and an
    // unknown short option. The third shows that a valid option does not let the rest through.
    for (const QStringList& arguments : {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("stray")},
                                         QStringList{QStringLiteral("--json"), QStringLiteral("stray")},
                                         QStringList{QStringLiteral("-x")}}) {
        const ToolRun run = runInventory(arguments);
        EXPECT_EQ(run.exitCode, 64) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.standardOutput.isEmpty()) << run.standardOutput.toStdString();
        const QString error = QString::fromUtf8(run.standardError);
        EXPECT_TRUE(error.startsWith(QStringLiteral("tarnwick-inventory: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("\nUsage: tarnwick-inventory [--json] [--wide] [--watch]\n"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("--help"))) << error.toStdString();
    }
    // The message quotes the offending word, so the user can see which argument was refused.
    EXPECT_TRUE(runInventory({QStringLiteral("stray")}).standardError.contains("'stray'"));
}

TEST_F(InventoryToolTest, AFailedWriteExitsOneWithAMessage)
{
    // /dev/full is a device on which writes fail as on a full disk. It is not found on every
    // system, hence the skip.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full on this system";
    writeSampleHome();
    // Covers the four kinds of output, since help and version text can fail to be written just as
    // an inventory can.
    for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("--json")},
                                         QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("--version")}}) {
        // nullopt only fills the place of the column setting, to reach the parameter for the
        // output file.
        const ToolRun run = runInventory(arguments, std::nullopt, QStringLiteral("/dev/full"));
        EXPECT_EQ(run.exitCode, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.standardError.startsWith("tarnwick-inventory: cannot write ")) << run.standardError.toStdString();
    }
}

// Builds the equivalent of piping the tool into head -n 1 and checks that the tool neither hangs
// nor complains once its reader has gone.
TEST_F(InventoryToolTest, AClosedPipeEndsTheToolQuietly)
{
    // Far more JSON than a pipe holds, so the tool is still writing when the reader goes away.
    home.addDevice(QStringLiteral("DEVICE"), SimulatorHome::deviceInfo(QStringLiteral("iPhone 6s"), QStringLiteral("UID-1"),
                                                                     QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3")));
    for (int index = 0; index < 400; ++index)
        home.addApplication(QStringLiteral("DEVICE"), QStringLiteral("BUNDLE-%1").arg(index),
                            SimulatorHome::appInfo(QStringLiteral("com.example.app%1").arg(index), QStringLiteral("App %1").arg(index)));

    QProcess tool;
    QProcess firstLine;
    // Has to be set before the processes start, since the pipe between them is made as they are
    // launched.
    tool.setStandardOutputProcess(&firstLine);
    firstLine.start(QStringLiteral("head"), {QStringLiteral("-n"), QStringLiteral("1")});
    tool.start(QStringLiteral(TARNWICK_INVENTORY_PATH), {QStringLiteral("--json")});
    // head ends after its first line and closes its end of the pipe, which makes the tool's next
    // write fail.
    ASSERT_TRUE(firstLine.waitForFinished(60000));
    // A plain --json run is indented, so its first line is the opening brace alone.
    EXPECT_EQ(firstLine.readAllStandardOutput(), "{\n");
    ASSERT_TRUE(tool.waitForFinished(60000));
    // Ended by SIGPIPE, as any filter is, without a word.
    EXPECT_EQ(tool.exitStatus(), QProcess::CrashExit);
    // For a process ended by a signal, QProcess on Unix gives the signal's number as the exit
    // code. This differs from a failed write to a file, which the tool reports itself with status
    // 1.
    EXPECT_EQ(tool.exitCode(), SIGPIPE);
    EXPECT_TRUE(tool.readAllStandardError().isEmpty());
}

}
