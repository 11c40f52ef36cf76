#include "MainWindowTest.h"

#include "TWDataSourceDevices.h"
#include "TestSupport.h"

#include <QDir>

namespace {

// The running window follows the disk by itself: every change below reaches
// the tables through the organizer's own watch, never a refresh request.
class WindowLiveRefreshTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        startOnPopulatedHome();
        ASSERT_TRUE(delegate->organizer()->followsDisk());
        selectRow(QStringLiteral("simTableView"), 0);
        selectRow(QStringLiteral("appTableView"), 0);
        ASSERT_EQ(controller()->selectedApplicationIdentifier(), kNotes);
    }

    int rows(const QString& name) const { return table(name)->model()->rowCount(); }

    QString applicationsCell() const
    {
        return table(QStringLiteral("simTableView"))->model()->index(0, TWDataSourceDevices::ApplicationsColumn).data().toString();
    }

    // Waits, without asking for a refresh, until the window shows what the condition looks for.
    bool windowShows(const std::function<bool()>& condition)
    {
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
        const QString bundle = staging(QStringLiteral("BUNDLE-MAPS-A"));
        SimulatorHome::writePropertyList(bundle + QStringLiteral("/Maps.app/Info.plist"),
                                         SimulatorHome::appInfo(QStringLiteral("com.example.maps"), QStringLiteral("Maps")),
                                         SimulatorHome::Format::Binary);
        return QDir().rename(bundle, home.bundleContainerPath(kDeviceA, QStringLiteral("BUNDLE-MAPS-A")));
    }
};

}

TEST_F(WindowLiveRefreshTest, AnInstallADroppedPackageAndAnEraseReachTheTables)
{
    ASSERT_EQ(rows(QStringLiteral("appTableView")), 2);
    ASSERT_EQ(rows(QStringLiteral("downloadTableView")), 2);
    const int scansBefore = scans;

    ASSERT_TRUE(installMapsOnDeviceA());
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("appTableView")) == 3; }));
    EXPECT_EQ(applicationsCell(), QStringLiteral("3 applications"));

    const QString package = staging(kNotes + QStringLiteral(" 2016-03-01.xcappdata"));
    SimulatorHome::writePropertyList(package + QStringLiteral("/AppDataInfo.plist"), SimulatorHome::packageInfo(kNotes),
                                     SimulatorHome::Format::Xml);
    SimulatorHome::writeFiles(package + QStringLiteral("/AppData/Documents"), {{QStringLiteral("notes.db"), "n"}});
    ASSERT_TRUE(QDir().rename(package, home.downloadsPath() + QStringLiteral("/") + kNotes + QStringLiteral(" 2016-03-01.xcappdata")));
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("downloadTableView")) == 3; }));

    // Erasing a device wipes its data folder: its applications and their packages leave the window.
    ASSERT_TRUE(QDir(devicePath(kDeviceA) + QStringLiteral("/data")).removeRecursively());
    EXPECT_TRUE(windowShows([&] {
        return rows(QStringLiteral("appTableView")) == 0 && rows(QStringLiteral("downloadTableView")) == 0;
    }));
    EXPECT_EQ(applicationsCell(), QString());
    EXPECT_EQ(field(QStringLiteral("deviceUUID"))->text(), kDeviceA);
    EXPECT_EQ(field(QStringLiteral("appName"))->text(), QStringLiteral("None"));
    EXPECT_GT(scans, scansBefore);
}

TEST_F(WindowLiveRefreshTest, TheStatusBarSaysHowManyFoldersLiveUpdatesCover)
{
    const auto coverage = [&] { return window->findChild<QLabel*>(QStringLiteral("watchCoverageText")); };
    ASSERT_TRUE(coverage());
    EXPECT_TRUE(coverage()->isHidden());
    const std::size_t needed = delegate->organizer()->neededDirectoryCount();
    ASSERT_GT(needed, 3u);

    delegate->organizer()->setWatchLimit(3);
    const QString expected = QStringLiteral("Live updates cover 3 of %1 folders").arg(needed);
    EXPECT_TRUE(windowShows([&] { return coverage()->text() == expected && !coverage()->isHidden(); }))
        << coverage()->text().toStdString() << " / " << expected.toStdString();

    // Beyond the budget a folder is polled: a new application there still reaches the table.
    ASSERT_TRUE(installMapsOnDeviceA());
    EXPECT_TRUE(windowShows([&] { return rows(QStringLiteral("appTableView")) == 3; }));

    delegate->organizer()->setWatchLimit(std::nullopt);
    EXPECT_TRUE(windowShows([&] { return coverage()->isHidden(); }));
}
