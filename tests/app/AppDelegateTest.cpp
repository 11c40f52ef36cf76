/*
 * The application delegate's start-up, menu validation, commands and windows are driven here
 * through the main window's menu items or by direct calls. A test prepares the simulator home or
 * the environment first and then launches, because start-up already reads them. Effects are read
 * from the recorded workspace calls, the posted notifications, the scan counter and the delegate's
 * window accessors. Whatever may finish later is awaited with settle or waitUntil before it is
 * checked.
 */
#include "MainWindowTest.h"

#include "Bundle.h"
#include "EnvironmentOverride.h"
#include "HelpViewController.h"
#include "NotificationCenter.h"
#include "PreferenceViewController.h"
#include "QueuedCallThread.h"
#include "ReferenceServer.h"
#include "ServerAddress.h"
#include "TWAppGlobal.h"
#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "TWDataSourceDevices.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

namespace {

// Fills the simulator home but leaves launching to the test, so that start-up itself can be
// prepared for and observed.
class AppDelegateTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        populateHome();
    }

    // Menu items of the main window, by tag, with the state validation gives them.
    bool validates(const QString& item) const { return delegate->validateMenuItem(menuItem(item)); }

    QStringList postedActions;
    QObject actionObserver;

    // Must run before the command under test; from then on postedActions receives the object of
    // every kExecuteAction notification as text, in the order of posting.
    void observeActions()
    {
        NotificationCenter::defaultCenter()->addObserver(&actionObserver, kExecuteAction,
                                                         [this](const QVariant& object) { postedActions << object.toString(); });
    }
};

}

// The expected line is put together from the bundle's own entries, so a new version number needs
// no change here.
TEST_F(AppDelegateTest, TheBannerIsTheFirstLogLineOfTheRun)
{
    launch();

    const QStringList messages = home.logMessages();
    ASSERT_FALSE(messages.isEmpty());
    const std::shared_ptr<const Bundle> bundle = Bundle::mainBundle();
    EXPECT_EQ(messages.first(), QStringLiteral("INFO ============= ") +
                                    bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString() +
                                    u' ' + bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString() +
                                    QStringLiteral(" ================="));
    // Two empty names would agree in the comparison above; the fixed name rules that out.
    EXPECT_EQ(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString(),
              QStringLiteral("AppDelegateTest"));
}

// The delegate is built by hand instead of with launch, so that the state between its constructor
// and applicationDidFinishLaunching can be checked: both globals must still be null then.
TEST_F(AppDelegateTest, StartUpCreatesTheWorkerAndTheOrganizerWithoutScanning)
{
    delegate = std::make_unique<AppDelegate>(home.locations());
    EXPECT_EQ(TWAppGlobal::organizer(), nullptr);
    EXPECT_EQ(TWAppGlobal::worker(), nullptr);

    delegate->applicationDidFinishLaunching();
    settle();

    ASSERT_NE(TWAppGlobal::worker(), nullptr);
    EXPECT_EQ(TWAppGlobal::worker()->objectName(), QStringLiteral("Worker"));
    EXPECT_TRUE(TWAppGlobal::worker()->isRunning());
    ASSERT_NE(TWAppGlobal::organizer(), nullptr);
    EXPECT_EQ(TWAppGlobal::organizer(), delegate->organizer());
    EXPECT_EQ(TWAppGlobal::organizer()->worker(), delegate->worker());
    EXPECT_EQ(TWAppGlobal::organizer()->locations().devicesDirectory(), home.devicesPath());
    EXPECT_TRUE(TWAppGlobal::organizer()->followsDisk());
    // A null device list and a scan count of zero together show that creating the organizer scans
    // nothing, although it already follows the disk.
    EXPECT_EQ(TWAppGlobal::organizer()->devices(), nullptr);
    EXPECT_EQ(scans, 0);
}

// Without a view controller there is no selection to ask for, so the six folder and path commands
// must be refused, while the commands that need no selection stay available.
TEST_F(AppDelegateTest, MenuValidationWithoutAMainWindowController)
{
    launch();
    delegate->setViewController(nullptr);

    for (const QString& item : {QStringLiteral("actionShowDevice"), QStringLiteral("actionShowApplication"),
                                QStringLiteral("actionShowData"), QStringLiteral("actionShowDownload"),
                                QStringLiteral("actionCopyDevicePath"), QStringLiteral("actionCopyDataPath")})
        EXPECT_FALSE(validates(item)) << item.toStdString();
    EXPECT_TRUE(validates(QStringLiteral("actionMainWindow")));
    for (const QString& item : {QStringLiteral("actionRefresh"), QStringLiteral("actionPreferences"),
                                QStringLiteral("actionOnlineHelp"), QStringLiteral("actionBugReport"),
                                QStringLiteral("actionHelp")})
        EXPECT_TRUE(validates(item)) << item.toStdString();
}

// The enabled items grow with the selection. Application row 1 leaves the data item off, and row
// 0, selected after it, turns it on; the download item needs a row of its own table.
TEST_F(AppDelegateTest, MenuValidationFollowsTheSelection)
{
    launch();
    showWindow();
    const QStringList folders = {QStringLiteral("actionShowDevice"), QStringLiteral("actionShowApplication"),
                                 QStringLiteral("actionShowData"), QStringLiteral("actionShowDownload")};
    // The states come in the order of folders, so {true, true, false, false} means that the device
    // and application folders can be shown but not the data and download folders.
    const auto states = [&] {
        QList<bool> result;
        for (const QString& item : folders)
            result << menuItem(item)->isEnabled();
        return result;
    };
    EXPECT_EQ(states(), (QList<bool>{false, false, false, false}));
    EXPECT_FALSE(validates(QStringLiteral("actionMainWindow")));

    selectRow(QStringLiteral("simTableView"), 0);
    EXPECT_EQ(states(), (QList<bool>{true, false, false, false}));
    selectRow(QStringLiteral("appTableView"), 1);
    EXPECT_EQ(states(), (QList<bool>{true, true, false, false}));
    selectRow(QStringLiteral("appTableView"), 0);
    EXPECT_EQ(states(), (QList<bool>{true, true, true, false}));
    selectRow(QStringLiteral("downloadTableView"), 0);
    EXPECT_EQ(states(), (QList<bool>{true, true, true, true}));
    EXPECT_TRUE(menuItem(QStringLiteral("actionCopyDataPath"))->isEnabled());
}

// Visibility decides, not existence: the same window object is hidden and shown again. Giving the
// command while the window is visible must leave it visible.
TEST_F(AppDelegateTest, MainWindowItemComesBackOnlyWithoutTheWindow)
{
    launch();
    showWindow();
    EXPECT_FALSE(validates(QStringLiteral("actionMainWindow")));
    delegate->showWindow(menuItem(QStringLiteral("actionMainWindow")));
    EXPECT_TRUE(window->isVisible());

    window->hide();
    EXPECT_TRUE(validates(QStringLiteral("actionMainWindow")));
    delegate->sendAction(menuItem(QStringLiteral("actionMainWindow")));
    EXPECT_TRUE(window->isVisible());
}

// An item's action names the target and what to do with it, such as datafinder to open the data
// folder and dataclipboard to copy its path. The list is emptied before each command and compared
// as a whole, so a second post fails as well as a wrong one.
TEST_F(AppDelegateTest, FolderCommandsPostOneActionEach)
{
    launch();
    observeActions();
    const struct {
        QString item;
        QString action;
    } cases[] = {
        {QStringLiteral("actionShowDevice"), QStringLiteral("devicefinder")},
        {QStringLiteral("actionShowApplication"), QStringLiteral("applicationfinder")},
        {QStringLiteral("actionShowData"), QStringLiteral("datafinder")},
        {QStringLiteral("actionShowDownload"), QStringLiteral("downloadfinder")},
        {QStringLiteral("actionCopyDevicePath"), QStringLiteral("deviceclipboard")},
        {QStringLiteral("actionCopyApplicationPath"), QStringLiteral("applicationclipboard")},
        {QStringLiteral("actionCopyDataPath"), QStringLiteral("dataclipboard")},
        {QStringLiteral("actionCopyDownloadPath"), QStringLiteral("downloadclipboard")},
    };
    for (const auto& [item, action] : cases) {
        postedActions.clear();
        EXPECT_TRUE(delegate->sendAction(menuItem(item)));
        EXPECT_EQ(postedActions, QStringList{action}) << item.toStdString();
    }

    // Tag 22 matches no folder, so both handlers must post nothing instead of falling back to some
    // default.
    QAction other;
    other.setProperty("tag", 22);
    postedActions.clear();
    delegate->openFinder(&other);
    delegate->copyClipBoard(&other);
    EXPECT_EQ(postedActions, QStringList());
}

// Selector and tag together choose the action: the show and copy items for data share tag 3 and
// differ in openFinder and copyClipBoard, while the two onlineHelp items differ only in tags 20
// and 21.
TEST_F(AppDelegateTest, MenuItemsCarryTheirTagsAndKeys)
{
    launch();
    const struct {
        QString item;
        int tag;
        QString selector;
        QKeySequence keys;
    } cases[] = {
        {QStringLiteral("actionRefresh"), 0, QStringLiteral("refreshAll"), QKeySequence(QStringLiteral("Ctrl+R"))},
        {QStringLiteral("actionPreferences"), 0, QStringLiteral("showPreferences"), QKeySequence(QStringLiteral("Ctrl+,"))},
        {QStringLiteral("actionShowData"), 3, QStringLiteral("openFinder"), QKeySequence(QStringLiteral("Ctrl+Shift+O"))},
        {QStringLiteral("actionCopyDataPath"), 3, QStringLiteral("copyClipBoard"), QKeySequence(QStringLiteral("Ctrl+Shift+C"))},
        {QStringLiteral("actionCopyDownloadPath"), 4, QStringLiteral("copyClipBoard"), QKeySequence()},
        {QStringLiteral("actionMainWindow"), 10, QStringLiteral("showWindow"), QKeySequence(QStringLiteral("Ctrl+0"))},
        {QStringLiteral("actionOnlineHelp"), 20, QStringLiteral("onlineHelp"), QKeySequence()},
        {QStringLiteral("actionBugReport"), 21, QStringLiteral("onlineHelp"), QKeySequence()},
        {QStringLiteral("actionHelp"), 0, QStringLiteral("showHelp"), QKeySequence(QStringLiteral("F1"))},
    };
    for (const auto& [item, tag, selector, keys] : cases) {
        QAction* action = menuItem(item);
        // An absent property also converts to 0, so a 0 in the table fits an item that has no tag.
        EXPECT_EQ(action->property("tag").toInt(), tag) << item.toStdString();
        EXPECT_EQ(action->property("selector").toString(), selector) << item.toStdString();
        EXPECT_EQ(action->shortcut(), keys) << item.toStdString();
    }
}

// The count is taken after launch, so a scan made during start-up is not mistaken for the answer
// to the command. The rescan may end after trigger returns, hence the polling before the devices
// are counted.
TEST_F(AppDelegateTest, RefreshCommandRescans)
{
    launch();
    const int before = scans;

    menuItem(QStringLiteral("actionRefresh"))->trigger();

    ASSERT_TRUE(TestSupport::waitUntil([&] { return scans > before; }));
    EXPECT_EQ(delegate->organizer()->count(), 3u);
}

// One command with tag 20 and one with tag 22 must leave a single URL, which shows both that the
// help page opens and that the other tag opens nothing.
TEST_F(AppDelegateTest, OnlineHelpOpensTheHelpPageOnly)
{
    launch();

    menuItem(QStringLiteral("actionOnlineHelp"))->trigger();
    QAction bugReport;
    bugReport.setProperty("tag", 22);
    delegate->onlineHelp(&bugReport);

    EXPECT_EQ(workspace->calls, QStringList{QStringLiteral("url ") + ServerAddress::urlForPath(QStringLiteral("/tarnwick/apphelp.php")) +
                                            QStringLiteral("?app=1")});
}

TEST_F(AppDelegateTest, StartUpChecksTheVersionAndTag21SendsTheBugReport)
{
    ReferenceServer server;
    ASSERT_TRUE(server.start());
    // The override must be in place before launch, since start-up sends the version check to the
    // address in force. The server is declared first and therefore outlives the override.
    const EnvironmentOverride serverURL("TARNWICK_SERVER_URL", server.baseURL().toUtf8());
    launch();

    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().at(0).path, QStringLiteral("/tarnwick/check_version.php"));
    // Waiting until the version check is finished and dropped keeps it apart from the bug report,
    // which is then expected as request 1.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate->remoteVersion() == nullptr; }));

    menuItem(QStringLiteral("actionBugReport"))->trigger();
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.requests().at(1).path, QStringLiteral("/tarnwick/bugreport_save.php"));
    // A request that has reached the server need not have been answered yet, so the opened page is
    // polled for separately. Only its start is compared, which leaves the query free.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !workspace->calls.isEmpty(); }));
    EXPECT_TRUE(workspace->calls.first().startsWith(QStringLiteral("url ") + server.url(QStringLiteral("/tarnwick/bugreport.php"))))
        << workspace->calls.first().toStdString();
}

// A QPointer turns null when its object is destroyed, so it tells a deleted window from a hidden
// one. Showing the preferences again must destroy the first window, and closing the second must
// also clear preferenceWindow.
TEST_F(AppDelegateTest, PreferencesWindowIsReplacedAndDropped)
{
    launch();

    menuItem(QStringLiteral("actionPreferences"))->trigger();
    const QPointer<PreferenceViewController> first = delegate->preferenceWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());

    delegate->showPreferences(nullptr);
    settle();
    EXPECT_TRUE(first.isNull());
    const QPointer<PreferenceViewController> second = delegate->preferenceWindow();
    ASSERT_TRUE(second);

    second->close();
    settle();
    EXPECT_EQ(delegate->preferenceWindow(), nullptr);
    EXPECT_TRUE(second.isNull());
}

// The command is sent to the delegate, but the window it opens belongs to the controller, so
// helpWindow is asked for there. Closing must both destroy the window and clear that accessor.
TEST_F(AppDelegateTest, HelpCommandGoesToTheMainWindowController)
{
    launch();

    EXPECT_TRUE(delegate->sendAction(menuItem(QStringLiteral("actionHelp"))));
    const QPointer<HelpViewController> help = controller()->helpWindow();
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->isVisible());

    help->close();
    settle();
    EXPECT_EQ(controller()->helpWindow(), nullptr);
    EXPECT_TRUE(help.isNull());
}

// The item is enabled by force first, so its disabled state at the end can only come from
// validation on aboutToShow. Emitting the signal directly spares the test a real open menu.
TEST_F(AppDelegateTest, MenusValidateWhenTheyOpen)
{
    launch();
    delegate->setViewController(nullptr);
    QAction* item = menuItem(QStringLiteral("actionShowDevice"));
    item->setEnabled(true);

    emit window->findChild<QMenu*>(QStringLiteral("menuFolders"))->aboutToShow();

    EXPECT_FALSE(item->isEnabled());
}

// A fourth device, with state 3 for booted, is added before launch so that it is there for the
// first scan. With the choice on it stands in row 0; with the choice off it moves to row 3, the
// last of four.
TEST_F(AppDelegateTest, BootedDevicesFirstIsAViewChoiceKeptInTheUserDefaults)
{
    QVariantMap booted = SimulatorHome::deviceInfo(QStringLiteral("Running"), QStringLiteral("UID-R"),
                                                   QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3"));
    booted.insert(QStringLiteral("state"), 3);
    home.addDevice(QStringLiteral("UID-R"), booted);
    launch();
    showWindow();
    QAction* choice = menuItem(QStringLiteral("actionBootedDevicesFirst"));
    ASSERT_TRUE(choice->isCheckable());
    EXPECT_TRUE(choice->isChecked());
    EXPECT_EQ(controller()->dataSourceDevices()->deviceAtRow(0)->deviceUID(), QStringLiteral("UID-R"));

    const int before = scans;
    // trigger also flips the check mark to off. The new order arrives with a rescan, so the row is
    // read only after the scan count has grown and settle has run.
    choice->trigger();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return scans > before; }));
    settle();
    EXPECT_EQ(UserDefaults::standardUserDefaults().objectForKey(kBootedDevicesFirst), QVariant(false));
    EXPECT_EQ(controller()->dataSourceDevices()->deviceAtRow(3)->deviceUID(), QStringLiteral("UID-R"));
}

// Only the start and the end of the text are fixed, so whatever stands between the build number
// and the log path may change freely.
TEST_F(AppDelegateTest, AboutNamesTheVersionTheBuildAndTheLog)
{
    launch();
    menuItem(QStringLiteral("actionAbout"))->trigger();
    QMessageBox* about = delegate->aboutWindow();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    const std::shared_ptr<const Bundle> bundle = Bundle::mainBundle();
    EXPECT_TRUE(about->informativeText().startsWith(
        QStringLiteral("Version %1 (build %2)")
            .arg(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString(),
                 bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString())))
        << about->informativeText().toStdString();
    EXPECT_TRUE(about->informativeText().endsWith(home.logPath())) << about->informativeText().toStdString();
    // Asked again, the one window comes forward.
    menuItem(QStringLiteral("actionAbout"))->trigger();
    EXPECT_EQ(delegate->aboutWindow(), about);
}
