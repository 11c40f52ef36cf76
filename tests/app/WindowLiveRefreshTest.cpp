/*
 * Changes a simulator home on disk under a running main window and checks what the tables, the
 * status bar and the selection then show. The fixture selects the first device and its first
 * application. A test next writes, moves or deletes folders and waits in windowShows until the
 * tables agree. Row signal recorders, made after the selection and before the change, tell an
 * update in place from a rebuilt table. New bundles, packages and devices are written in a staging
 * folder and renamed into place, so no scan can meet one half written.
 */
#include "MainWindowTest.h"

#include "TWDataSourceApplications.h"
#include "TWDataSourceDevices.h"
#include "TestSupport.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

// The running window follows the disk by itself: every change below reaches
// the tables through the organizer's own watch, never a refresh request.
class WindowLiveRefreshTest : public MainWindowTest {
protected:
    // Leaves device A and its Notes application selected, the state from which the tests count
    // rows. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        startOnPopulatedHome();
        // Checked before anything else: without a watch, a wait in a test would run out its full
        // time and the failure would not name the cause.
        ASSERT_TRUE(delegate->organizer()->followsDisk());
        // The device goes first, because the application table lists the applications of the
        // selected device.
        selectRow(QStringLiteral("simTableView"), 0);
        selectRow(QStringLiteral("appTableView"), 0);
        ASSERT_EQ(controller()->selectedApplicationIdentifier(), kNotes);
    }

    // Counts the rows of the model the view shows, so a device hidden by the filter is not
    // included. The organizer's own count does include it.
    int rows(const QString& name) const { return table(name)->model()->rowCount(); }

    // Reads row 0, so it speaks for device A only while that device stays first in the table.
    QString applicationsCell() const
    {
        return table(QStringLiteral("simTableView"))->model()->index(0, TWDataSourceDevices::ApplicationsColumn).data().toString();
    }

    // Waits, without asking for a refresh, until the window shows what the condition looks for.
    bool windowShows(const std::function<bool()>& condition)
    {
        // The thirty seconds are a limit for slow machines. The condition is tested again once the
        // window has settled, so a state that shows for a moment and is then replaced does not
        // pass.
        const bool shown = TestSupport::waitUntil(condition, std::chrono::seconds(30));
        settle();
        return shown && condition();
    }

    // A directory written in full outside the watched folders, then moved into place in one step,
    // as an installer or a finished download does.
    QString staging(const QString& name) const { return home.home() + QStringLiteral("/staging/") + name; }

    // A third application on device A, installed as an installer does.
    bool installMapsOnDeviceA() const
    {
        // The staging folder lies in the same home as the device set, which keeps the move a plain
        // rename within one file system. The folder that receives the bundle must already exist,
        // as a rename creates no parents.
        const QString bundle = staging(QStringLiteral("BUNDLE-MAPS-A"));
        SimulatorHome::writePropertyList(bundle + QStringLiteral("/Maps.app/Info.plist"),
                                         SimulatorHome::appInfo(QStringLiteral("com.example.maps"), QStringLiteral("Maps")),
                                         SimulatorHome::Format::Binary);
        // False when the rename fails, for example because the target is already there. Callers
        // assert on it, so a test does not go on to wait for a change that never happened.
        return QDir().rename(bundle, home.bundleContainerPath(kDeviceA, QStringLiteral("BUNDLE-MAPS-A")));
    }

    // A new device, written in full and moved into the device set in one step.
    bool addDeviceInOneStep(const QString& uid, const QString& name) const
    {
        // The uid serves both as directory name and as the UDID in the property list. No data
        // folder is written, so the device arrives without applications.
        const QString device = staging(uid);
        SimulatorHome::writePropertyList(device + QStringLiteral("/device.plist"),
                                         SimulatorHome::deviceInfo(name, uid, QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-17-2"),
                                                                   QStringLiteral("com.apple.CoreSimulator.SimDeviceType.iPhone-15")),
                                         SimulatorHome::Format::Binary);
        return QDir().rename(device, devicePath(uid));
    }

    // An invalid index has no data and reads as an empty string, so a condition may ask for a cell
    // while rows are still changing.
    QString cell(const QString& name, int row, int column) const
    {
        return table(name)->model()->index(row, column).data().toString();
    }

    // selectedRows() counts a row only when the whole row is selected, and it promises no order.
    // The tests therefore compare against a single row.
    static QList<int> selectedRows(const QTableView* view)
    {
        QList<int> rows;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows.append(index.row());
        return rows;
    }
};

// Every signal by which a table's model told its view that its rows changed.
class RowSignals {
public:
    // The spies record from construction on. Create this after the setup and the selection are
    // done and before the change under test, or signals from the preparation are counted too.
    explicit RowSignals(const QAbstractItemModel* model)
        : resets(model, &QAbstractItemModel::modelAboutToBeReset)
        , layouts(model, &QAbstractItemModel::layoutAboutToBeChanged)
        , inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , changed(model, &QAbstractItemModel::dataChanged)
    {
    }

    // The rows that dataChanged named, one entry per signal ("first-last").
    QStringList changedRows() const
    {
        // The stored indexes are plain copies, so they keep the row numbers of the moment of the
        // signal. One signal for rows 2 to 4 gives "2-4"; two signals for row 0 give "0-0" twice,
        // which makes a needless repeat visible.
        QStringList rows;
        for (const QList<QVariant>& arguments : changed)
            rows.append(QStringLiteral("%1-%2").arg(arguments[0].toModelIndex().row()).arg(arguments[1].toModelIndex().row()));
        return rows;
    }

    // Tests read counts and arguments straight from the spies. For inserted and removed the
    // arguments are the parent, the first row and the last row, at positions 0, 1 and 2.
    QSignalSpy resets;
    QSignalSpy layouts;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
};

}

TEST_F(WindowLiveRefreshTest, AnInstallADroppedPackageAndAnEraseReachTheTables)
{
    ASSERT_EQ(rows(QStringLiteral("appTableView")), 2);
    ASSERT_EQ(rows(QStringLiteral("downloadTableView")), 2);
    // Compared at the end only as "greater than": how many scans a set of disk events leads to
    // depends on timing.
    const int scansBefore = scans;

    ASSERT_TRUE(installMapsOnDeviceA());
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("appTableView")) == 3; }));
    EXPECT_EQ(applicationsCell(), QStringLiteral("3 applications"));

    // The package belongs to Notes by the identifier in its property list. As Notes is selected,
    // it shows up as a third row in the package table.
    const QString package = staging(kNotes + QStringLiteral(" 2016-03-01.xcappdata"));
    SimulatorHome::writePropertyList(package + QStringLiteral("/AppDataInfo.plist"), SimulatorHome::packageInfo(kNotes),
                                     SimulatorHome::Format::Xml);
    SimulatorHome::writeFiles(package + QStringLiteral("/AppData/Documents"), {{QStringLiteral("notes.db"), "n"}});
    ASSERT_TRUE(QDir().rename(package, home.downloadsPath() + QStringLiteral("/") + kNotes + QStringLiteral(" 2016-03-01.xcappdata")));
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("downloadTableView")) == 3; }));

    // Erasing a device wipes its data folder: its applications and their packages leave the window.
    ASSERT_TRUE(QDir(devicePath(kDeviceA) + QStringLiteral("/data")).removeRecursively());
    // Both tables are tested in one condition, so they must be empty at the same moment and not
    // merely one after the other.
    EXPECT_TRUE(windowShows([&] {
        return rows(QStringLiteral("appTableView")) == 0 && rows(QStringLiteral("downloadTableView")) == 0;
    }));
    // A device without applications shows an empty cell, not "0 applications". The device itself
    // stays selected, because its device.plist lies beside the wiped data folder.
    EXPECT_EQ(applicationsCell(), QString());
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceA);
    EXPECT_EQ(field(QStringLiteral("appName"))->text(), QStringLiteral("None"));
    EXPECT_GT(scans, scansBefore);
}

// Lowers the number of folders the organizer may watch and lifts the limit again, following the
// coverage text through both changes.
TEST_F(WindowLiveRefreshTest, TheStatusBarSaysHowManyFoldersLiveUpdatesCover)
{
    const auto coverage = [&] { return window->findChild<QLabel*>(QStringLiteral("watchCoverageText")); };
    ASSERT_TRUE(coverage());
    // With no limit in force there is nothing to report, and the label is hidden.
    EXPECT_TRUE(coverage()->isHidden());
    const std::size_t needed = delegate->organizer()->neededDirectoryCount();
    // With three folders or fewer, a limit of 3 would leave nothing uncovered and the label would
    // rightly stay hidden.
    ASSERT_GT(needed, 3u);

    delegate->organizer()->setWatchLimit(3);
    // Uses the count taken before the limit. The text has to be checked before the install below,
    // which can add folders to the total. With 12 needed folders it reads "Live updates cover 3 of
    // 12 folders".
    const QString expected = QStringLiteral("Live updates cover 3 of %1 folders").arg(needed);
    EXPECT_TRUE(windowShows([&] { return coverage()->text() == expected && !coverage()->isHidden(); }))
        << coverage()->text().toStdString() << " / " << expected.toStdString();

    // Beyond the budget a folder is polled: a new application there still reaches the table.
    ASSERT_TRUE(installMapsOnDeviceA());
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("appTableView")) == 3; }));

    // No value means no limit. Only the hiding is checked, since the number of folders may have
    // grown by now.
    delegate->organizer()->setWatchLimit(std::nullopt);
    EXPECT_TRUE(windowShows([&] { return coverage()->isHidden(); }));
}

TEST_F(WindowLiveRefreshTest, AWriteInOneContainerChangesOnlyItsRowAndTheWindowKeepsItsPlace)
{
    QTableView* devices = table(QStringLiteral("simTableView"));
    QTableView* applications = table(QStringLiteral("appTableView"));
    // A table that shows one row and a half, scrolled away from its selected first row.
    devices->setFixedHeight(devices->horizontalHeader()->height() + 30);
    // The new height has to pass through the layout before the scroll bar has its new range.
    settle();
    QScrollBar* scroll = devices->verticalScrollBar();
    // Without room to scroll, the later comparison of positions would hold whatever the window
    // did.
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    const int scrolled = scroll->value();
    // Plain indexes do not follow rows that move, so finding them equal at the end shows that the
    // current row stayed where it was.
    const QModelIndex deviceCurrent = devices->currentIndex();
    const QModelIndex applicationCurrent = applications->currentIndex();
    RowSignals deviceRows(devices->model());
    RowSignals applicationRows(applications->model());
    RowSignals packageRows(table(QStringLiteral("downloadTableView"))->model());

    // The size is part of the expected text: another number of bytes here can change "3 files (2.0
    // Kb)".
    TestSupport::writeFile(notesContainerA + QStringLiteral("/Documents/draft.txt"), QByteArray(512, 'd'));
    EXPECT_TRUE(windowShows([&] {
        return cell(QStringLiteral("appTableView"), 0, TWDataSourceApplications::FilesColumn) == QStringLiteral("3 files (2.0 Kb)");
    })) << cell(QStringLiteral("appTableView"), 0, TWDataSourceApplications::FilesColumn).toStdString();

    // A reset would make the views drop their selection, so the change has to arrive as
    // dataChanged alone.
    for (const RowSignals* rows : {&deviceRows, &applicationRows, &packageRows}) {
        EXPECT_EQ(rows->resets.count(), 0);
        EXPECT_EQ(rows->layouts.count(), 0);
        EXPECT_EQ(rows->inserted.count(), 0);
        EXPECT_EQ(rows->removed.count(), 0);
    }
    // Exactly one signal, naming row 0 alone. A second signal for the same row would fail as well.
    EXPECT_EQ(applicationRows.changedRows(), QStringList{QStringLiteral("0-0")});
    // The device's row looks as it did: its applications and their names are the same.
    EXPECT_EQ(deviceRows.changedRows(), QStringList());
    EXPECT_EQ(packageRows.changedRows(), QStringList());
    EXPECT_EQ(selectedRows(devices), QList<int>{0});
    EXPECT_EQ(selectedRows(applications), QList<int>{0});
    EXPECT_EQ(devices->currentIndex(), deviceCurrent);
    EXPECT_EQ(applications->currentIndex(), applicationCurrent);
    EXPECT_EQ(scroll->value(), scrolled);
    EXPECT_EQ(controller()->selectedApplicationIdentifier(), kNotes);
}

TEST_F(WindowLiveRefreshTest, ADeviceArrivingInsertsOneRowAndTheSelectionFollowsItsDevice)
{
    QTableView* devices = table(QStringLiteral("simTableView"));
    RowSignals deviceRows(devices->model());
    RowSignals applicationRows(table(QStringLiteral("appTableView"))->model());

    // Sorted by runtime first, the new iOS 17.2 device without applications comes after iPhone 15.
    ASSERT_TRUE(addDeviceInOneStep(QStringLiteral("UID-N"), QStringLiteral("iPhone 15 Pro")));
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("simTableView")) == 4; }));

    EXPECT_EQ(deviceRows.resets.count(), 0);
    // An assertion, because the lines below read the first recorded signal, which must exist.
    ASSERT_EQ(deviceRows.inserted.count(), 1);
    // Equal first and last rows mean that the signal covers one row.
    EXPECT_EQ(deviceRows.inserted.first()[1].toInt(), deviceRows.inserted.first()[2].toInt());
    EXPECT_EQ(cell(QStringLiteral("simTableView"), deviceRows.inserted.first()[1].toInt(), TWDataSourceDevices::NameColumn),
              QStringLiteral("iPhone 15 Pro"));
    EXPECT_EQ(deviceRows.removed.count(), 0);
    EXPECT_EQ(applicationRows.resets.count(), 0);
    EXPECT_EQ(applicationRows.changedRows(), QStringList());
    // The selected row is looked up by device name and not by a fixed number, as an inserted row
    // may shift those below it.
    ASSERT_EQ(selectedRows(devices).size(), 1);
    EXPECT_EQ(cell(QStringLiteral("simTableView"), selectedRows(devices).first(), TWDataSourceDevices::NameColumn),
              QStringLiteral("iPhone 15"));
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
    EXPECT_EQ(controller()->selectedApplicationIdentifier(), kNotes);

    // A device that goes takes its row, and only its row, with it.
    ASSERT_TRUE(QDir(devicePath(kDeviceC)).removeRecursively());
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("simTableView")) == 3; }));
    EXPECT_EQ(deviceRows.resets.count(), 0);
    // The spy has counted since before the arrival and stood at 0 until now, so the 1 belongs to
    // device C alone.
    EXPECT_EQ(deviceRows.removed.count(), 1);
    EXPECT_EQ(controller()->selectedDeviceUID(), kDeviceA);
}

// Makes three changes under a filter: a write in a hidden device, a new device that must stay
// hidden and a new one that must appear.
TEST_F(WindowLiveRefreshTest, TheFilterKeepsHidingWhatItHidAcrossChanges)
{
    // Case does not count in the filter: "ipad" finds "iPad Air".
    controller()->setFilterText(QStringLiteral("ipad"));
    settle();
    ASSERT_EQ(rows(QStringLiteral("simTableView")), 1);
    RowSignals deviceRows(table(QStringLiteral("simTableView"))->model());

    TestSupport::writeFile(notesContainerA + QStringLiteral("/Documents/draft.txt"), "d");
    ASSERT_TRUE(addDeviceInOneStep(QStringLiteral("UID-N"), QStringLiteral("iPhone 15 Pro")));
    ASSERT_TRUE(addDeviceInOneStep(QStringLiteral("UID-M"), QStringLiteral("iPad mini")));
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("simTableView")) == 2; }));
    // Two visible rows do not prove that the hidden iPhone 15 Pro has been read yet. Waiting for 3
    // + 2 = 5 devices in the organizer does, so the row count is checked once more afterwards.
    EXPECT_TRUE(windowShows([&] { return delegate->organizer()->count() == 5; }));

    EXPECT_EQ(rows(QStringLiteral("simTableView")), 2);
    QStringList shown;
    for (int row = 0; row < rows(QStringLiteral("simTableView")); ++row)
        shown.append(cell(QStringLiteral("simTableView"), row, TWDataSourceDevices::NameColumn));
    // Sorted here so that the comparison does not depend on the table's own order.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("iPad Air"), QStringLiteral("iPad mini")}));
    EXPECT_EQ(deviceRows.resets.count(), 0);
    EXPECT_EQ(controller()->filterText(), QStringLiteral("ipad"));
}
