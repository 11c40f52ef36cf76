/*
 * Follows the main window through selections and rescans and checks that tables, detail fields,
 * icon and buttons agree with each other. Choosing a device fills the application table, choosing
 * an application fills the data fields and the download table, and choosing a package enables its
 * buttons. The updates are queued, so the tests go through selectRow(), clearSelection() and
 * rescan(), which wait for them. A rescan builds new device and application objects, and the tests
 * check that the choice is carried over by UID and identifier, not by row or object. Model testers
 * stay attached during several tests to check the rows the tables announce.
 */
#include "MainWindowTest.h"

#include "TWDataSourceApplications.h"
#include "TWDataSourceDownloads.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>

namespace {

class ViewControllerTest : public MainWindowTest {
protected:
    // The program is launched but not shown, so no scan has run yet. The first test depends on
    // that state; the others call showWindow() themselves.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        populateHome();
        launch();
    }

    QStringList texts(const QStringList& names) const
    {
        QStringList values;
        for (const QString& name : names)
            values << field(name)->text();
        return values;
    }

    // Returns the enabled names in the order they were given, so comparing with the input list
    // means that all of them are enabled. A name without a widget is left out: that fails a
    // comparison with the full list, but not one with an empty list.
    QStringList enabled(const QStringList& names) const
    {
        QStringList on;
        for (const QString& name : names) {
            QWidget* widget = window->findChild<QWidget*>(name);
            if (widget && widget->isEnabled())
                on << name;
        }
        return on;
    }

    QString cell(const QString& name, int row, int column) const
    {
        return table(name)->model()->index(row, column).data().toString();
    }

    const QStringList deviceFields = {QStringLiteral("deviceType"), QStringLiteral("deviceVersion"), QStringLiteral("deviceUUID")};
    const QStringList applicationFields = {QStringLiteral("appName"), QStringLiteral("appVersion"), QStringLiteral("appBuild"),
                                           QStringLiteral("appIdentifier"), QStringLiteral("appUUID")};
    const QStringList dataFields = {QStringLiteral("dataUUID"), QStringLiteral("dataModifiedDate")};
    const QStringList deviceButtons = {QStringLiteral("deviceTerminalButton"), QStringLiteral("deviceFinderButton"),
                                       QStringLiteral("deviceClipboardButton")};
    const QStringList applicationButtons = {QStringLiteral("appTerminalButton"), QStringLiteral("appFinderButton"),
                                            QStringLiteral("appClipboardButton")};
    const QStringList dataButtons = {QStringLiteral("dataTerminalButton"), QStringLiteral("dataFinderButton"),
                                     QStringLiteral("dataClipboardButton")};
    const QStringList downloadButtons = {QStringLiteral("downloadTerminalButton"), QStringLiteral("downloadClipboardButton"),
                                         QStringLiteral("downloadFinderButton")};
};

// Three entries, to match the three device fields.
const QStringList kNone = {QStringLiteral("None"), QStringLiteral("None"), QStringLiteral("None")};

}

TEST_F(ViewControllerTest, BeforeTheFirstScanEverythingShowsNoneAndIsDisabled)
{
    for (const QString& name : kFields) {
        EXPECT_EQ(field(name)->text(), QStringLiteral("None")) << name.toStdString();
        EXPECT_FALSE(field(name)->isEnabled()) << name.toStdString();
    }
    for (const QString& name : kButtons)
        EXPECT_FALSE(button(name)->isEnabled()) << name.toStdString();
    // The window is not shown yet, so isVisible() would be false for every button. isHidden()
    // tells whether a button itself was hidden, and these must be disabled but not hidden.
    for (const QString& name : {QStringLiteral("deviceTerminalButton"), QStringLiteral("appTerminalButton"),
                                QStringLiteral("dataTerminalButton"), QStringLiteral("downloadTerminalButton")})
        EXPECT_FALSE(button(name)->isHidden()) << name.toStdString();
    EXPECT_TRUE(icon()->pixmap().isNull());
    EXPECT_EQ(table(QStringLiteral("simTableView"))->model()->rowCount(), 0);
    // The controller gets its organizer with the first scan, as the next test shows.
    EXPECT_EQ(controller()->organizer(), nullptr);
}

TEST_F(ViewControllerTest, TheFirstScanFillsTheDeviceTable)
{
    showWindow();

    EXPECT_EQ(controller()->organizer(), delegate->organizer());
    ASSERT_EQ(table(QStringLiteral("simTableView"))->model()->rowCount(), 3);
    EXPECT_EQ(cell(QStringLiteral("simTableView"), 0, 0), QStringLiteral("iPhone 15"));
    EXPECT_EQ(cell(QStringLiteral("simTableView"), 0, 1), QStringLiteral("2 applications"));
    EXPECT_EQ(cell(QStringLiteral("simTableView"), 1, 1), QStringLiteral("1 applications"));
    // A device without applications leaves the cell empty instead of counting to zero.
    EXPECT_EQ(cell(QStringLiteral("simTableView"), 2, 1), QString());
    EXPECT_EQ(cell(QStringLiteral("simTableView"), 2, 2), QStringLiteral("15.5"));
    // The scan fills the table but chooses no row, so the details stay at None.
    EXPECT_EQ(texts(deviceFields), kNone);
}

TEST_F(ViewControllerTest, SelectionChainFromDeviceToApplicationToPackage)
{
    showWindow();
    // Attached before the first selection, so every change to the three models in this test is
    // checked as it happens.
    QAbstractItemModelTester devices(table(QStringLiteral("simTableView"))->model());
    QAbstractItemModelTester applications(table(QStringLiteral("appTableView"))->model());
    QAbstractItemModelTester downloads(table(QStringLiteral("downloadTableView"))->model());

    selectRow(QStringLiteral("simTableView"), 0);
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
    // The type is the last part of the device type identifier, hence the dash in "iPhone-15"; the
    // version comes from the runtime identifier, where 17-2 becomes 17.2.
    EXPECT_EQ(texts(deviceFields), (QStringList{QStringLiteral("iPhone-15"), QStringLiteral("17.2"), kDeviceA}));
    EXPECT_EQ(enabled(deviceFields + deviceButtons), deviceFields + deviceButtons);
    // The device is chosen but no application yet, so the five application fields still show None
    // although their table has rows.
    EXPECT_EQ(texts(applicationFields), QStringList(5, QStringLiteral("None")));
    ASSERT_EQ(table(QStringLiteral("appTableView"))->model()->rowCount(), 2);
    EXPECT_EQ(cell(QStringLiteral("appTableView"), 0, 0), QStringLiteral("Notes"));
    // The container holds the empty marker and notes.db with 1536 bytes: two files, and 1536 /
    // 1024 = 1.5.
    EXPECT_EQ(cell(QStringLiteral("appTableView"), 0, 1), QStringLiteral("2 files (1.5 Kb)"));
    EXPECT_EQ(cell(QStringLiteral("appTableView"), 1, 1), QString());

    selectRow(QStringLiteral("appTableView"), 0);
    EXPECT_EQ(controller()->selectedApplicationIdentifier(), kNotes);
    // The UUID shown for the application is the name of the directory holding its bundle, and the
    // one for the data is the name of the container directory.
    EXPECT_EQ(texts(applicationFields), (QStringList{QStringLiteral("Notes"), QStringLiteral("2.3"), QStringLiteral("41"), kNotes,
                                                     QStringLiteral("BUNDLE-NOTES-A")}));
    EXPECT_EQ(enabled(applicationFields + applicationButtons), applicationFields + applicationButtons);
    EXPECT_FALSE(icon()->pixmap().isNull());
    EXPECT_EQ(texts(dataFields), (QStringList{QStringLiteral("DATA-NOTES-A"), QStringLiteral("2016-05-12 09:00:00 +0000")}));
    EXPECT_EQ(enabled(dataFields + dataButtons), dataFields + dataButtons);
    ASSERT_EQ(table(QStringLiteral("downloadTableView"))->model()->rowCount(), 2);
    // Choosing the application fills the download table without choosing a package, so the package
    // buttons wait for a row.
    EXPECT_EQ(enabled(downloadButtons), QStringList());

    selectRow(QStringLiteral("downloadTableView"), 1);
    EXPECT_EQ(enabled(downloadButtons), downloadButtons);
    ASSERT_NE(controller()->selectedDownloadDataContainer(), nullptr);
    // Row 1 of the table has to be element 1 of the application's own list; a different order in
    // either would make a button act on the wrong package.
    EXPECT_EQ(controller()->selectedDownloadDataContainer()->containerDirectory(),
              controller()->selectedApplication()->downloadContainers()->at(1)->containerDirectory());
}

TEST_F(ViewControllerTest, DeviceWithoutApplicationsShowsNoneForTheApplicationAndItsData)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    selectRow(QStringLiteral("appTableView"), 0);

    // Notes was chosen on the first device, and the third has no application at all, so the
    // earlier details must go and not stay from the previous device.
    selectRow(QStringLiteral("simTableView"), 2);

    EXPECT_EQ(texts(deviceFields), (QStringList{QStringLiteral("iPhone-SE"), QStringLiteral("15.5"), kDeviceC}));
    EXPECT_EQ(enabled(deviceFields), deviceFields);
    // Five application fields and two data fields make the seven values.
    EXPECT_EQ(texts(applicationFields + dataFields), QStringList(7, QStringLiteral("None")));
    EXPECT_EQ(enabled(applicationFields + dataFields + applicationButtons + dataButtons), QStringList());
    EXPECT_TRUE(icon()->pixmap().isNull());
    EXPECT_EQ(table(QStringLiteral("appTableView"))->model()->rowCount(), 0);
}

TEST_F(ViewControllerTest, DeselectingTheDeviceKeepsTheDetails)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 1);

    // An empty selection is not treated as choosing no device: the UID, the details and the single
    // application of the iPad remain.
    clearSelection(QStringLiteral("simTableView"));

    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceB);
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceB);
    EXPECT_EQ(table(QStringLiteral("appTableView"))->model()->rowCount(), 1);
}

TEST_F(ViewControllerTest, AnotherDeviceWithTheSameApplicationShowsItsCopy)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    selectRow(QStringLiteral("appTableView"), 0);

    // Both devices have Notes, so the choice is carried over by identifier. The details must
    // switch from version 2.3 to the 2.2 of the second device, along with its bundle and data
    // directories.
    selectRow(QStringLiteral("simTableView"), 1);

    EXPECT_EQ(controller()->selectedApplicationIdentifier(), kNotes);
    EXPECT_EQ(field(QStringLiteral("appUUID"))->text(), QStringLiteral("BUNDLE-NOTES-B"));
    EXPECT_EQ(field(QStringLiteral("appVersion"))->text(), QStringLiteral("2.2"));
    EXPECT_EQ(field(QStringLiteral("dataUUID"))->text(), QStringLiteral("DATA-NOTES-B"));
    // The carried-over choice must be visible as well, as a selected row in the newly filled
    // application table.
    const QModelIndexList rows = table(QStringLiteral("appTableView"))->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), 0);
}

TEST_F(ViewControllerTest, ApplicationWithoutDataContainerShowsNoneForTheData)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);

    // Weather has a bundle but no data container, and both packages in the home belong to Notes.
    // The application buttons therefore work while the data part and the download table are empty.
    selectRow(QStringLiteral("appTableView"), 1);

    EXPECT_EQ(field(QStringLiteral("appName"))->text(), QStringLiteral("Weather"));
    EXPECT_EQ(enabled(applicationButtons), applicationButtons);
    EXPECT_EQ(texts(dataFields), (QStringList{QStringLiteral("None"), QStringLiteral("None")}));
    EXPECT_EQ(enabled(dataFields + dataButtons), QStringList());
    EXPECT_EQ(table(QStringLiteral("downloadTableView"))->model()->rowCount(), 0);
}

TEST_F(ViewControllerTest, RescanKeepsTheSelectionByUIDAndIdentifier)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    selectRow(QStringLiteral("appTableView"), 0);
    const TWDataSourceApplications* applications = controller()->dataSourceApplications();
    // Holding shared pointers to the old objects keeps them alive over the rescan. Otherwise a new
    // object could get the same address and the comparisons below would say nothing.
    const std::shared_ptr<TWSimulatorDevice> shownDevice = applications->device();
    const std::shared_ptr<TWSimulatorApplication> before = controller()->selectedApplication();
    QAbstractItemModelTester devices(table(QStringLiteral("simTableView"))->model());
    QAbstractItemModelTester applicationTester(table(QStringLiteral("appTableView"))->model());

    // The new device is listed first and pushes the chosen one from row 0 to row 1, so a selection
    // kept by row would now show the wrong device.
    home.addDevice(QStringLiteral("UID-0"), SimulatorHome::deviceInfo(QStringLiteral("iPhone 16"), QStringLiteral("UID-0"),
                                                                     QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-0")));
    rescan();

    // The application is a new object, yet the fields below show the same identity as before the
    // scan.
    EXPECT_NE(controller()->selectedApplication(), before);
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceA);
    EXPECT_EQ(field(QStringLiteral("appUUID"))->text(), QStringLiteral("BUNDLE-NOTES-A"));
    EXPECT_EQ(field(QStringLiteral("dataUUID"))->text(), QStringLiteral("DATA-NOTES-A"));
    // The application table shows the rescanned copy of the device, not the object it was first given.
    EXPECT_NE(applications->device(), shownDevice);
    EXPECT_EQ(applications->device(), controller()->selectedDevice());
    const std::shared_ptr<TWSimulatorDevice> followed = applications->device();
    EXPECT_EQ(cell(QStringLiteral("simTableView"), 0, 0), QStringLiteral("iPhone 16"));
    const QModelIndexList rows = table(QStringLiteral("simTableView"))->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    // The highlighted row has moved with the device, so table and details still name the same one.
    EXPECT_EQ(rows.first().row(), 1);

    // The same device chosen again, now at another row: the application table keeps its device object.
    clearSelection(QStringLiteral("simTableView"));
    selectRow(QStringLiteral("simTableView"), 1);
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
    EXPECT_EQ(applications->device(), followed);
}

TEST_F(ViewControllerTest, RescanWithoutTheSelectedDeviceShowsNoneEverywhere)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    selectRow(QStringLiteral("appTableView"), 0);

    // Deleting the directory behind the chosen device makes its UID absent from the next scan.
    ASSERT_TRUE(QDir(devicePath(kDeviceA)).removeRecursively());
    rescan();

    for (const QString& name : kFields)
        EXPECT_EQ(field(name)->text(), QStringLiteral("None")) << name.toStdString();
    EXPECT_EQ(enabled(kButtons), QStringList());
    EXPECT_TRUE(icon()->pixmap().isNull());
    EXPECT_EQ(table(QStringLiteral("simTableView"))->model()->rowCount(), 2);
    // The device that moved into the freed row must not become selected in place of the missing
    // one.
    EXPECT_TRUE(table(QStringLiteral("simTableView"))->selectionModel()->selectedRows().isEmpty());
}

TEST_F(ViewControllerTest, ApplicationTableModelFollowsTheContract)
{
    showWindow();
    auto* model = table(QStringLiteral("appTableView"))->model();
    // In Fatal mode a breach of the model rules ends the program at the change that caused it.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The devices have 2, 1 and 0 applications, so the table goes through 2, 1, 0, 2 and 1 rows:
    // shrinking, becoming empty and growing from empty are all covered.
    for (int row : {0, 1, 2, 0, 1})
        selectRow(QStringLiteral("simTableView"), row);
    selectRow(QStringLiteral("appTableView"), 0);
    rescan();
    // The loop ended on the iPad, whose one application must still be listed after the rescan.
    EXPECT_EQ(model->rowCount(), 1);
}

TEST_F(ViewControllerTest, DownloadSelectionSurvivesARefreshOfTheDetails)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    selectRow(QStringLiteral("appTableView"), 0);
    selectRow(QStringLiteral("downloadTableView"), 0);

    // The copy is started on the controller directly, and settle() runs whatever updates it
    // queued. The package row has to be selected still afterwards, or its buttons would switch off
    // after each use.
    controller()->copyToClipboard(QStringLiteral("downloadclipboard"));
    settle();

    EXPECT_EQ(table(QStringLiteral("downloadTableView"))->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(enabled(downloadButtons), downloadButtons);
}

TEST_F(ViewControllerTest, ChoosingAnotherApplicationDropsAPackageRowItDoesNotHave)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    selectRow(QStringLiteral("appTableView"), 0);
    // Row 1 exists for the two packages of Notes. Weather has none, so a remembered row number
    // would point past the end of its list.
    selectRow(QStringLiteral("downloadTableView"), 1);

    selectRow(QStringLiteral("appTableView"), 1);

    EXPECT_EQ(table(QStringLiteral("downloadTableView"))->model()->rowCount(), 0);
    EXPECT_EQ(controller()->selectedDownloadDataContainer(), nullptr);
    EXPECT_EQ(enabled(downloadButtons), QStringList());
}

// After a rescan that put a new application before "Weather", every row acts on
// the application it shows.
TEST_F(ViewControllerTest, AfterARescanEveryRowActsOnTheApplicationItShows)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    ASSERT_EQ(cell(QStringLiteral("appTableView"), 1, 0), QStringLiteral("Weather"));
    home.addApplication(kDeviceA, QStringLiteral("BUNDLE-ALPHA-A"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.alpha"), QStringLiteral("Alpha")),
                        QStringLiteral("Alpha.app"));
    // The scan adds a third row while the device stays chosen, so row numbers from before it no
    // longer stand for the same applications.
    rescan();
    ASSERT_EQ(table(QStringLiteral("appTableView"))->model()->rowCount(), 3);

    for (const auto& [name, bundle] : {std::pair{QStringLiteral("Weather"), QStringLiteral("BUNDLE-WEATHER-A")},
                                       std::pair{QStringLiteral("Alpha"), QStringLiteral("BUNDLE-ALPHA-A")}}) {
        int row = 0;
        // The row is searched by its shown name, so the test does not rely on the sort order. If
        // the name is missing, row stops at 3 and the check below ends the test.
        while (cell(QStringLiteral("appTableView"), row, 0) != name && row < 3)
            ++row;
        ASSERT_LT(row, 3) << name.toStdString();
        // Cleared before the selection, so the single call expected below also shows that choosing
        // a row asks nothing of the workspace.
        workspace->calls.clear();
        selectRow(QStringLiteral("appTableView"), row);

        EXPECT_EQ(field(QStringLiteral("appName"))->text(), name);
        EXPECT_EQ(field(QStringLiteral("appUUID"))->text(), bundle);
        button(QStringLiteral("appClipboardButton"))->click();
        ASSERT_EQ(workspace->calls.size(), 1);
        // The copied path contains the bundle's directory name, which ties the button to the
        // application named in the fields and not to the one that had this row earlier.
        EXPECT_TRUE(workspace->calls.first().contains(bundle)) << workspace->calls.first().toStdString();
    }
}

// The icons of the application table are the latest scan's.
TEST_F(ViewControllerTest, ARescanShowsTheNewIcons)
{
    showWindow();
    selectRow(QStringLiteral("simTableView"), 0);
    // QIcon objects cannot be compared by content, so the icon is drawn at 8 by 8 pixels and the
    // images are compared.
    const auto shownIcon = [this] {
        return table(QStringLiteral("appTableView"))->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(8, 8).toImage();
    };
    const QImage before = shownIcon();

    // Name, version and build stay as they were, so an unchanged identity must not keep the old
    // icon in the table.
    QVariantMap info = SimulatorHome::appInfo(kNotes, QStringLiteral("Notes"), QStringLiteral("2.3"), QStringLiteral("41"));
    info.insert(QStringLiteral("CFBundleIcons"),
                QVariantMap{{QStringLiteral("CFBundlePrimaryIcon"),
                             QVariantMap{{QStringLiteral("CFBundleIconFiles"), QStringList{QStringLiteral("Icon")}}}}});
    // The same directory and bundle names are used, which updates the existing application instead
    // of adding another.
    home.addApplication(kDeviceA, QStringLiteral("BUNDLE-NOTES-A"), info, QStringLiteral("Notes.app"));
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // The property list names the file "Icon" without its extension, and the image is stored as
    // Icon.png inside the bundle.
    ASSERT_TRUE(red.save(notesBundleA + QStringLiteral("/Icon.png")));
    rescan();

    const QImage after = shownIcon();
    EXPECT_NE(after, before);
    // Being different from the old icon is not enough; a pixel from the middle must have the red
    // of the new file.
    EXPECT_EQ(after.pixelColor(4, 4), QColor(Qt::red));
}

TEST_F(ViewControllerTest, SyncDataAnnouncesThatTheDetailsAreCurrent)
{
    showWindow();
    QSignalSpy synced(controller(), &ViewController::synced);

    // The table is used directly because the fixture's selectRow() would settle and use up the
    // signal. wait() notices only signals that arrive while it runs, so the sync must still be
    // queued at that point.
    table(QStringLiteral("simTableView"))->selectRow(1);

    ASSERT_TRUE(synced.wait(10000));
    // Read straight after the signal without settling: by the time synced is emitted the fields
    // must already hold the new device.
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceB);
}
