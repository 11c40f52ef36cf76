/*
 * Builds the running program that the window tests work on and steps it in a predictable way.
 * populateHome() writes devices, applications, containers and packages to the temporary home,
 * launch() wires delegate and window over it, and showWindow() triggers the first scan. Scans are
 * followed through a counter that a notification observer raises, and the queued work after them
 * is drained by settle(). The helpers that change a selection or start a scan end in settle(), so
 * a test can check the window as soon as they return.
 */
#include "MainWindowTest.h"

#include "NotificationCenter.h"
#include "PanelPresenter.h"
#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <QAction>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimeZone>

#include <optional>

const QString MainWindowTest::kDeviceA = QStringLiteral("UID-A");
const QString MainWindowTest::kDeviceB = QStringLiteral("UID-B");
const QString MainWindowTest::kDeviceC = QStringLiteral("UID-C");
const QString MainWindowTest::kNotes = QStringLiteral("com.example.notes");
const QString MainWindowTest::kWeather = QStringLiteral("com.example.weather");

// Five groups with the same three actions each; findChild looks them up by these object names, so
// the spelling must match the layout.
const QStringList MainWindowTest::kButtons = {
    QStringLiteral("deviceTerminalButton"), QStringLiteral("deviceFinderButton"), QStringLiteral("deviceClipboardButton"),
    QStringLiteral("appTerminalButton"), QStringLiteral("appFinderButton"), QStringLiteral("appClipboardButton"),
    QStringLiteral("dataTerminalButton"), QStringLiteral("dataFinderButton"), QStringLiteral("dataClipboardButton"),
    QStringLiteral("downloadTerminalButton"), QStringLiteral("downloadClipboardButton"), QStringLiteral("downloadFinderButton"),
    QStringLiteral("groupTerminalButton"), QStringLiteral("groupFinderButton"), QStringLiteral("groupClipboardButton"),
};

const QStringList MainWindowTest::kFields = {
    QStringLiteral("appName"), QStringLiteral("appVersion"), QStringLiteral("appBuild"), QStringLiteral("appIdentifier"),
    QStringLiteral("appUUID"), QStringLiteral("dataModifiedDate"), QStringLiteral("dataUUID"),
    QStringLiteral("deviceType"), QStringLiteral("deviceVersion"), QStringLiteral("deviceUUID"),
};

namespace {

// A fixed zone keeps the file dates independent of the machine. The default of noon UTC falls on
// the same calendar day in zones from 12 hours behind to 11 hours ahead.
QDateTime utc(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

}

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(home.isValid());
    // Counts the list change notifications from before the first launch on. Waiting code compares
    // the counter with an earlier value and never expects an absolute number.
    NotificationCenter::defaultCenter()->addObserver(&m_observer, kNotifyOrganizerListChanged,
                                                     [this](const QVariant&) { ++scans; });
}

// The window was built on the delegate's context, so it goes first. Both go while the home and the
// installed workspace and panels, which are members, still exist.
void MainWindowTest::TearDown()
{
    window.reset();
    delegate.reset();
}

void MainWindowTest::populateHome()
{
    // The version is appended with a dash, so "17-2" here stands for iOS 17.2.
    const QString runtime = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-");
    home.addDevice(kDeviceA, SimulatorHome::deviceInfo(QStringLiteral("iPhone 15"), kDeviceA, runtime + QStringLiteral("17-2"),
                                                       QStringLiteral("com.apple.CoreSimulator.SimDeviceType.iPhone-15")));
    home.addDevice(kDeviceB, SimulatorHome::deviceInfo(QStringLiteral("iPad Air"), kDeviceB, runtime + QStringLiteral("16-4"),
                                                       QStringLiteral("com.apple.CoreSimulator.SimDeviceType.iPad-Air")));
    home.addDevice(kDeviceC, SimulatorHome::deviceInfo(QStringLiteral("iPhone SE"), kDeviceC, runtime + QStringLiteral("15-5"),
                                                       QStringLiteral("com.apple.CoreSimulator.SimDeviceType.iPhone-SE")));

    notesBundleA = home.addApplication(kDeviceA, QStringLiteral("BUNDLE-NOTES-A"),
                                       SimulatorHome::appInfo(kNotes, QStringLiteral("Notes"), QStringLiteral("2.3"), QStringLiteral("41")),
                                       QStringLiteral("Notes.app"));
    home.addApplication(kDeviceA, QStringLiteral("BUNDLE-WEATHER-A"),
                        SimulatorHome::appInfo(kWeather, QStringLiteral("Weather"), QStringLiteral("1.0"), QStringLiteral("7")),
                        QStringLiteral("Weather.app"));
    home.addApplication(kDeviceB, QStringLiteral("BUNDLE-NOTES-B"),
                        SimulatorHome::appInfo(kNotes, QStringLiteral("Notes"), QStringLiteral("2.2"), QStringLiteral("40")),
                        QStringLiteral("Notes.app"));

    // The empty marker file is what names the application inside a data container:
    // ".simneedle.com.example.notes". The directory name "DATA-NOTES-A" does not contain the
    // identifier.
    const QString marker = QStringLiteral(".simneedle.") + kNotes;
    notesContainerA = home.addDataContainer(kDeviceA, QStringLiteral("DATA-NOTES-A"),
                                            {{marker, ""}, {QStringLiteral("notes.db"), QByteArray(1536, 'n')}});
    // Explicit dates replace the moment of writing. The marker gets 11 May and notes.db 12 May at
    // 9:00 UTC, so the database is the later of the two.
    SimulatorHome::setModificationDate(notesContainerA + QStringLiteral("/Documents/") + marker, utc(2016, 5, 11));
    SimulatorHome::setModificationDate(notesContainerA + QStringLiteral("/Documents/notes.db"), utc(2016, 5, 12, 9));
    notesContainerB = home.addDataContainer(kDeviceB, QStringLiteral("DATA-NOTES-B"), {{marker, ""}});

    olderPackage = home.addPackage(kNotes + QStringLiteral(" 2016-01-01.xcappdata"),
                                   SimulatorHome::packageInfo(kNotes, QStringLiteral("2.1")),
                                   {{QStringLiteral("notes.db"), QByteArray(100, 'x')}});
    SimulatorHome::setModificationDate(olderPackage + QStringLiteral("/AppData/Documents/notes.db"), utc(2016, 1, 1));
    newerPackage = home.addPackage(kNotes + QStringLiteral(" 2016-02-01.xcappdata"),
                                   SimulatorHome::packageInfo(kNotes, QStringLiteral("2.2")), {});
}

// The order matters: the window needs the delegate's context, and the delegate needs the view
// controller and the menu bar before the start-up sequence runs. The final settle() drains what
// the start has queued; no scan is waited for here.
void MainWindowTest::launch()
{
    delegate = std::make_unique<AppDelegate>(home.locations());
    window = std::make_unique<MainWindow>(delegate->context());
    delegate->setViewController(window->viewController());
    delegate->connectMenuBar(window->menuBar());
    delegate->applicationDidFinishLaunching();
    settle();
}

void MainWindowTest::showWindow()
{
    // Taken before show(), so that a scan that ends before the wait begins is still counted. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    const int before = scans;
    window->show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return scans > before; }));
    settle();
}

void MainWindowTest::startOnPopulatedHome()
{
    populateHome();
    launch();
    showWindow();
}

// Works like showWindow(), but starts the scan at the organizer. It needs a delegate, so launch()
// must have run.
void MainWindowTest::rescan()
{
    const int before = scans;
    delegate->organizer()->refreshAll();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return scans > before; }));
    settle();
}

void MainWindowTest::settle()
{
    // The controller's work is a chain of queued calls that ends in syncData:
    // once a round of the queued calls brings no sync, the chain has ended.
    std::optional<QSignalSpy> syncs;
    // Without a window there is no controller to watch; synced() then stays at 0 and exactly one
    // round of queued calls runs.
    if (window)
        syncs.emplace(controller(), &ViewController::synced);
    const auto synced = [&syncs] { return syncs ? syncs->count() : 0; };
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    // No count equals -1, so at least one round runs. If the first round brings one sync, the
    // counts go 0, 1 and a second round follows; if that brings none, 1 equals 1 and the loop
    // ends.
    qsizetype before = -1;
    while (before != synced()) {
        // Turns a window that syncs without end into a failure after ten seconds instead of a
        // hanging test.
        ASSERT_FALSE(deadline.hasExpired()) << "the window kept syncing";
        before = synced();
        TestSupport::runQueuedCalls();
    }
}

void MainWindowTest::selectRow(const QString& name, int row)
{
    table(name)->selectRow(row);
    settle();
}

void MainWindowTest::clearSelection(const QString& name)
{
    table(name)->clearSelection();
    settle();
}

// ASSERT cannot be used in a function that returns a value, so a missing field is recorded with
// its name and null is returned. A caller that must survive this has to check the pointer;
// button(), table() and menuItem() behave the same way.
QLineEdit* MainWindowTest::field(const QString& name) const
{
    QLineEdit* found = window->findChild<QLineEdit*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

QAbstractButton* MainWindowTest::button(const QString& name) const
{
    QAbstractButton* found = window->findChild<QAbstractButton*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

QTableView* MainWindowTest::table(const QString& name) const
{
    QTableView* found = window->findChild<QTableView*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Unlike the other lookups this one records no failure, so a null result is left to the caller to
// notice.
QLabel* MainWindowTest::icon() const
{
    return window->findChild<QLabel*>(QStringLiteral("appIcon"));
}

QAction* MainWindowTest::menuItem(const QString& name) const
{
    QAction* found = window->findChild<QAction*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}
