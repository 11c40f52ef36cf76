/*
 * Checks how a folder command travels from an identifier such as "datafinder" to a directory and
 * on to the workspace. The leading word picks the area, the rest picks the action, and both menu
 * notifications and buttons must arrive at the same calls. One fixture selects a device, an
 * application and a download and compares recorded calls. The other builds on it but installs the
 * default workspace, puts small scripts on PATH in place of desktop programs, and waits for the
 * files they write.
 */
#include "MainWindowTest.h"

#include "EnvironmentOverride.h"
#include "NotificationCenter.h"
#include "TWNotifications.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

namespace {

class FolderActionsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        startOnPopulatedHome();
        // The selections go from device to application to download, each made within the one
        // before. They must come before the clearing below, so that every test starts with an
        // empty list of calls.
        selectRow(QStringLiteral("simTableView"), 0);
        selectRow(QStringLiteral("appTableView"), 0);
        selectRow(QStringLiteral("downloadTableView"), 0);
        workspace->calls.clear();
    }

    // Reads the current selection at the time of the call, so a download must be selected. The
    // tables of expected values below call it while SetUp's selection still stands.
    QString packagePath() const { return controller()->selectedDownloadDataContainer()->containerDirectory(); }

    // Takes the notification route instead of calling the controller, then lets the window settle
    // so the caller can compare at once.
    void post(const QString& identifier)
    {
        NotificationCenter::defaultCenter()->postNotificationName(kExecuteAction, identifier);
        settle();
    }
};

}

TEST_F(FolderActionsTest, DirectoriesFollowTheLeadingAreaWord)
{
    const struct {
        QString identifier;
        QString directory;
    } cases[] = {
        {QStringLiteral("datafinder"), notesContainerA},
        {QStringLiteral("devicefinder"), devicePath(kDeviceA)},
        {QStringLiteral("deviceanything"), devicePath(kDeviceA)},
        {QStringLiteral("applicationclipboard"), notesBundleA},
        {QStringLiteral("downloadterminal"), packagePath()},
    };
    for (const auto& [identifier, directory] : cases)
        EXPECT_EQ(controller()->directoryPathForIdenfier(identifier), directory) << identifier.toStdString();
    EXPECT_EQ(controller()->directoryPathForIdenfier(QStringLiteral("finder")), std::nullopt);
    EXPECT_EQ(controller()->directoryPathForIdenfier(QString()), std::nullopt);
}

// The bundle is revealed, while the device, data and download folders are opened:
// "applicationfinder" gives "reveal", "datafinder" gives "open".
TEST_F(FolderActionsTest, MenuIdentifiersReachTheWorkspace)
{
    const struct {
        QString identifier;
        QString call;
    } cases[] = {
        {QStringLiteral("devicefinder"), QStringLiteral("open ") + devicePath(kDeviceA)},
        {QStringLiteral("applicationfinder"), QStringLiteral("reveal ") + notesBundleA},
        {QStringLiteral("datafinder"), QStringLiteral("open ") + notesContainerA},
        {QStringLiteral("downloadfinder"), QStringLiteral("open ") + packagePath()},
        {QStringLiteral("deviceclipboard"), QStringLiteral("clipboard ") + devicePath(kDeviceA)},
        {QStringLiteral("applicationclipboard"), QStringLiteral("clipboard ") + notesBundleA},
        {QStringLiteral("dataclipboard"), QStringLiteral("clipboard ") + notesContainerA},
        {QStringLiteral("downloadclipboard"), QStringLiteral("clipboard ") + packagePath()},
        {QStringLiteral("dataterminal"), QStringLiteral("terminal ") + notesContainerA},
    };
    for (const auto& [identifier, call] : cases) {
        workspace->calls.clear();
        post(identifier);
        EXPECT_EQ(workspace->calls, QStringList{call}) << identifier.toStdString();
    }
}

TEST_F(FolderActionsTest, ButtonsCarryTheirIdentifiers)
{
    const struct {
        QString button;
        QString call;
    } cases[] = {
        {QStringLiteral("deviceFinderButton"), QStringLiteral("open ") + devicePath(kDeviceA)},
        {QStringLiteral("deviceTerminalButton"), QStringLiteral("terminal ") + devicePath(kDeviceA)},
        {QStringLiteral("deviceClipboardButton"), QStringLiteral("clipboard ") + devicePath(kDeviceA)},
        {QStringLiteral("appFinderButton"), QStringLiteral("reveal ") + notesBundleA},
        {QStringLiteral("appTerminalButton"), QStringLiteral("terminal ") + notesBundleA},
        {QStringLiteral("appClipboardButton"), QStringLiteral("clipboard ") + notesBundleA},
        {QStringLiteral("dataFinderButton"), QStringLiteral("open ") + notesContainerA},
        {QStringLiteral("dataTerminalButton"), QStringLiteral("terminal ") + notesContainerA},
        {QStringLiteral("dataClipboardButton"), QStringLiteral("clipboard ") + notesContainerA},
        {QStringLiteral("downloadFinderButton"), QStringLiteral("open ") + packagePath()},
        {QStringLiteral("downloadTerminalButton"), QStringLiteral("terminal ") + packagePath()},
        {QStringLiteral("downloadClipboardButton"), QStringLiteral("clipboard ") + packagePath()},
    };
    // Clearing before each click keeps the rows independent, and the one-element list fails on a
    // missing call as well as on a doubled one.
    for (const auto& [name, call] : cases) {
        workspace->calls.clear();
        button(name)->click();
        settle();
        EXPECT_EQ(workspace->calls, QStringList{call}) << name.toStdString();
    }
}

TEST_F(FolderActionsTest, UnknownActionWordsAreIgnored)
{
    // "devicefoo" has a valid area but no known action, "finderdevice" has the two words the wrong
    // way round, and the last is empty.
    for (const QString& identifier : {QStringLiteral("devicefoo"), QStringLiteral("finderdevice"), QStringLiteral("")})
        post(identifier);
    EXPECT_EQ(workspace->calls, QStringList());
}

TEST_F(FolderActionsTest, NoDirectoryMeansNothingOpensAndNothingRefreshes)
{
    // The second application offers no data directory. The spy is created after this selection, so
    // that a model reset caused by selecting is not counted.
    selectRow(QStringLiteral("appTableView"), 1);
    workspace->calls.clear();
    QSignalSpy reloads(table(QStringLiteral("downloadTableView"))->model(), &QAbstractItemModel::modelReset);

    post(QStringLiteral("datafinder"));
    controller()->openInTerminal(QStringLiteral("dataterminal"));
    controller()->copyToClipboard(QStringLiteral("dataclipboard"));
    settle();

    EXPECT_EQ(workspace->calls, QStringList());
    EXPECT_EQ(reloads.count(), 0);
}

TEST_F(FolderActionsTest, AnActionRefreshesTheDetails)
{
    QSignalSpy reloads(table(QStringLiteral("downloadTableView"))->model(), &QAbstractItemModel::modelReset);
    // The marker is deleted behind the program's back, so that details read from disk during the
    // action would differ from those shown before it.
    QFile::remove(notesContainerA + QStringLiteral("/Documents/.simneedle.") + kNotes);

    const QString shown = field(QStringLiteral("dataUUID"))->text();

    post(QStringLiteral("devicefinder"));

    // One reset shows that the action refreshed the tables, exactly once.
    EXPECT_EQ(reloads.count(), 1);
    // The details come from the last scan: the main thread does not look at the disk.
    EXPECT_EQ(field(QStringLiteral("dataUUID"))->text(), shown);
    // The next scan sees that the container has lost its marker.
    rescan();
    EXPECT_EQ(field(QStringLiteral("dataUUID"))->text(), QStringLiteral("None"));
}

TEST_F(FolderActionsTest, PackagePathGoesToTheClipboardAsPlainText)
{
    // Replaces the recording workspace until the end of this test, so the real clipboard is
    // written and can be read back.
    const Workspace::ScopedInstall platform(Workspace::makeDefault());

    post(QStringLiteral("downloadclipboard"));

    EXPECT_EQ(QGuiApplication::clipboard()->text(), packagePath());
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
}

// The real workspace, with recording programs first on PATH standing in for
// the terminal emulator and the file manager's opener.
class DesktopFolderActionsTest : public FolderActionsTest {
protected:
    void SetUp() override
    {
        // The base fixture makes its selections first. The environment and scripts must then be
        // ready before the default workspace is installed at the end.
        FolderActionsTest::SetUp();
        ASSERT_TRUE(m_bin.isValid());
        m_path.emplace("PATH", (m_bin.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        // Passing no value keeps a TERMINAL setting of whoever runs the tests from choosing a
        // different program.
        m_terminal.emplace("TERMINAL", std::nullopt);
        // No session bus: the file manager is reached through the fallback.
        m_bus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus");
        for (const QString& name : {QStringLiteral("x-terminal-emulator"), QStringLiteral("xdg-open")}) {
            const QString program = m_bin.path() + u'/' + name;
            // The script writes its working directory, then its arguments, to a temporary name and
            // renames it at the end. The rename makes the record appear complete, so a reader that
            // waits for the file never sees half of it.
            TestSupport::writeFile(program, QStringLiteral("#!/bin/sh\n{ pwd -P; echo \"$@\"; } > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                                                 .arg(record(name))
                                                 .toUtf8());
            QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        m_platform.emplace(Workspace::makeDefault());
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the default workspace goes before the base fixture is torn
        // down.
        m_platform.reset();
        FolderActionsTest::TearDown();
    }

    QString record(const QString& name) const { return m_bin.path() + u'/' + name + QStringLiteral(".record"); }

    // Gives an empty list if the record does not appear in time. Empty lines are dropped, so a
    // program started without arguments leaves one entry, its directory, and one started with a
    // path leaves two.
    QStringList waitForRecord(const QString& name) const
    {
        if (!TestSupport::waitUntil([&] { return QFileInfo::exists(record(name)); }))
            return {};
        return QString::fromUtf8(TestSupport::readFile(record(name))).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    // Declared first and so destroyed last: the overrides below are undone before the folder that
    // PATH points to is removed.
    QTemporaryDir m_bin;
    std::optional<EnvironmentOverride> m_path;
    std::optional<EnvironmentOverride> m_terminal;
    std::optional<EnvironmentOverride> m_bus;
    std::optional<Workspace::ScopedInstall> m_platform;
};

TEST_F(DesktopFolderActionsTest, TerminalButtonOpensATerminalInTheDataContainer)
{
    button(QStringLiteral("dataTerminalButton"))->click();

    // The script's pwd -P resolves symbolic links, so the expected path must be canonical too. A
    // single entry also shows that no arguments were passed.
    EXPECT_EQ(waitForRecord(QStringLiteral("x-terminal-emulator")), QStringList{QDir(notesContainerA).canonicalPath()});
}

TEST_F(DesktopFolderActionsTest, FinderButtonShowsTheBundleInItsParentFolder)
{
    button(QStringLiteral("appFinderButton"))->click();

    const QStringList lines = waitForRecord(QStringLiteral("xdg-open"));
    // Entry 0 is the working directory and entry 1 the argument, so the size must be certain
    // before entry 1 is read. The argument is the parent folder, not the bundle.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QFileInfo(notesBundleA).absolutePath());
}
