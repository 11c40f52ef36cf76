/*
 * Exercises what a user can do with a table row: its context menu, double click, Return, copy,
 * dragging and the database viewer. Each test starts on the populated home with the first device
 * and its first application selected. Folder actions end in the recording workspace, which keeps
 * them as text such as "open " followed by the path, so the tests compare those entries instead of
 * opening anything. Popup menus run their own event loop, so the tests that open one arrange
 * beforehand for it to be closed.
 */
#include "MainWindowTest.h"

#include "DatabaseWindow.h"
#include "TWDataSourceApplications.h"
#include "TWDataSourceDownloads.h"
#include "TWSimulatorDataContainer.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

class RowActionsTest : public MainWindowTest {
protected:
    // The device is selected before the application, since the application table lists what
    // belongs to the selected device. Clearing the calls last leaves each test with only the calls
    // it causes itself.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        startOnPopulatedHome();
        selectRow(QStringLiteral("simTableView"), 0);
        selectRow(QStringLiteral("appTableView"), 0);
        workspace->calls.clear();
    }

    // The titles of a row's context menu, separators as "-".
    static QStringList titles(const QMenu& menu)
    {
        QStringList shown;
        for (const QAction* action : menu.actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return shown;
    }

    // Triggers the menu item of that title on the row and answers what the workspace was asked.
    QStringList choose(const QString& tableName, int row, const QString& title)
    {
        workspace->calls.clear();
        const std::unique_ptr<QMenu> menu = controller()->menuForRow(table(tableName), row);
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return {};
        // An unknown title triggers nothing and a title that occurs twice would trigger both
        // items. Either way the returned list differs from a single expected call.
        for (QAction* action : menu->actions()) {
            if (action->text() == title)
                action->trigger();
        }
        settle();
        return workspace->calls;
    }
};

}

TEST_F(RowActionsTest, EveryRowHasItsFolderActions)
{
    // Row 2 is the device without applications; its folder actions are offered all the same.
    const std::unique_ptr<QMenu> device = controller()->menuForRow(table(QStringLiteral("simTableView")), 2);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(titles(*device), (QStringList{QStringLiteral("Open Folder"), QStringLiteral("Terminal"), QStringLiteral("Copy Path")}));

    const std::unique_ptr<QMenu> application = controller()->menuForRow(table(QStringLiteral("appTableView")), 0);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(titles(*application),
              (QStringList{QStringLiteral("Open Folder"), QStringLiteral("Show Bundle"), QStringLiteral("Terminal"),
                           QStringLiteral("Copy Path"), QStringLiteral("-"), QStringLiteral("Open Data Container"),
                           QStringLiteral("Terminal in Data Container"), QStringLiteral("Copy Data Container Path"),
                           QStringLiteral("-"), QStringLiteral("Documents"), QStringLiteral("Library"), QStringLiteral("Caches"),
                           QStringLiteral("Preferences"), QStringLiteral("tmp"), QStringLiteral("-"),
                           QStringLiteral("Show Preferences…"), QStringLiteral("Inspect Database…"),
                           QStringLiteral("-"), QStringLiteral("Save Data…"), QStringLiteral("Load Data…"),
                           QStringLiteral("Reset Data…")}));

    // Row 1 is Weather, which has a bundle but no data container. In place of the container's
    // actions the menu ends in one disabled item that says so.
    const std::unique_ptr<QMenu> withoutData = controller()->menuForRow(table(QStringLiteral("appTableView")), 1);
    ASSERT_NE(withoutData, nullptr);
    EXPECT_EQ(titles(*withoutData).last(), QStringLiteral("No Data Container"));
    EXPECT_FALSE(withoutData->actions().last()->isEnabled());

    // The home has three devices, so row 7 does not exist and no menu is made.
    EXPECT_EQ(controller()->menuForRow(table(QStringLiteral("simTableView")), 7), nullptr);
}

TEST_F(RowActionsTest, MenuItemsActOnTheirRowThroughTheWorkspace)
{
    // The tests' own fields hold no path for Weather or for the packages by row, so these are read
    // from the data sources that fill the tables.
    const QString weatherBundle = controller()->dataSourceApplications()->applicationAtRow(1)->bundlePath();
    const QString package0 = controller()->dataSourceDownload()->packageAtRow(0)->containerDirectory();
    const QString package1 = controller()->dataSourceDownload()->packageAtRow(1)->containerDirectory();
    // The application cases follow menu actions on device rows 1 and 2 and still expect
    // applications of the device in row 0. Acting through menuForRow() must therefore leave the
    // selection where it was.
    const struct {
        QString table;
        int row;
        QString title;
        QString call;
    } cases[] = {
        {QStringLiteral("simTableView"), 1, QStringLiteral("Open Folder"), QStringLiteral("open ") + devicePath(kDeviceB)},
        {QStringLiteral("simTableView"), 2, QStringLiteral("Terminal"), QStringLiteral("terminal ") + devicePath(kDeviceC)},
        {QStringLiteral("simTableView"), 0, QStringLiteral("Copy Path"), QStringLiteral("clipboard ") + devicePath(kDeviceA)},
        {QStringLiteral("appTableView"), 0, QStringLiteral("Open Folder"), QStringLiteral("open ") + notesBundleA},
        {QStringLiteral("appTableView"), 1, QStringLiteral("Show Bundle"), QStringLiteral("reveal ") + weatherBundle},
        {QStringLiteral("appTableView"), 1, QStringLiteral("Terminal"), QStringLiteral("terminal ") + weatherBundle},
        {QStringLiteral("appTableView"), 0, QStringLiteral("Copy Path"), QStringLiteral("clipboard ") + notesBundleA},
        {QStringLiteral("appTableView"), 0, QStringLiteral("Open Data Container"), QStringLiteral("open ") + notesContainerA},
        {QStringLiteral("appTableView"), 0, QStringLiteral("Terminal in Data Container"), QStringLiteral("terminal ") + notesContainerA},
        {QStringLiteral("appTableView"), 0, QStringLiteral("Copy Data Container Path"), QStringLiteral("clipboard ") + notesContainerA},
        {QStringLiteral("downloadTableView"), 1, QStringLiteral("Open Folder"), QStringLiteral("open ") + package1},
        {QStringLiteral("downloadTableView"), 0, QStringLiteral("Terminal"), QStringLiteral("terminal ") + package0},
        {QStringLiteral("downloadTableView"), 1, QStringLiteral("Copy Path"), QStringLiteral("clipboard ") + package1},
    };
    // Joining the calls also checks their number: a folder opened twice would read "open X|open X"
    // and not match. Plain std::string values make a failure readable in the test output.
    for (const auto& entry : cases)
        EXPECT_EQ(choose(entry.table, entry.row, entry.title).join(u'|').toStdString(), entry.call.toStdString())
            << entry.table.toStdString() << ' ' << entry.row << ' ' << entry.title.toStdString();
}

TEST_F(RowActionsTest, ADoubleClickOrReturnOpensTheRowsFolder)
{
    QTableView* applications = table(QStringLiteral("appTableView"));
    applications->setFocus();
    // Return carries no position, so it acts on row 0, which SetUp() selected.
    QTest::keyClick(applications, Qt::Key_Return);
    settle();
    EXPECT_EQ(workspace->calls.join(u'|').toStdString(), (QStringLiteral("open ") + notesBundleA).toStdString());

    workspace->calls.clear();
    QTableView* devices = table(QStringLiteral("simTableView"));
    // visualRect() answers in viewport coordinates, so the mouse events below are sent to the
    // viewport and not to the table around it.
    const QPoint cell = devices->visualRect(devices->model()->index(1, 0)).center();
    // A double click by hand begins with a click that selects the row. The whole sequence must
    // open the folder once, and it must be that of row 1, not of row 0 that was selected before.
    QTest::mouseClick(devices->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(devices->viewport(), Qt::LeftButton, {}, cell);
    settle();
    EXPECT_EQ(workspace->calls.join(u'|').toStdString(), (QStringLiteral("open ") + devicePath(kDeviceB)).toStdString());
}

TEST_F(RowActionsTest, ARowDragsOutAsItsFolder)
{
    for (const QString& name : {QStringLiteral("simTableView"), QStringLiteral("appTableView"), QStringLiteral("downloadTableView")})
        EXPECT_EQ(table(name)->dragDropMode(), QAbstractItemView::DragOnly) << name.toStdString();

    // Filtered rows drag out as the row they show.
    controller()->setFilterText(QStringLiteral("ipad"));
    settle();
    const QAbstractItemModel* devices = table(QStringLiteral("simTableView"))->model();
    ASSERT_EQ(devices->rowCount(), 1);
    // Two cells of the same row are passed, as a selection of whole rows does. The result must
    // hold the folder once and not once per cell. The caller of mimeData() owns the object.
    const std::unique_ptr<QMimeData> data(devices->mimeData({devices->index(0, 0), devices->index(0, 2)}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(devicePath(kDeviceB))});
    EXPECT_EQ(data->text(), devicePath(kDeviceB));
    EXPECT_TRUE(devices->flags(devices->index(0, 0)) & Qt::ItemIsDragEnabled);
}

TEST_F(RowActionsTest, ControlCCopiesTheSelectedRowsFolderAndSaysSo)
{
    QTableView* applications = table(QStringLiteral("appTableView"));
    applications->setFocus();
    // Uses the platform's own key binding for copying instead of a fixed key combination.
    QTest::keySequence(applications, QKeySequence::Copy);
    settle();
    EXPECT_EQ(workspace->calls, QStringList{QStringLiteral("clipboard ") + notesBundleA});
    EXPECT_EQ(controller()->statusText(), QStringLiteral("Copied ") + notesBundleA);
}

TEST_F(RowActionsTest, ShiftF10AndTheMenuKeyOpenTheSelectedRowsMenu)
{
    QTableView* devices = table(QStringLiteral("simTableView"));
    devices->setFocus();
    // Both ways to ask for a menu from the keyboard have to give the same items for the device
    // that SetUp() selected.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        QStringList shown;
        // The menu runs its own loop: read it and close it from there.
        QTimer::singleShot(0, devices, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = titles(*menu);
                menu->close();
            }
        });
        // The key press returns only when the menu has closed again, so the timer must be set
        // before it and the titles are complete after it. If no menu opens, the list stays empty
        // and the comparison fails.
        QTest::keyClick(devices, key, modifiers);
        EXPECT_EQ(shown, (QStringList{QStringLiteral("Open Folder"), QStringLiteral("Terminal"), QStringLiteral("Copy Path")}))
            << int(key);
    }
}

TEST_F(RowActionsTest, ARightClickSelectsTheRowItsMenuActsOn)
{
    QTableView* devices = table(QStringLiteral("simTableView"));
    const QPoint cell = devices->visualRect(devices->model()->index(1, 0)).center();
    // The handler of the request blocks while the menu is open, so closing it has to be scheduled
    // before the signal is emitted.
    QTimer::singleShot(0, devices, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    // The signal is emitted directly, with a position in row 1 while row 0 is selected. Only if
    // the handler moves the selection can the controller and the detail field name device B
    // afterwards.
    emit devices->customContextMenuRequested(cell);
    settle();
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceB);
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceB);
}

TEST_F(RowActionsTest, ThePackageTableNamesEachPackageWithoutItsSuffix)
{
    const QAbstractItemModel* packages = table(QStringLiteral("downloadTableView"))->model();
    QStringList names;
    for (int row = 0; row < packages->rowCount(); ++row)
        names << packages->index(row, TWDataSourceDownloads::NameColumn).data().toString();
    // Only the names are under test, so sorting removes any dependence on the order of the rows.
    names.sort();
    EXPECT_EQ(names, (QStringList{kNotes + QStringLiteral(" 2016-01-01"), kNotes + QStringLiteral(" 2016-02-01")}));
}

TEST_F(RowActionsTest, TheDatabaseViewerOpensOnTheRowsDataContainerFromTheMenuAndTheDataMenu)
{
    // The viewer is a window of the program itself, so the workspace must not have been asked for
    // anything.
    EXPECT_TRUE(choose(QStringLiteral("appTableView"), 0, QStringLiteral("Inspect Database…")).isEmpty());
    // The viewer is deleted after it is closed, not within close(). The QPointer turns null at
    // that moment, which the wait below relies on; a plain pointer would dangle.
    QPointer<DatabaseWindow> viewer = controller()->databaseWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->containerDirectory(), notesContainerA);
    EXPECT_TRUE(viewer->isVisible());
    viewer->close();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return viewer.isNull(); }));

    QAction* item = menuItem(QStringLiteral("actionInspectDatabase"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("menuData"))->actions().contains(item));
    EXPECT_TRUE(item->isEnabled());
    // The first viewer is gone by now, so this one comes from the menu bar item. That item acts on
    // the selected application, still Notes in row 0.
    item->trigger();
    ASSERT_NE(controller()->databaseWindow(), nullptr);
    EXPECT_EQ(controller()->databaseWindow()->containerDirectory(), notesContainerA);
    // Without a data container the item is off.
    selectRow(QStringLiteral("appTableView"), 1);
    // Validation is called by hand, as no menu is opened here; it works out the item's state from
    // the new selection, Weather in row 1.
    delegate->validateMenuItems();
    EXPECT_FALSE(item->isEnabled());
}
