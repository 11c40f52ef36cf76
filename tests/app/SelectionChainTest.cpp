/*
 * Drives a SelectionChain over three bare table views, with no window around them. The fixture
 * hands a TWSimulatorOrganizer hand-built devices and reloads the chain; a test then selects a
 * row, lets the chain take it and reads back the object, UID or identifier it resolves to. Order
 * matters: devices are reloaded before applications, and a device is chosen before one of its
 * applications, because the application rows belong to the chosen device. Several tests filter the
 * tables, so shown rows and model rows differ.
 */
#include "SelectionChain.h"

#include "NotificationCounter.h"
#include "TWDataSourceApplications.h"
#include "TWDataSourceDevices.h"
#include "TWLocations.h"
#include "TWNotifications.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include <QTableView>

#include <gtest/gtest.h>

namespace {

using DeviceList = TWSimulatorOrganizer::DeviceList;

// A device as a scan leaves it, read from nowhere: its name, UID and applications by identifier.
std::shared_ptr<TWSimulatorDevice> device(const QString& uid, const QString& name, const QStringList& applications)
{
    // The device has to exist first, because each application is constructed with it. The list is
    // attached at the end, once complete.
    auto made = std::make_shared<TWSimulatorDevice>(uid, TWLocations::forHome(QStringLiteral("/nonexistent")).deviceSets().first());
    made->setName(name);
    made->setInfo({{QStringLiteral("UDID"), uid}, {QStringLiteral("name"), name}});
    TWSimulatorDevice::ApplicationList list;
    for (const QString& identifier : applications) {
        // The bundle UID differs from the identifier on purpose: com.x.tide lives in
        // com.x.tide-BUNDLE, so a test that expects the identifier cannot pass on the UID.
        auto application = std::make_shared<TWSimulatorApplication>(made, identifier + QStringLiteral("-BUNDLE"));
        application->setInfo(QVariantMap{{QStringLiteral("CFBundleIdentifier"), identifier}, {QStringLiteral("CFBundleName"), identifier}});
        list.push_back(application);
    }
    made->setApplications(list);
    return made;
}

// Starts each test with Alpha (UID A) in row 0, holding com.x.mail and com.x.tide in that order,
// and Bravo (UID B) in row 1, holding com.x.tide alone. The row numbers in the tests rest on this.
class SelectionChainTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before publish(), whose reloads read the devices from this organizer.
        chain.setOrganizer(organizer);
        publish({device(QStringLiteral("A"), QStringLiteral("Alpha"), {QStringLiteral("com.x.mail"), QStringLiteral("com.x.tide")}),
                 device(QStringLiteral("B"), QStringLiteral("Bravo"), {QStringLiteral("com.x.tide")})});
    }

    // Replaces the whole inventory the way a scan does, then reloads from the top down: the
    // application rows can be worked out once the chosen device has been found again.
    void publish(DeviceList list)
    {
        organizer->setDevices(std::make_shared<const DeviceList>(std::move(list)));
        chain.reloadDevices();
        chain.reloadApplications();
    }

    // Selects a row as the user does and lets the chain take it, as the window's handlers do.
    void chooseDevice(int row)
    {
        devices.selectRow(row);
        chain.takeDeviceSelection();
        chain.reloadApplications();
    }

    void chooseApplication(int row)
    {
        applications.selectRow(row);
        chain.takeApplicationSelection();
    }

    QTableView devices;
    QTableView applications;
    QTableView downloads;
    // Declared after the views it points to, so it is built after them and destroyed before them.
    SelectionChain chain{&devices, &applications, &downloads};
    std::shared_ptr<TWSimulatorOrganizer> organizer =
        std::make_shared<TWSimulatorOrganizer>(nullptr, TWLocations::forHome(QStringLiteral("/nonexistent")));
};

TEST_F(SelectionChainTest, ARowBecomesTheObjectItShowsThroughTheFilter)
{
    // Bravo is model row 1 but shown row 0. A chain that skipped the mapping would resolve row 0
    // to Alpha.
    chain.setFilterText(QStringLiteral("bravo"));
    ASSERT_EQ(devices.model()->rowCount(), 1);
    chooseDevice(0);
    EXPECT_EQ(chain.selectedDeviceUID(), QStringLiteral("B"));
    EXPECT_EQ(chain.selectedDevice()->deviceName(), QStringLiteral("Bravo"));

    // Lifting the filter keeps Bravo chosen. Its application row 0 is com.x.tide, whereas Alpha's
    // would be com.x.mail, so the identifier shows whose rows are listed.
    chain.setFilterText(QString());
    chooseApplication(0);
    EXPECT_EQ(chain.selectedApplicationIdentifier(), QStringLiteral("com.x.tide"));
    EXPECT_EQ(chain.selectedApplication()->device()->deviceUID(), QStringLiteral("B"));
}

TEST_F(SelectionChainTest, TheChoiceSurvivesARescanThatReplacesEveryObject)
{
    chooseDevice(1);
    chooseApplication(0);
    // Holding the old object keeps its address in use, so the inequality below really proves that
    // a new object was resolved.
    const std::shared_ptr<TWSimulatorApplication> before = chain.selectedApplication();

    NotificationCounter announced(kNotifyDeviceChanged);
    // Charlie goes in first and pushes Bravo from row 1 to row 2. The choice has to follow the
    // UID, not the row number.
    publish({device(QStringLiteral("C"), QStringLiteral("Charlie"), {}),
             device(QStringLiteral("A"), QStringLiteral("Alpha"), {QStringLiteral("com.x.mail")}),
             device(QStringLiteral("B"), QStringLiteral("Bravo"), {QStringLiteral("com.x.tide")})});

    EXPECT_EQ(chain.selectedDevice()->deviceName(), QStringLiteral("Bravo"));
    EXPECT_NE(chain.selectedApplication(), before);
    EXPECT_EQ(chain.selectedApplication()->appIdentifier(), QStringLiteral("com.x.tide"));
    EXPECT_EQ(devices.selectionModel()->selectedRows().value(0).row(), 2);
    // Selecting the row again is the chain's doing, not the user's: nobody is told.
    EXPECT_EQ(announced.count, 0);
}

TEST_F(SelectionChainTest, AChoiceGoneFromTheInventoryResolvesToNothing)
{
    chooseDevice(0);
    // Row 1 of Alpha is com.x.tide, the application the next inventory leaves out while keeping
    // the device.
    chooseApplication(1);
    publish({device(QStringLiteral("A"), QStringLiteral("Alpha"), {QStringLiteral("com.x.mail")})});
    EXPECT_TRUE(chain.selectedDevice());
    EXPECT_FALSE(chain.selectedApplication());
    EXPECT_FALSE(chain.selectedDataContainer());
    EXPECT_FALSE(chain.selectedAppGroup());
    EXPECT_FALSE(chain.selectedDownloadDataContainer());
}

TEST_F(SelectionChainTest, TheFilterCountsWhatItShows)
{
    chooseDevice(0);
    EXPECT_EQ(chain.filterCountText(), QString());
    EXPECT_TRUE(chain.setFilterText(QStringLiteral("tide")));
    // The result tells whether the text changed, so setting the same text again gives false.
    EXPECT_FALSE(chain.setFilterText(QStringLiteral("tide")));
    EXPECT_EQ(chain.filterText(), QStringLiteral("tide"));
    // Both devices stay because each holds com.x.tide; of Alpha's two applications only that one
    // matches.
    EXPECT_EQ(chain.filterCountText(), QStringLiteral("2 of 2 devices · 1 of 2 applications"));
}

TEST_F(SelectionChainTest, ModelRowsAreTheRowsBehindTheShownOnes)
{
    chain.setFilterText(QStringLiteral("bravo"));
    // Only Bravo is shown: shown row 0 is model row 1, and there is no shown row 1 to map. Rows
    // out of range and a null view give -1.
    EXPECT_EQ(SelectionChain::modelRow(&devices, 0), 1);
    EXPECT_EQ(SelectionChain::modelRow(&devices, 1), -1);
    EXPECT_EQ(SelectionChain::modelRow(&devices, -1), -1);
    EXPECT_EQ(SelectionChain::modelRow(nullptr, 0), -1);
    EXPECT_EQ(chain.dataSourceOf(&devices), chain.dataSourceDevices());
    EXPECT_EQ(chain.dataSourceOf(&applications), chain.dataSourceApplications());
    QTableView other;
    EXPECT_EQ(chain.dataSourceOf(&other), nullptr);
}

TEST(SelectionChainWithoutTables, ChoosesNothingAndResolvesNothing)
{
    // Null tables are allowed: each call below must return without touching a view.
    SelectionChain chain(nullptr, nullptr, nullptr);
    EXPECT_FALSE(chain.takeDeviceSelection());
    chain.takeApplicationSelection();
    chain.reloadDevices();
    chain.reloadApplications();
    chain.reloadDownloads();
    EXPECT_FALSE(chain.selectedDevice());
    EXPECT_FALSE(chain.selectedApplication());
    EXPECT_FALSE(chain.selectedDownloadDataContainer());
}

}
