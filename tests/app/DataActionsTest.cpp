/*
 * Drives saving, loading and resetting an application's data from the main window's Data menu,
 * then checks the files on disk and what the window shows. A test selects a simulator and an
 * application, and for loading perhaps a package, before the menu item is fired;
 * DataActions::finished then delivers the result. Panels and alerts take their answers from
 * panels->answers and alerts->answers, which must be filled before the action starts. TreeSnapshot
 * compares whole directory trees, to prove that contents were exchanged or left alone.
 */
#include "MainWindowTest.h"

#include "AlertPresenter.h"
#include "DataActions.h"
#include "EnvironmentOverride.h"
#include "ScriptedAlertPresenter.h"
#include "TWDataOperation.h"
#include "TWDataSourceDownloads.h"
#include "TestSupport.h"
#include "TreeSnapshot.h"

#include <QAbstractButton>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class DataActionsTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The directory is made while the fixture is constructed, but ASSERT macros need a
        // function returning void, so its validity is checked here.
        ASSERT_TRUE(trash.isValid());
    }

    void startOnNotes()
    {
        startOnPopulatedHome();
        selectRow(QStringLiteral("simTableView"), 0);
        selectRow(QStringLiteral("appTableView"), 0);
    }

    // Triggers a Data menu item and waits for the operation to end; answers how it ended.
    TWDataOperation::Result trigger(const QString& item)
    {
        // The spy must exist before the item is triggered, or an operation that ends at once would
        // be missed.
        QSignalSpy ended(controller()->dataActions(), &DataActions::finished);
        menuItem(item)->trigger();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !ended.isEmpty(); }, std::chrono::seconds(60)));
        settle();
        // After a timeout the expectation above has already failed; the default result only keeps
        // first() away from an empty list.
        return ended.isEmpty() ? TWDataOperation::Result() : ended.first().first().value<TWDataOperation::Result>();
    }

    int packageRows() const { return controller()->dataSourceDownload()->rowCount(); }

    QTemporaryDir trash;
    // Points the user's data directory, where the desktop trash lives, into the temporary
    // directory. It reads the path of trash, so it must be declared after it, and it is destroyed
    // before that directory is removed.
    const EnvironmentOverride dataHome{"XDG_DATA_HOME", trash.path().toUtf8()};
    std::shared_ptr<ScriptedAlertPresenter> alerts = std::make_shared<ScriptedAlertPresenter>();
    AlertPresenter::ScopedInstall installedAlerts{alerts};
};

}

TEST_F(DataActionsTest, TheDataMenuFollowsTheFoldersMenuAndNeedsADataContainer)
{
    startOnPopulatedHome();
    QStringList menus;
    for (const QAction* action : window->menuBar()->actions())
        menus << action->menu()->objectName();
    EXPECT_EQ(menus.indexOf(QStringLiteral("menuData")), menus.indexOf(QStringLiteral("menuFolders")) + 1);

    const QStringList items{QStringLiteral("actionSaveData"), QStringLiteral("actionLoadData"), QStringLiteral("actionResetData")};
    // The menu is never opened here, so aboutToShow is emitted by hand to bring the items up to
    // date before their states are read.
    const auto enabled = [&] {
        window->findChild<QMenu*>(QStringLiteral("menuData"))->aboutToShow();
        QList<bool> states;
        for (const QString& item : items)
            states << menuItem(item)->isEnabled();
        return states;
    };
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    selectRow(QStringLiteral("simTableView"), 0);
    // Selecting an application is not enough: the one in row 1 has no data container, so the items
    // stay disabled until row 0 is chosen.
    selectRow(QStringLiteral("appTableView"), 1);
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false}));
    selectRow(QStringLiteral("appTableView"), 0);
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true}));

    const std::unique_ptr<QMenu> row = controller()->menuForRow(table(QStringLiteral("appTableView")), 0);
    ASSERT_NE(row, nullptr);
    QStringList titles;
    for (const QAction* action : row->actions())
        titles << action->text();
    // Only the last three titles are compared, with eight entries those from index 5 on, so the
    // entries before them may change freely.
    EXPECT_EQ(titles.mid(titles.size() - 3),
              (QStringList{QStringLiteral("Save Data…"), QStringLiteral("Load Data…"), QStringLiteral("Reset Data…")}));
}

TEST_F(DataActionsTest, SaveWritesAPackageTheStatusBarNamesAndTheTableLists)
{
    startOnNotes();
    const int before = packageRows();
    const TWDataOperation::Result saved = trigger(QStringLiteral("actionSaveData"));
    ASSERT_EQ(saved.status, TWDataOperation::Status::Done) << saved.message.toStdString();
    EXPECT_TRUE(QFileInfo(saved.package + QStringLiteral("/AppData/Documents/notes.db")).isFile());
    EXPECT_TRUE(controller()->statusText().contains(saved.package)) << controller()->statusText().toStdString();
    // The table picks up the new package with a delay, so the count is polled, and settle lets
    // pending updates run in each round.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        settle();
        return packageRows() == before + 1;
    }));
}

TEST_F(DataActionsTest, LoadTakesTheSelectedPackageAndKeepsTheContainer)
{
    startOnNotes();
    selectRow(QStringLiteral("downloadTableView"), 0);
    // Ending the section at -2 drops the last component: /d/x.xcappdata/AppData becomes
    // /d/x.xcappdata.
    const QString package = controller()->selectedDownloadDataContainer()->containerDirectory().section(u'/', 0, -2);
    // Taken before loading, so that the container is compared with what the package held at the
    // start.
    const TreeSnapshot::Snapshot loadedData = TreeSnapshot::of(package + QStringLiteral("/AppData"));

    const TWDataOperation::Result loaded = trigger(QStringLiteral("actionLoadData"));
    ASSERT_EQ(loaded.status, TWDataOperation::Status::Done) << loaded.message.toStdString();
    EXPECT_EQ(TreeSnapshot::of(notesContainerA), loadedData);
    EXPECT_TRUE(controller()->statusText().contains(loaded.package)) << controller()->statusText().toStdString();
    EXPECT_TRUE(panels->openPanels.isEmpty());
}

TEST_F(DataActionsTest, LoadAsksForAPackageWhenNoneIsSelected)
{
    startOnNotes();
    clearSelection(QStringLiteral("downloadTableView"));
    panels->answers = {std::nullopt};
    // Fired directly, because trigger fails unless finished arrives, and here only the panel and
    // the idle state afterwards matter.
    menuItem(QStringLiteral("actionLoadData"))->trigger();
    settle();
    ASSERT_EQ(panels->openPanels.size(), 1);
    EXPECT_TRUE(panels->openPanels.first().canChooseDirectories);
    EXPECT_FALSE(controller()->dataActions()->isBusy());
    EXPECT_TRUE(QFileInfo(notesContainerA + QStringLiteral("/Documents/notes.db")).isFile());
}

TEST_F(DataActionsTest, AnotherApplicationsPackageIsLoadedOnlyWhenConfirmed)
{
    startOnNotes();
    const QString other = home.addPackage(QStringLiteral("other.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.other")),
                                          {{QStringLiteral("other.txt"), "other"}});
    const TreeSnapshot::Snapshot before = TreeSnapshot::of(notesContainerA);
    clearSelection(QStringLiteral("downloadTableView"));
    panels->answers = {other, other};
    // One answer for each of the two loads: 1 declines the first, which must leave the container
    // untouched, and 0 confirms the second. The package is queued twice for the same reason.
    alerts->answers = {1, 0};

    EXPECT_EQ(trigger(QStringLiteral("actionLoadData")).status, TWDataOperation::Status::Cancelled);
    ASSERT_EQ(alerts->alerts.size(), 1);
    EXPECT_TRUE(alerts->alerts.first().informativeText.contains(QStringLiteral("com.other")));
    EXPECT_EQ(TreeSnapshot::of(notesContainerA), before);

    EXPECT_EQ(trigger(QStringLiteral("actionLoadData")).status, TWDataOperation::Status::Done);
    EXPECT_TRUE(QFileInfo(notesContainerA + QStringLiteral("/Documents/other.txt")).isFile());
}

TEST_F(DataActionsTest, ALongResetShowsProgressAndCancelLeavesTheContainerAsItWas)
{
    startOnNotes();
    const QByteArray body = TestSupport::binaryPattern(16384);
    // 3000 files of 16384 bytes are 49,152,000 bytes, work enough for the reset to be still
    // running when the dialog is found and its button clicked.
    for (int index = 0; index < 3000; ++index)
        TestSupport::writeFile(notesContainerA + QStringLiteral("/Documents/file-%1.bin").arg(index), body);
    const TreeSnapshot::Snapshot before = TreeSnapshot::of(notesContainerA);
    const QStringList downloadsBefore = QDir(home.downloadsPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Without a delay the dialog appears at once, however quickly the operation gets on.
    controller()->dataActions()->setProgressDelay(std::chrono::milliseconds(0));

    // The test keeps its own spy because trigger returns only after the end, while the dialog has
    // to be used during the operation.
    QSignalSpy ended(controller()->dataActions(), &DataActions::finished);
    menuItem(QStringLiteral("actionResetData"))->trigger();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller()->dataActions()->progressDialog() != nullptr; }));
    QProgressDialog* dialog = controller()->dataActions()->progressDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return dialog->labelText().contains(QStringLiteral("files")); }));
    // A QProgressDialog has a single button by default, the one that cancels.
    dialog->findChild<QAbstractButton*>()->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ended.isEmpty(); }, std::chrono::seconds(60)));

    EXPECT_EQ(ended.first().first().value<TWDataOperation::Result>().status, TWDataOperation::Status::Cancelled);
    EXPECT_EQ(TreeSnapshot::of(notesContainerA), before);
    // Hidden entries are listed too, so a half-written package left under a dotted name would be
    // noticed.
    EXPECT_EQ(QDir(home.downloadsPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), downloadsBefore);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return controller()->dataActions()->progressDialog() == nullptr; }));
}

TEST_F(DataActionsTest, TheDetailsFollowTheLoadedContents)
{
    startOnNotes();
    const QString package = home.addPackage(kNotes + QStringLiteral(" 2016-03-01.xcappdata"), SimulatorHome::packageInfo(kNotes),
                                            {{QStringLiteral(".simneedle.") + kNotes, ""},
                                             {QStringLiteral("a.txt"), "a"},
                                             {QStringLiteral("b.txt"), "b"}});
    clearSelection(QStringLiteral("downloadTableView"));
    panels->answers = {package};
    ASSERT_EQ(trigger(QStringLiteral("actionLoadData")).status, TWDataOperation::Status::Done);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        settle();
        // Asked for anew in each round and checked for null, as the selected container may be
        // replaced while the load is taken in.
        const std::shared_ptr<TWSimulatorDataContainer> container = controller()->selectedDataContainer();
        // The package brings three files, the dotted one included: the marker, a.txt and b.txt.
        // Adding c.txt later makes four.
        return container && container->fileCount() == 3;
    }));
    // The new contents are followed too, not the old ones the exchange moved away.
    TestSupport::writeFile(notesContainerA + QStringLiteral("/Documents/c.txt"), "c");
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        settle();
        const std::shared_ptr<TWSimulatorDataContainer> container = controller()->selectedDataContainer();
        return container && container->fileCount() == 4;
    }));
}
