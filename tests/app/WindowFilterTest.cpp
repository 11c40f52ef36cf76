/*
 * Tests the main window's filter together with the selection, the details, the buttons and the
 * actions that depend on it. Each test starts on the populated home, which lists iPhone 15 with
 * Notes and Weather, iPad Air with Notes, and iPhone SE with no applications. Filter text is typed
 * or set through the controller, and settle() runs before the tables are examined. The rule behind
 * most tests is that a hidden row must not stay the target of anything. The rest cover the
 * keyboard, the focus order and the texts of empty tables.
 */
#include "MainWindowTest.h"

#include "TWSimulatorApplication.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

class WindowFilterTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the populated home is started on it.
        MainWindowTest::SetUp();
        startOnPopulatedHome();
    }

    // Reads the first column through the view's own model, so it lists the rows left by the
    // filter, in the order shown.
    QStringList names(const QString& name) const
    {
        QStringList shown;
        const QAbstractItemModel* model = table(name)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        return shown;
    }

    // The rows the table shows as selected, by the text of their first column.
    QStringList highlighted(const QString& name) const
    {
        QStringList rows;
        for (const QModelIndex& row : table(name)->selectionModel()->selectedRows())
            rows << row.data().toString();
        return rows;
    }

    QLineEdit* filterField() const { return field(QStringLiteral("filterField")); }
    QString countText() const { return window->findChild<QLabel*>(QStringLiteral("filterCount"))->text(); }
};

}

TEST_F(WindowFilterTest, TypingNarrowsBothTablesAndShowsTheCount)
{
    selectRow(QStringLiteral("simTableView"), 0);
    // Typed in capitals to show that case does not count. iPhone 15 stays because one of its
    // applications matches, although its own name does not.
    QTest::keyClicks(filterField(), QStringLiteral("WEATHER"));
    settle();

    EXPECT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPhone 15")});
    EXPECT_EQ(names(QStringLiteral("appTableView")), QStringList{QStringLiteral("Weather")});
    // The device total is the whole inventory, while the application total is that of the chosen
    // device: Notes and Weather, of which one matches.
    EXPECT_EQ(countText(), QStringLiteral("1 of 3 devices · 1 of 2 applications"));

    // iPhone 15 was the only row shown, and it gives way to iPad Air. The new row is not chosen in
    // its place.
    controller()->setFilterText(QStringLiteral("ipad"));
    settle();
    EXPECT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPad Air")});
    // The filter hid the chosen device: it is chosen no more, and its applications went with it.
    EXPECT_EQ(names(QStringLiteral("appTableView")), QStringList());
    // Without a chosen device there are no applications to count, hence 0 of 0 and not iPad Air's
    // 0 of 1.
    EXPECT_EQ(countText(), QStringLiteral("1 of 3 devices · 0 of 0 applications"));

    controller()->setFilterText(QString());
    settle();
    EXPECT_EQ(names(QStringLiteral("simTableView")).size(), 3);
    // No filter, no count.
    EXPECT_EQ(countText(), QString());
}

TEST_F(WindowFilterTest, AnApplicationTheFilterHidesIsNeverTheTarget)
{
    selectRow(QStringLiteral("simTableView"), 0);
    // Row 0 is Notes, which the filter below hides while its device stays.
    selectRow(QStringLiteral("appTableView"), 0);
    selectRow(QStringLiteral("downloadTableView"), 0);
    ASSERT_EQ(controller()->selectedApplicationIdentifier(), kNotes);

    QTest::keyClicks(filterField(), QStringLiteral("weather"));
    settle();
    ASSERT_EQ(names(QStringLiteral("appTableView")), QStringList{QStringLiteral("Weather")});
    // The table highlights what is left; that, and nothing hidden, is what the details and every action use.
    EXPECT_EQ(highlighted(QStringLiteral("appTableView")), QStringList{QStringLiteral("Weather")});
    EXPECT_EQ(controller()->selectedApplicationIdentifier(), kWeather);
    EXPECT_EQ(field(QStringLiteral("appName"))->text(), QStringLiteral("Weather"));
    // Weather has no data container or download here. Anything found would be left over from
    // Notes.
    EXPECT_FALSE(controller()->selectedDataContainer());
    EXPECT_FALSE(controller()->selectedDownloadDataContainer());
    EXPECT_FALSE(button(QStringLiteral("downloadClipboardButton"))->isEnabled());
    // Runs the actions directly, past the disabled buttons. Only the application has a target, so
    // exactly one call is recorded, and it must be for Weather.
    for (const QString& action : {QStringLiteral("applicationclipboard"), QStringLiteral("dataclipboard"),
                                  QStringLiteral("downloadclipboard")})
        controller()->executeAction(action);
    ASSERT_EQ(workspace->calls.size(), 1);
    EXPECT_TRUE(workspace->calls.first().endsWith(QStringLiteral("/Weather.app"))) << workspace->calls.first().toStdString();
}

TEST_F(WindowFilterTest, ADeviceTheFilterHidesIsNeverTheTarget)
{
    // Row 1 is iPad Air. It holds no Weather, so the filter hides it and leaves iPhone 15 alone in
    // the table.
    selectRow(QStringLiteral("simTableView"), 1);
    selectRow(QStringLiteral("appTableView"), 0);
    ASSERT_EQ(controller()->selectedDeviceUID(), kDeviceB);

    controller()->setFilterText(QStringLiteral("weather"));
    settle();
    ASSERT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPhone 15")});
    EXPECT_EQ(highlighted(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPhone 15")});
    // The table's highlight moved to the remaining row, and the chain and the details have to move
    // with it.
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceA);
    // The hidden device's application went with it; none of the shown device's is chosen yet.
    EXPECT_FALSE(controller()->selectedApplication());
    EXPECT_EQ(field(QStringLiteral("appName"))->text(), QStringLiteral("None"));
    EXPECT_FALSE(button(QStringLiteral("appClipboardButton"))->isEnabled());
    EXPECT_FALSE(menuItem(QStringLiteral("actionShowApplication"))->isEnabled());
    // The visible device does have a matching application, but nobody has chosen it, so the action
    // must do nothing.
    controller()->executeAction(QStringLiteral("applicationclipboard"));
    EXPECT_EQ(workspace->calls, QStringList());
}

TEST_F(WindowFilterTest, WhenNothingMatchesNothingIsTheTarget)
{
    // A choice is made at every level first, so that each one has something to lose.
    selectRow(QStringLiteral("simTableView"), 0);
    selectRow(QStringLiteral("appTableView"), 0);
    selectRow(QStringLiteral("downloadTableView"), 0);

    controller()->setFilterText(QStringLiteral("zzzz"));
    settle();
    EXPECT_EQ(names(QStringLiteral("simTableView")), QStringList());
    EXPECT_FALSE(controller()->selectedDevice());
    EXPECT_FALSE(controller()->selectedApplication());
    EXPECT_FALSE(controller()->selectedDownloadDataContainer());
    EXPECT_FALSE(controller()->selectedAppGroup());
    for (const QString& name : kButtons)
        EXPECT_FALSE(button(name)->isEnabled()) << name.toStdString();
    for (const QString& name : {QStringLiteral("actionShowDevice"), QStringLiteral("actionShowApplication"),
                                QStringLiteral("actionShowData"), QStringLiteral("actionShowDownload")})
        EXPECT_FALSE(menuItem(name)->isEnabled()) << name.toStdString();
    // Builds the five names, such as deviceclipboard and groupclipboard. Calling them directly
    // shows that the actions themselves find no target, not just that their buttons are disabled.
    for (const QString& area : {QStringLiteral("device"), QStringLiteral("application"), QStringLiteral("data"),
                                QStringLiteral("download"), QStringLiteral("group")})
        controller()->executeAction(area + QStringLiteral("clipboard"));
    EXPECT_EQ(workspace->calls, QStringList());

    // Clearing the filter does not bring back a choice the filter took away.
    controller()->setFilterText(QString());
    settle();
    EXPECT_FALSE(controller()->selectedDevice());
    EXPECT_EQ(highlighted(QStringLiteral("simTableView")), QStringList());
}

TEST_F(WindowFilterTest, TheSelectionChainWorksOnFilteredRows)
{
    // Matches the UID, which the name iPad Air does not contain. The device is second in the
    // inventory but row 0 here, so selecting row 0 has to resolve to kDeviceB.
    controller()->setFilterText(QStringLiteral("uid-b"));
    settle();
    ASSERT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPad Air")});

    selectRow(QStringLiteral("simTableView"), 0);
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceB);
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceB);

    // Matches by bundle identifier. The only shown device is replaced by another, so row 0 has to
    // be selected anew.
    controller()->setFilterText(QStringLiteral("com.example.weather"));
    settle();
    ASSERT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPhone 15")});
    selectRow(QStringLiteral("simTableView"), 0);
    // iPhone 15 also holds Notes, but with the filter on, Weather is application row 0.
    ASSERT_EQ(names(QStringLiteral("appTableView")), QStringList{QStringLiteral("Weather")});
    selectRow(QStringLiteral("appTableView"), 0);

    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
    EXPECT_EQ(controller()->selectedApplicationIdentifier(), kWeather);
    EXPECT_EQ(field(QStringLiteral("appName"))->text(), QStringLiteral("Weather"));
}

TEST_F(WindowFilterTest, ARefreshKeepsTheFilterAndTheSelectedRow)
{
    selectRow(QStringLiteral("simTableView"), 1);
    // Two devices hold Notes, so the chosen iPad Air stays visible, in row 1.
    controller()->setFilterText(QStringLiteral("notes"));
    settle();
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    ASSERT_EQ(names(QStringLiteral("simTableView")), (QStringList{QStringLiteral("iPhone 15"), QStringLiteral("iPad Air")}));

    // The new device has no applications and nothing in it matches the filter, so it stays hidden.
    home.addDevice(QStringLiteral("UID-0"), SimulatorHome::deviceInfo(QStringLiteral("iPhone 16"), QStringLiteral("UID-0"),
                                                                     QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-0")));
    rescan();

    EXPECT_EQ(controller()->filterText(), QStringLiteral("notes"));
    EXPECT_EQ(filterField()->text(), QStringLiteral("notes"));
    EXPECT_EQ(names(QStringLiteral("simTableView")), (QStringList{QStringLiteral("iPhone 15"), QStringLiteral("iPad Air")}));
    // The hidden newcomer still raises the total from 3 to 4. The application count is that of
    // iPad Air, which holds Notes alone.
    EXPECT_EQ(countText(), QStringLiteral("2 of 4 devices · 1 of 1 applications"));
    // Checked by name, because what has to survive the rescan is the device and not a row number.
    const QModelIndexList rows = table(QStringLiteral("simTableView"))->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().data().toString(), QStringLiteral("iPad Air"));
}

TEST_F(WindowFilterTest, ControlFFocusesTheFilterAndEscapeClearsIt)
{
    // A widget has the focus only within the active window.
    window->activateWindow();
    // The focus starts on a table, so finding it in the field afterwards is the action's doing.
    table(QStringLiteral("simTableView"))->setFocus();
    filterField()->setText(QStringLiteral("iphone"));

    menuItem(QStringLiteral("actionFilter"))->trigger();
    EXPECT_TRUE(filterField()->hasFocus());
    // The old text comes up selected, so typing replaces it.
    EXPECT_EQ(filterField()->selectedText(), QStringLiteral("iphone"));
    // The action was triggered directly above; this ties it to the platform's own Find key.
    EXPECT_EQ(menuItem(QStringLiteral("actionFilter"))->shortcut(), QKeySequence(QKeySequence::Find));

    QTest::keyClick(filterField(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(filterField()->text(), QString());
    EXPECT_EQ(names(QStringLiteral("simTableView")).size(), 3);
}

TEST_F(WindowFilterTest, TablesAreSearchedByTyping)
{
    QTableView* devices = table(QStringLiteral("simTableView"));
    devices->setFocus();
    // The first two letters fit all three devices, and the third one decides: iPa leads to iPad
    // Air, where iPh would be an iPhone.
    QTest::keyClicks(devices, QStringLiteral("iPa"));
    settle();

    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceB);
}

TEST_F(WindowFilterTest, TabFollowsTheReadingOrder)
{
    const QStringList expected = {
        QStringLiteral("filterField"), QStringLiteral("simTableView"), QStringLiteral("appTableView"),
        QStringLiteral("deviceFinderButton"), QStringLiteral("deviceTerminalButton"), QStringLiteral("deviceClipboardButton"),
        QStringLiteral("appFinderButton"), QStringLiteral("appTerminalButton"), QStringLiteral("appClipboardButton"),
        QStringLiteral("appGroups"), QStringLiteral("groupFinderButton"), QStringLiteral("groupTerminalButton"),
        QStringLiteral("groupClipboardButton"), QStringLiteral("dataFinderButton"), QStringLiteral("dataTerminalButton"), QStringLiteral("dataClipboardButton"),
        QStringLiteral("downloadTableView"), QStringLiteral("downloadFinderButton"), QStringLiteral("downloadTerminalButton"),
        QStringLiteral("downloadClipboardButton"),
    };
    QStringList chain;
    QWidget* widget = filterField();
    // Qt links a window's widgets in a ring, so the walk ends where it began. The condition is
    // tested at the end because the start is also the goal.
    do {
        // Widgets outside the list are passed over, so a further tab stop does not fail the test,
        // but a missing or misplaced one does. The chain also holds disabled widgets, so the
        // buttons count without a selection.
        if (widget->focusPolicy() & Qt::TabFocus && expected.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != filterField());
    EXPECT_EQ(chain, expected);
}

TEST_F(WindowFilterTest, TabLeavesATableForTheNextWidget)
{
    window->activateWindow();
    QTableView* devices = table(QStringLiteral("simTableView"));
    devices->setFocus();
    selectRow(QStringLiteral("simTableView"), 0);
    // A QTableView by default takes Tab to step through its cells, which would trap the focus in
    // the table. The key goes to whichever widget has the focus, as a real key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table(QStringLiteral("appTableView")));
    // Moving between rows is the arrow keys' work, and the selected device stayed.
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
    // Shift+Tab has to lead back the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), devices);
}


TEST_F(WindowFilterTest, EmptyTablesSayWhy)
{
    // The accessible description carries the reason a table is empty, and is itself empty while
    // the table has rows.
    const auto said = [this](const QString& name) { return table(name)->accessibleDescription(); };
    EXPECT_EQ(said(QStringLiteral("simTableView")), QString());
    // Each table names the choice it is waiting for: the applications need a device, the downloads
    // an application.
    EXPECT_EQ(said(QStringLiteral("appTableView")), QStringLiteral("Select a device"));
    EXPECT_EQ(said(QStringLiteral("downloadTableView")), QStringLiteral("Select an application"));
    // The same words are shown on screen by a label of their own.
    const auto* placeholder = window->findChild<QLabel*>(QStringLiteral("appTableViewPlaceholder"));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->text(), QStringLiteral("Select a device"));

    // Row 2 is iPhone SE. With a device chosen, the reason changes from a missing choice to a
    // device without applications.
    selectRow(QStringLiteral("simTableView"), 2);
    EXPECT_EQ(said(QStringLiteral("appTableView")), QStringLiteral("No applications on iPhone SE"));
    selectRow(QStringLiteral("simTableView"), 0);
    // Row 1 is Weather, which has no downloaded package. The application table has rows again and
    // falls silent.
    selectRow(QStringLiteral("appTableView"), 1);
    EXPECT_EQ(said(QStringLiteral("appTableView")), QString());
    EXPECT_EQ(said(QStringLiteral("downloadTableView")), QStringLiteral("No downloaded app data for Weather"));

    controller()->setFilterText(QStringLiteral("zzzz"));
    settle();
    // With a filter on, the reason is the filter, quoted as typed, and not a lack of devices.
    EXPECT_EQ(said(QStringLiteral("simTableView")), QStringLiteral("No device matches “zzzz”"));
}

TEST_F(WindowFilterTest, TheFilterFieldsClearButtonIsNamed)
{
    filterField()->setText(QStringLiteral("x"));
    // This is the object name Qt itself gives the action inside QLineEdit. It is no public
    // interface, so the assertion below would catch a Qt that names it otherwise.
    const auto* clear = filterField()->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("Clear the filter"));
}
