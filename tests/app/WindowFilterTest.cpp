/*
 * Exercises the filter of the main window on a populated simulator home: narrowing, counting,
 * selecting, refreshing and keyboard use. Filter text enters either through the field or through
 * the controller, and settle() follows before the tables are read. The tests compare the visible
 * rows with the controller's selection and the detail fields, so they also cover the mapping from
 * a filtered row to its device or application. With no filter, iPhone 15 is row 0 and iPad Air is
 * row 1 of three devices.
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
        // The base fixture has to be set up first, since startOnPopulatedHome builds on it.
        MainWindowTest::SetUp();
        startOnPopulatedHome();
    }

    // Reads column 0 from the model attached to the view, so the result holds just the rows left
    // by the filter, in display order.
    QStringList names(const QString& name) const
    {
        QStringList shown;
        const QAbstractItemModel* model = table(name)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, 0).data().toString();
        return shown;
    }

    QLineEdit* filterField() const { return field(QStringLiteral("filterField")); }
    QString countText() const { return window->findChild<QLabel*>(QStringLiteral("filterCount"))->text(); }
};

}

TEST_F(WindowFilterTest, TypingNarrowsBothTablesAndShowsTheCount)
{
    // The application table lists the applications of the chosen device, so a device is selected
    // before filtering.
    selectRow(QStringLiteral("simTableView"), 0);
    QTest::keyClicks(filterField(), QStringLiteral("WEATHER"));
    settle();

    EXPECT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPhone 15")});
    EXPECT_EQ(names(QStringLiteral("appTableView")), QStringList{QStringLiteral("Weather")});
    // The device name does not contain the typed text: iPhone 15 stays because one of its two
    // applications matches, and upper case still finds "Weather".
    EXPECT_EQ(countText(), QStringLiteral("1 of 3 devices · 1 of 2 applications"));

    controller()->setFilterText(QStringLiteral("ipad"));
    settle();
    EXPECT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPad Air")});
    // The application table still shows the chosen device, whose applications do not match.
    EXPECT_EQ(names(QStringLiteral("appTableView")), QStringList());
    EXPECT_EQ(countText(), QStringLiteral("1 of 3 devices · 0 of 2 applications"));

    // An empty filter brings back the three devices and blanks the count label instead of showing
    // "3 of 3".
    controller()->setFilterText(QString());
    settle();
    EXPECT_EQ(names(QStringLiteral("simTableView")).size(), 3);
    EXPECT_EQ(countText(), QString());
}

TEST_F(WindowFilterTest, TheSelectionChainWorksOnFilteredRows)
{
    // Matches the device's UID rather than its name, again regardless of case.
    controller()->setFilterText(QStringLiteral("uid-b"));
    settle();
    ASSERT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPad Air")});

    // Visible row 0 is iPad Air, which is row 1 without the filter. Using the visible number on
    // the unfiltered list would select device A instead.
    selectRow(QStringLiteral("simTableView"), 0);
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceB);
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceB);

    controller()->setFilterText(QStringLiteral("com.example.weather"));
    settle();
    ASSERT_EQ(names(QStringLiteral("simTableView")), QStringList{QStringLiteral("iPhone 15")});
    selectRow(QStringLiteral("simTableView"), 0);
    ASSERT_EQ(names(QStringLiteral("appTableView")), QStringList{QStringLiteral("Weather")});
    selectRow(QStringLiteral("appTableView"), 0);

    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
    EXPECT_EQ(controller()->selectedApplicationIdentifier(), kWeather);
    EXPECT_EQ(field(QStringLiteral("appName"))->text(), QStringLiteral("Weather"));
}

TEST_F(WindowFilterTest, ARefreshKeepsTheFilterAndTheSelectedRow)
{
    // Row 1 is iPad Air. It still matches "notes" below, so the selection can survive both the
    // filter and the rescan.
    selectRow(QStringLiteral("simTableView"), 1);
    controller()->setFilterText(QStringLiteral("notes"));
    settle();
    ASSERT_EQ(names(QStringLiteral("simTableView")), (QStringList{QStringLiteral("iPhone 15"), QStringLiteral("iPad Air")}));

    // The new device has no applications and its name does not contain "notes", so it stays
    // hidden. Only the total moves, from 3 to 4, giving "2 of 4 devices".
    home.addDevice(QStringLiteral("UID-0"), SimulatorHome::deviceInfo(QStringLiteral("iPhone 16"), QStringLiteral("UID-0"),
                                                                     QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-0")));
    rescan();

    EXPECT_EQ(controller()->filterText(), QStringLiteral("notes"));
    EXPECT_EQ(filterField()->text(), QStringLiteral("notes"));
    EXPECT_EQ(names(QStringLiteral("simTableView")), (QStringList{QStringLiteral("iPhone 15"), QStringLiteral("iPad Air")}));
    EXPECT_EQ(countText(), QStringLiteral("2 of 4 devices · 1 of 1 applications"));
    // Checks the selection by device name, since a row number alone would not show that the same
    // device is still selected.
    const QModelIndexList rows = table(QStringLiteral("simTableView"))->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().data().toString(), QStringLiteral("iPad Air"));
}

TEST_F(WindowFilterTest, ControlFFocusesTheFilterAndEscapeClearsIt)
{
    // hasFocus() is true only in the active window, so the window is activated first. Focus then
    // starts in the table, which makes the move to the filter field observable.
    window->activateWindow();
    table(QStringLiteral("simTableView"))->setFocus();
    filterField()->setText(QStringLiteral("iphone"));

    menuItem(QStringLiteral("actionFilter"))->trigger();
    EXPECT_TRUE(filterField()->hasFocus());
    // Triggering the action also selects the existing text, so that typing replaces it.
    EXPECT_EQ(filterField()->selectedText(), QStringLiteral("iphone"));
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
    // "iP" begins both iPhone 15 and iPad Air; the third letter decides for iPad Air. The keys go
    // to the table itself, so the filter is not involved.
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
    // The focus chain is a ring. The do-while records the starting field first and stops on coming
    // back to it.
    QStringList chain;
    QWidget* widget = filterField();
    do {
        // Widgets outside the expected list are passed over, so only the relative order of the
        // listed ones counts. A listed widget that does not accept Tab is left out of the chain
        // and makes the comparison fail.
        if (widget->focusPolicy() & Qt::TabFocus && expected.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != filterField());
    EXPECT_EQ(chain, expected);
}
