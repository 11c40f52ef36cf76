#include "TWSimulatorOrganizer.h"

#include "NotificationCenter.h"
#include "SimulatorHome.h"
#include "TWAppGlobal.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"
#include "TestApplicationDelegate.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kRuntime93 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3");
const QString kRuntime103 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-10-3");

class TWSimulatorOrganizerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        NotificationCenter::defaultCenter()->addObserver(&observer, kNotifyOrganizerListChanged, [this](const QVariant&) {
            notifiedLists.push_back(TWAppGlobal::organizer()->devices());
        });
    }

    void addDevice(const QString& identifier, const QString& name, const QString& runtime)
    {
        home.addDevice(identifier, SimulatorHome::deviceInfo(name, QStringLiteral("UID-") + identifier, runtime));
    }

    // Refreshes and waits for the notifications of that many scans.
    void refresh(int times = 1)
    {
        const std::size_t expected = notifiedLists.size() + std::size_t(times);
        for (int index = 0; index < times; ++index)
            organizer()->refreshAll();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() >= expected; }));
    }

    std::shared_ptr<TWSimulatorOrganizer> organizer() const { return delegate.organizer(); }

    QStringList deviceNames() const
    {
        QStringList names;
        for (std::size_t index = 0; index < organizer()->count(); ++index)
            names.append(organizer()->deviceNameAtIndex(index).value_or(QStringLiteral("-")));
        return names;
    }

    QStringList messagesStartingWith(const QString& prefix) const
    {
        return home.logMessages().filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }

    SimulatorHome home;
    TestApplicationDelegate delegate;
    QObject observer;
    std::vector<std::shared_ptr<const TWSimulatorOrganizer::DeviceList>> notifiedLists;
};

TEST_F(TWSimulatorOrganizerTest, NoListBeforeTheFirstScan)
{
    EXPECT_FALSE(organizer()->devices());
    EXPECT_EQ(organizer()->count(), 0u);
    EXPECT_FALSE(organizer()->deviceAtIndex(0));
    EXPECT_FALSE(organizer()->deviceNameAtIndex(0));
    EXPECT_FALSE(organizer()->deviceForUID(QStringLiteral("UID-A")));
}

TEST_F(TWSimulatorOrganizerTest, ScanKeepsDevicesWithADescriptionAndCountsEveryEntry)
{
    addDevice(QStringLiteral("A"), QStringLiteral("iPhone 6"), kRuntime93);
    addDevice(QStringLiteral("B"), QStringLiteral("iPad Air"), kRuntime93);
    TestSupport::makeDirectory(home.devicesPath() + QStringLiteral("/C"));
    TestSupport::writeFile(home.devicesPath() + QStringLiteral("/device_set.plist"), "x");

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("iPad Air"), QStringLiteral("iPhone 6")}));
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO Refresh Start ") + home.devicesPath(),
                                               QStringLiteral("INFO Refresh Done Found 4")}));
}

TEST_F(TWSimulatorOrganizerTest, DevicesAreSortedByRuntimeThenApplications)
{
    addDevice(QStringLiteral("A"), QStringLiteral("new"), kRuntime103);
    addDevice(QStringLiteral("B"), QStringLiteral("few"), kRuntime93);
    addDevice(QStringLiteral("C"), QStringLiteral("many"), kRuntime93);
    home.addApplication(QStringLiteral("C"), QStringLiteral("APP"), SimulatorHome::appInfo(QStringLiteral("com.x"), QStringLiteral("X")));

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("many"), QStringLiteral("few"), QStringLiteral("new")}));
}

TEST_F(TWSimulatorOrganizerTest, TwoRefreshesRunTwoScansAndTheSecondListStays)
{
    addDevice(QStringLiteral("A"), QStringLiteral("iPhone 6"), kRuntime93);
    // Both requests are queued before the first scan starts; the disk changes between the two scans.
    QSemaphore first, second;
    delegate.worker()->perform([&first] { first.acquire(); });
    organizer()->refreshAll();
    delegate.worker()->perform([&second] { second.acquire(); });
    organizer()->refreshAll();

    first.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() == 1; }));
    EXPECT_EQ(notifiedLists[0]->size(), 1u);
    addDevice(QStringLiteral("B"), QStringLiteral("iPad Air"), kRuntime93);
    second.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() == 2; }));

    EXPECT_EQ(notifiedLists[1]->size(), 2u);
    EXPECT_EQ(organizer()->devices(), notifiedLists[1]);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Start")).size(), 2);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 1")).size(), 1);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 2")).size(), 1);
}

TEST_F(TWSimulatorOrganizerTest, AListTakenStaysValidAfterItWasReplaced)
{
    addDevice(QStringLiteral("A"), QStringLiteral("iPhone 6"), kRuntime93);
    refresh();
    const std::shared_ptr<TWSimulatorDevice> kept = organizer()->deviceAtIndex(0);
    const std::shared_ptr<const TWSimulatorOrganizer::DeviceList> list = organizer()->devices();

    ASSERT_TRUE(QDir(home.devicesPath() + QStringLiteral("/A")).removeRecursively());
    refresh();
    EXPECT_EQ(organizer()->count(), 0u);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front(), kept);
    EXPECT_EQ(kept->deviceName(), QStringLiteral("iPhone 6"));
}

TEST_F(TWSimulatorOrganizerTest, LookupsByPositionAndIdentifier)
{
    addDevice(QStringLiteral("A"), QStringLiteral("iPhone 6"), kRuntime93);
    home.addApplication(QStringLiteral("A"), QStringLiteral("APP"), SimulatorHome::appInfo(QStringLiteral("com.x"), QStringLiteral("X")));
    refresh();

    ASSERT_EQ(organizer()->count(), 1u);
    EXPECT_TRUE(organizer()->deviceAtIndex(0));
    EXPECT_FALSE(organizer()->deviceAtIndex(organizer()->count()));
    EXPECT_FALSE(organizer()->deviceNameAtIndex(1));
    EXPECT_EQ(organizer()->deviceForUID(QStringLiteral("UID-A")), organizer()->deviceAtIndex(0));
    EXPECT_FALSE(organizer()->deviceForUID(QStringLiteral("A")));
    EXPECT_FALSE(organizer()->deviceForUID(std::nullopt));

    const std::shared_ptr<TWSimulatorApplication> application =
        organizer()->applicationForIdentifier(QStringLiteral("com.x"), QStringLiteral("UID-A"));
    ASSERT_TRUE(application);
    EXPECT_EQ(application->applicationName(), QStringLiteral("X"));
    EXPECT_FALSE(organizer()->applicationForIdentifier(QStringLiteral("com.x"), QStringLiteral("UID-B")));
    EXPECT_FALSE(organizer()->applicationForIdentifier(QStringLiteral("com.y"), QStringLiteral("UID-A")));
    EXPECT_FALSE(organizer()->applicationForIdentifier(std::nullopt, QStringLiteral("UID-A")));
}

TEST_F(TWSimulatorOrganizerTest, MissingBaseDirectoryGivesAnEmptyListAndANotification)
{
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    refresh();
    ASSERT_TRUE(organizer()->devices());
    EXPECT_EQ(organizer()->count(), 0u);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 0")).size(), 1);
}

TEST_F(TWSimulatorOrganizerTest, OddEntriesInTheBaseDirectoryAreSkipped)
{
    addDevice(QString(255, u'L'), QStringLiteral("long"), kRuntime93);
    const QByteArray base = QFile::encodeName(home.devicesPath());
    ASSERT_EQ(::symlink("loop-b", (base + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink("loop-a", (base + "/loop-b").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (base + "/dangling").constData()), 0);
    // A device folder whose name is not UTF-8 is a device like any other.
    ASSERT_EQ(::mkdir((base + "/dev\xff").constData(), 0755), 0);
    const QByteArray description = *PropertyListWriter::data(
        SimulatorHome::deviceInfo(QStringLiteral("odd"), QStringLiteral("UID-odd"), kRuntime93), SimulatorHome::Format::Binary);
    const int descriptor = ::open((base + "/dev\xff/device.plist").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, description.constData(), size_t(description.size())), description.size());
    ::close(descriptor);
    ASSERT_EQ(::symlink((base + "/" + QFile::encodeName(QString(255, u'L'))).constData(), (base + "/alias").constData()), 0);

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("long"), QStringLiteral("long"), QStringLiteral("odd")}));
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 6")).size(), 1);
    ::unlink((base + "/dev\xff/device.plist").constData());
    ::rmdir((base + "/dev\xff").constData());
}

TEST_F(TWSimulatorOrganizerTest, DeletedOrganizerDropsItsQueuedScan)
{
    auto transient = std::make_shared<TWSimulatorOrganizer>();
    QSemaphore release;
    delegate.worker()->perform([&release] { release.acquire(); });
    transient->refreshAll();
    transient.reset();
    release.release();
    refresh();
    EXPECT_EQ(notifiedLists.size(), 1u);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Start")).size(), 1);
}

class TWSimulatorOrganizerTool : public TWSimulatorOrganizerTest {
protected:
    // A stand-in for the simulator's tool that prints the given text, whatever it is asked.
    void useTool(const QByteArray& output)
    {
        const QString listing = home.home() + QStringLiteral("/listing");
        TestSupport::writeFile(listing, output);
        const QString tool = home.home() + QStringLiteral("/xcrun");
        TestSupport::writeFile(tool, "#!/bin/sh\n[ \"$*\" = \"simctl list devices\" ] || exit 1\ncat '" + QFile::encodeName(listing) + "'\n");
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        organizer()->setXCRunPath(tool);
    }

    void listWithTool()
    {
        const std::size_t expected = notifiedLists.size() + 1;
        delegate.worker()->perform([organizer = organizer()] { organizer->getSimXCRun(); });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() >= expected; }));
    }
};

TEST_F(TWSimulatorOrganizerTool, DefaultToolIsXcrun)
{
    EXPECT_EQ(TWSimulatorOrganizer().xcrunPath(), QStringLiteral("/usr/bin/xcrun"));
}

TEST_F(TWSimulatorOrganizerTool, ListingGivesTheNamedDevicesInItsOrder)
{
    const QString first = QStringLiteral("0F3D2E5C-8B7A-4C1D-9E2F-1A2B3C4D5E6F");
    const QString second = QStringLiteral("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");
    addDevice(first, QStringLiteral("iPhone 4s"), kRuntime93);
    addDevice(second, QStringLiteral("iPhone 6s Plus"), kRuntime103);
    useTool(QStringLiteral("== Devices ==\n"
                           "-- iOS 9.3 --\n"
                           "    iPhone 4s (%1) (Shutdown)\n"
                           "    iPhone 5 (FFFFFFFF-0000-0000-0000-000000000000) (Shutdown)\n"
                           "    iPad Pro (9.7-inch) (B2B2B2B2-0000-0000-0000-000000000000) (Shutdown)\n"
                           "-- iOS 10.3 --\n"
                           "    iPhone 6s Plus (%2) (Booted)\n"
                           "-- Unavailable: com.apple.CoreSimulator.SimRuntime.iOS-8-1 --\n"
                           "    iPhone 4s (%1) (Shutdown) (unavailable, runtime profile not found)\n")
                .arg(first, second)
                .toUtf8());

    listWithTool();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("iPhone 4s"), QStringLiteral("iPhone 6s Plus"), QStringLiteral("iPhone 4s")}));
}

TEST_F(TWSimulatorOrganizerTool, HeadingsAreNeverMatched)
{
    addDevice(QStringLiteral("ABC-123"), QStringLiteral("hidden"), kRuntime93);
    useTool("-- Heading (ABC-123) --\n--  x (ABC-123)\n");
    listWithTool();
    EXPECT_EQ(organizer()->count(), 0u);
}

TEST_F(TWSimulatorOrganizerTool, BadOutputGivesAnEmptyList)
{
    addDevice(QStringLiteral("ABC-123"), QStringLiteral("device"), kRuntime93);
    for (const QByteArray& output : {QByteArray("    device (ABC-123) (Shutdown)\n\xff\xfe\n"), QByteArray()}) {
        useTool(output);
        listWithTool();
        EXPECT_EQ(organizer()->count(), 0u) << output.toHex().toStdString();
    }
    organizer()->setXCRunPath(home.home() + QStringLiteral("/no-such-tool"));
    listWithTool();
    EXPECT_EQ(organizer()->count(), 0u);
}

TEST(TWAppGlobal, ReachesTheInstalledDelegateOnly)
{
    EXPECT_FALSE(TWAppGlobal::worker());
    EXPECT_FALSE(TWAppGlobal::organizer());
    {
        TestApplicationDelegate delegate;
        EXPECT_EQ(TWAppGlobal::worker(), delegate.worker());
        EXPECT_EQ(TWAppGlobal::worker()->objectName(), QStringLiteral("Worker"));
        EXPECT_EQ(TWAppGlobal::organizer(), delegate.organizer());
    }
    EXPECT_FALSE(TWAppGlobal::worker());
    EXPECT_FALSE(TWAppGlobal::organizer());
    // Without a worker a refresh request does nothing.
    std::make_shared<TWSimulatorOrganizer>()->refreshAll();
}

}
