/*
 * Checks the status text a user sees in the main window after a scan, when the devices directory
 * is missing or not granted, and when an outside program does not start. The tests prepare the
 * simulator home and the panels' answers first, then launch and show the window, since the first
 * scan works on what is there by then. The text is read through the controller. The last test
 * swaps the shared workspace for one that refuses to start anything.
 */
#include "MainWindowTest.h"

#include "PreferenceViewController.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <QToolButton>

#include <algorithm>

#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

class StatusBarTest : public MainWindowTest {
protected:
    QString status() const { return controller()->statusText(); }
};

// A workspace whose file manager and terminal never start.
class RefusingWorkspace : public RecordingWorkspace {
public:
    // The base class still records the call; only the result is turned into a failure, which sends
    // the caller down its error path.
    bool openDirectory(const QString& path) override
    {
        RecordingWorkspace::openDirectory(path);
        return false;
    }
    bool openTerminal(const QString& directory) override
    {
        RecordingWorkspace::openTerminal(directory);
        return false;
    }
    // Empty until a test sets it, which gives the two terminal messages: none found, or a named
    // one that did not start.
    QString terminalName() const override { return program; }

    QString program;
};

}

TEST_F(StatusBarTest, AScanShowsWhatItFoundAndHowLongItTook)
{
    startOnPopulatedHome();

    // The counts are exact, but the duration varies from run to run, so only its form is matched,
    // such as 0.12 s.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^3 devices · 3 applications · 2 packages · \\d+\\.\\d\\d s$"))
                    .match(status())
                    .hasMatch())
        << status().toStdString();

    menuItem(QStringLiteral("actionRefresh"))->trigger();
    // Read straight after the trigger, while the refresh is still running; the result arrives
    // later and has to be waited for.
    EXPECT_EQ(status(), QStringLiteral("Refreshing the simulator devices…"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return status().startsWith(QStringLiteral("3 devices")); }))
        << status().toStdString();
    EXPECT_EQ(window->findChild<QStatusBar*>(QStringLiteral("statusBar"))->accessibleDescription(), status());
}

TEST_F(StatusBarTest, OneOfEachIsSingular)
{
    home.addDevice(kDeviceA, SimulatorHome::deviceInfo(QStringLiteral("iPhone 15"), kDeviceA,
                                                       QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-2")));
    home.addApplication(kDeviceA, QStringLiteral("BUNDLE"), SimulatorHome::appInfo(kNotes, QStringLiteral("Notes")));
    home.addPackage(kNotes + QStringLiteral(" 1.xcappdata"), SimulatorHome::packageInfo(kNotes), {});
    launch();
    showWindow();

    // The separator after each word rules out a plural, and the duration behind the last one is
    // left open.
    EXPECT_TRUE(status().startsWith(QStringLiteral("1 device · 1 application · 1 package · "))) << status().toStdString();
}

TEST_F(StatusBarTest, AMissingDevicesDirectoryIsShownWithThePreferencesOffered)
{
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    // An answer lies ready in case a panel opens, so the empty list of open panels below is a real
    // finding.
    panels->answers = {home.devicesPath()};
    launch();
    showWindow();

    // No grant could open a directory that is not there: no panel asks for one.
    EXPECT_TRUE(panels->openPanels.isEmpty());
    EXPECT_EQ(status(), QStringLiteral("The simulator devices directory %1 does not exist").arg(home.devicesPath()));
    auto* offer = window->findChild<QToolButton*>(QStringLiteral("statusPreferencesButton"));
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
    offer->click();
    EXPECT_NE(delegate->preferenceWindow(), nullptr);
}

TEST_F(StatusBarTest, ARefusedAuthorizationIsShown)
{
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    // An empty answer is a panel closed without a choice.
    panels->answers = {std::nullopt};
    launch();
    // As in a sandbox, where a grant can open the directory.
    delegate->context().deviceAccess().setAsksForGrants(true);
    showWindow();

    // One panel and no more: a refusal is not followed by a second request.
    EXPECT_EQ(panels->openPanels.size(), 1);
    EXPECT_EQ(status(), QStringLiteral("Access to the simulator devices directory %1 was not granted")
                            .arg(home.devicesPath()));
}

TEST_F(StatusBarTest, AFileManagerOrTerminalThatDoesNotStartIsShown)
{
    startOnPopulatedHome();
    selectRow(QStringLiteral("simTableView"), 0);
    const auto refusing = std::make_shared<RefusingWorkspace>();
    // Replaced after the window is up, so the buttons have to look up the shared workspace when
    // clicked.
    Workspace::setShared(refusing);

    button(QStringLiteral("deviceFinderButton"))->click();
    EXPECT_EQ(status(), QStringLiteral("No file manager could be started for %1").arg(devicePath(kDeviceA)));
    button(QStringLiteral("deviceTerminalButton"))->click();
    EXPECT_EQ(status(), QStringLiteral("No terminal was found to open in %1; choose one in Preferences").arg(devicePath(kDeviceA)));
    // With a name to report, the same failure now names the terminal instead of suggesting to
    // choose one.
    refusing->program = QStringLiteral("kitty");
    button(QStringLiteral("deviceTerminalButton"))->click();
    EXPECT_EQ(status(), QStringLiteral("The terminal “kitty” could not be started in %1").arg(devicePath(kDeviceA)));
    const QStringList log = home.logMessages();
    // Only the end of the line is compared, so whatever the log puts in front does not matter.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const QString& line) {
        return line.endsWith(QStringLiteral("No terminal opens in ") + devicePath(kDeviceA) + QStringLiteral(" (kitty)"));
    })) << log.join(u'\n').toStdString();
}
