#include "TWSimulatorOrganizer.h"

#include "FormatArgument.h"
#include "NotificationCenter.h"
#include "SimulatorHome.h"
#include "TWAppGlobal.h"
#include "TWDeviceSet.h"
#include "TWSimulatorDataContainer.h"
#include "UserDefaults.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"
#include "QueuedCallThread.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>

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
            notifiedLists.push_back(organizer()->devices());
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

    std::shared_ptr<TWSimulatorOrganizer> organizer() const { return context->organizer(); }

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
    std::unique_ptr<TWAppContext> context = home.startContext();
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
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("new"), QStringLiteral("many"), QStringLiteral("few")}));
}

TEST_F(TWSimulatorOrganizerTest, BootedDevicesLeadTheirSetUnlessTheUserDefaultsSayNo)
{
    addDevice(QStringLiteral("A"), QStringLiteral("new"), kRuntime103);
    QVariantMap booted = SimulatorHome::deviceInfo(QStringLiteral("running"), QStringLiteral("UID-B"), kRuntime93);
    booted.insert(QStringLiteral("state"), 3);
    home.addDevice(QStringLiteral("B"), booted);

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("running"), QStringLiteral("new")}));
    UserDefaults::standardUserDefaults().setObject(false, kBootedDevicesFirst);
    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("new"), QStringLiteral("running")}));
}

TEST_F(TWSimulatorOrganizerTest, TwoRefreshesRunTwoScansAndTheSecondListStays)
{
    addDevice(QStringLiteral("A"), QStringLiteral("iPhone 6"), kRuntime93);
    // Both requests are queued before the first scan starts; the disk changes between the two scans.
    QSemaphore first, second;
    context->worker()->perform([&first] { first.acquire(); });
    organizer()->refreshAll();
    context->worker()->perform([&second] { second.acquire(); });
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
    auto transient = std::make_shared<TWSimulatorOrganizer>(context->worker(), home.locations());
    QSemaphore release;
    context->worker()->perform([&release] { release.acquire(); });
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
        context->worker()->perform([organizer = organizer()] { organizer->getSimXCRun(); });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() >= expected; }));
    }
};

TEST_F(TWSimulatorOrganizerTool, DefaultToolIsXcrun)
{
    EXPECT_EQ(TWSimulatorOrganizer(nullptr, home.locations()).xcrunPath(), QStringLiteral("/usr/bin/xcrun"));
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

TEST(TWAppGlobal, AnswersForTheLivingContextOnly)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    EXPECT_FALSE(TWAppGlobal::worker());
    EXPECT_FALSE(TWAppGlobal::organizer());
    {
        const std::unique_ptr<TWAppContext> outer = home.startContext();
        {
            const std::unique_ptr<TWAppContext> inner = home.startContext();
            EXPECT_EQ(TWAppGlobal::worker(), inner->worker());
            EXPECT_EQ(TWAppGlobal::organizer(), inner->organizer());
        }
        EXPECT_EQ(TWAppGlobal::worker(), outer->worker());
        EXPECT_EQ(TWAppGlobal::worker()->objectName(), QStringLiteral("Worker"));
        EXPECT_EQ(TWAppGlobal::organizer(), outer->organizer());
    }
    EXPECT_FALSE(TWAppGlobal::worker());
    EXPECT_FALSE(TWAppGlobal::organizer());
    // Without a worker a refresh request does nothing.
    std::make_shared<TWSimulatorOrganizer>(nullptr, home.locations())->refreshAll();
}

TEST(TWAppContext, StartsInTheStartUpOrder)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    TWAppContext context(home.locations());
    EXPECT_EQ(context.locations().devicesDirectory(), home.devicesPath());
    EXPECT_FALSE(context.worker());
    EXPECT_FALSE(context.organizer());
    context.setupWorkerThread();
    ASSERT_TRUE(context.worker());
    EXPECT_TRUE(context.worker()->isRunning());
    context.createOrganizer();
    ASSERT_TRUE(context.organizer());
    EXPECT_EQ(context.organizer()->worker(), context.worker());
    EXPECT_EQ(context.organizer()->deviceSets(), home.locations().deviceSets());
}


TEST_F(TWSimulatorOrganizerTest, ExtraSetsFollowTheMainSetEachInDeviceOrder)
{
    addDevice(QStringLiteral("M2"), QStringLiteral("m2"), kRuntime93);
    addDevice(QStringLiteral("M1"), QStringLiteral("m1"), kRuntime93);
    home.addDeviceInSet(home.previewsPath(), QStringLiteral("P2"),
                        SimulatorHome::deviceInfo(QStringLiteral("p2"), QStringLiteral("UID-P2"), kRuntime93));
    home.addDeviceInSet(home.previewsPath(), QStringLiteral("P1"),
                        SimulatorHome::deviceInfo(QStringLiteral("p1"), QStringLiteral("UID-P1"), kRuntime93));
    home.addDeviceInSet(home.testDevicesPath(), QStringLiteral("T1"),
                        SimulatorHome::deviceInfo(QStringLiteral("t1"), QStringLiteral("UID-T1"), kRuntime103));

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("p1"),
                                          QStringLiteral("p2"), QStringLiteral("t1")}));
    const QStringList setNames{TWDeviceSet::kDevices, TWDeviceSet::kDevices, TWDeviceSet::kPreviews,
                               TWDeviceSet::kPreviews, TWDeviceSet::kTests};
    const QStringList setPaths{home.devicesPath(), home.devicesPath(), home.previewsPath(), home.previewsPath(),
                               home.testDevicesPath()};
    for (std::size_t index = 0; index < organizer()->count(); ++index) {
        const std::shared_ptr<TWSimulatorDevice> device = organizer()->deviceAtIndex(index);
        EXPECT_EQ(device->deviceSetName(), setNames[qsizetype(index)]);
        EXPECT_EQ(device->deviceSetPath(), setPaths[qsizetype(index)]);
        EXPECT_EQ(device->path(), setPaths[qsizetype(index)] + u'/' + device->identifier());
        EXPECT_EQ(device->applicationBundlePath(),
                  setPaths[qsizetype(index)] + u'/' + device->identifier() + QStringLiteral("/data/Containers/Bundle/Application"));
    }
    QStringList published;
    for (const TWDeviceSet& deviceSet : organizer()->publishedDeviceSets())
        published.append(deviceSet.name() + u' ' + deviceSet.path());
    EXPECT_EQ(published, (QStringList{QStringLiteral("devices ") + home.devicesPath(),
                                      QStringLiteral("previews ") + home.previewsPath(),
                                      QStringLiteral("tests ") + home.testDevicesPath()}));
}

TEST_F(TWSimulatorOrganizerTest, ThePreferenceHidesTheExtraSets)
{
    addDevice(QStringLiteral("M"), QStringLiteral("main"), kRuntime93);
    home.addDeviceInSet(home.previewsPath(), QStringLiteral("P"),
                        SimulatorHome::deviceInfo(QStringLiteral("preview"), QStringLiteral("UID-P"), kRuntime93));
    home.addDeviceInSet(home.testDevicesPath(), QStringLiteral("T"),
                        SimulatorHome::deviceInfo(QStringLiteral("clone"), QStringLiteral("UID-T"), kRuntime93));
    struct Row {
        QVariant stored;
        QStringList names;
    };
    const QStringList all{QStringLiteral("main"), QStringLiteral("preview"), QStringLiteral("clone")};
    for (const Row& row : {Row{QVariant(), all}, Row{true, all}, Row{false, {QStringLiteral("main")}}}) {
        if (row.stored.isValid())
            UserDefaults::standardUserDefaults().setObject(row.stored, kShowAdditionalDeviceSets);
        else
            UserDefaults::standardUserDefaults().removeObjectForKey(kShowAdditionalDeviceSets);
        refresh();
        EXPECT_EQ(deviceNames(), row.names) << row.stored.toString().toStdString();
        EXPECT_EQ(organizer()->publishedDeviceSets().size(), row.names.size());
    }
}

TEST_F(TWSimulatorOrganizerTest, MissingExtraSetsAreNotListed)
{
    addDevice(QStringLiteral("M"), QStringLiteral("main"), kRuntime93);
    refresh();
    ASSERT_EQ(organizer()->publishedDeviceSets().size(), 1);
    EXPECT_EQ(organizer()->publishedDeviceSets()[0], TWDeviceSet(TWDeviceSet::kDevices, home.devicesPath()));
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Start")),
              QStringList{QStringLiteral("INFO Refresh Start ") + home.devicesPath()});
}

// Everything a scan found, as text, so that two scans compare in one step.
QStringList describe(const TWSimulatorOrganizer::Scan& scan)
{
    const auto container = [](const std::shared_ptr<TWSimulatorDataContainer>& data) {
        if (!data)
            return QStringLiteral("-");
        return QStringList{data->appIdentifier(), data->containerUID(), data->containerDirectory(),
                           data->appVersion().value_or(QStringLiteral("-")), QString::number(data->totalFileSize()),
                           QString::number(data->fileCount()),
                           data->lastModifiedDate() ? FormatArgument::dateDescription(*data->lastModifiedDate())
                                                    : QStringLiteral("-")}
            .join(u'|');
    };
    QStringList lines;
    for (const TWDeviceSet& deviceSet : scan.deviceSets)
        lines.append(QStringLiteral("set ") + deviceSet.name() + u' ' + deviceSet.path());
    lines.append(scan.directoriesToWatch);
    for (const auto& device : scan.devices) {
        lines.append(QStringList{device->deviceSetName(), device->identifier(), device->deviceUID(),
                                 device->deviceName().value_or(QStringLiteral("-")), device->deviceRunTime(),
                                 device->stateName().value_or(QStringLiteral("-")),
                                 QString::number(device->countOfApplications())}
                         .join(u'|'));
        for (const auto& application : device->applications().value_or(TWSimulatorDevice::ApplicationList())) {
            lines.append(QStringList{QStringLiteral("  app"), application->bundleUID(), application->appIdentifier(),
                                     application->version(), application->build(), application->bundlePath(),
                                     container(application->lastDataContainer())}
                             .join(u'|'));
            for (const auto& package : application->downloadContainers().value_or(TWSimulatorApplication::DataContainerList()))
                lines.append(QStringLiteral("    package ") + container(package));
        }
    }
    return lines;
}

TEST_F(TWSimulatorOrganizerTest, TheConcurrentScanGivesExactlyTheSerialResult)
{
    QTemporaryDir sample;
    ASSERT_TRUE(sample.isValid());
    const QString sampleHome = sample.path() + QStringLiteral("/home");
    QProcess generator;
    generator.start(QStringLiteral(TARNWICK_PYTHON),
                    {QStringLiteral(TARNWICK_SAMPLE_HOME_TOOL), sampleHome, QStringLiteral("--devices"), QStringLiteral("8"),
                     QStringLiteral("--apps"), QStringLiteral("6"), QStringLiteral("--packages"), QStringLiteral("12")});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    const auto sampled = std::make_shared<TWSimulatorOrganizer>(nullptr, TWLocations::forHome(sampleHome));
    const TWSimulatorOrganizer::Scan serial = sampled->scan(TWSimulatorOrganizer::ScanMode::Serial);
    const TWSimulatorOrganizer::Scan concurrent = sampled->scan(TWSimulatorOrganizer::ScanMode::Concurrent);
    ASSERT_EQ(serial.devices.size(), 12u);
    ASSERT_EQ(serial.deviceSets.size(), 3);
    EXPECT_EQ(describe(concurrent), describe(serial));
}

// The organizer following the disk, as the application runs it.
class TWSimulatorOrganizerLive : public TWSimulatorOrganizerTest {
protected:
    void SetUp() override
    {
        TWSimulatorOrganizerTest::SetUp();
        organizer()->setFollowsDisk(true);
    }

    // Waits, without asking for a refresh, until a published list satisfies the condition.
    bool publishedListSatisfies(const std::function<bool()>& condition)
    {
        return TestSupport::waitUntil(condition, std::chrono::seconds(30));
    }

    void addDeviceWithApplication(const QString& identifier)
    {
        addDevice(identifier, QStringLiteral("iPhone ") + identifier, kRuntime93);
        home.addApplication(identifier, QStringLiteral("BUNDLE-1"),
                            SimulatorHome::appInfo(QStringLiteral("com.example.one"), QStringLiteral("One")));
    }

    std::size_t applicationCount(const QString& deviceUID) const
    {
        const std::shared_ptr<TWSimulatorDevice> device = organizer()->deviceForUID(deviceUID);
        return device ? device->countOfApplications() : 0;
    }
};

TEST_F(TWSimulatorOrganizerLive, InstallEraseAndDroppedPackageShowWithoutARefreshRequest)
{
    addDeviceWithApplication(QStringLiteral("A"));
    refresh();
    ASSERT_EQ(applicationCount(QStringLiteral("UID-A")), 1u);

    home.addApplication(QStringLiteral("A"), QStringLiteral("BUNDLE-2"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.two"), QStringLiteral("Two")));
    EXPECT_TRUE(publishedListSatisfies([&] {
        return organizer()->applicationForIdentifier(QStringLiteral("com.example.two"), QStringLiteral("UID-A")) != nullptr;
    }));

    // A package is moved into Downloads whole, as a finished download is.
    const QString staged = home.home() + QStringLiteral("/staging/com.example.two 2016.xcappdata");
    SimulatorHome::writePropertyList(staged + QStringLiteral("/AppDataInfo.plist"),
                                     SimulatorHome::packageInfo(QStringLiteral("com.example.two")), SimulatorHome::Format::Xml);
    SimulatorHome::writeFiles(staged + QStringLiteral("/AppData/Documents"), {{QStringLiteral("notes.txt"), "n"}});
    ASSERT_TRUE(QDir().rename(staged, home.downloadsPath() + QStringLiteral("/com.example.two 2016.xcappdata")));
    EXPECT_TRUE(publishedListSatisfies([&] {
        const auto application = organizer()->applicationForIdentifier(QStringLiteral("com.example.two"), QStringLiteral("UID-A"));
        return application && application->downloadContainers() && application->downloadContainers()->size() == 1;
    }));

    // Erasing a device wipes its data folder.
    ASSERT_TRUE(QDir(home.devicesPath() + QStringLiteral("/A/data")).removeRecursively());
    EXPECT_TRUE(publishedListSatisfies([&] {
        return organizer()->deviceForUID(QStringLiteral("UID-A")) && applicationCount(QStringLiteral("UID-A")) == 0;
    }));
    EXPECT_EQ(home.logMessages().filter(QStringLiteral("WARN")).size(), 0);
}

TEST_F(TWSimulatorOrganizerLive, TheWatchListFollowsEachList)
{
    addDeviceWithApplication(QStringLiteral("A"));
    refresh();
    const QString deviceA = home.devicesPath() + QStringLiteral("/A");
    const QStringList watched = organizer()->watchedDirectories();
    for (const QString& directory : {home.devicesPath(), home.downloadsPath(), deviceA,
                                     deviceA + QStringLiteral("/data/Containers/Bundle/Application")})
        EXPECT_TRUE(watched.contains(directory)) << directory.toStdString();

    addDevice(QStringLiteral("B"), QStringLiteral("iPhone B"), kRuntime93);
    EXPECT_TRUE(publishedListSatisfies(
        [&] { return organizer()->watchedDirectories().contains(home.devicesPath() + QStringLiteral("/B")); }));
    ASSERT_TRUE(QDir(deviceA).removeRecursively());
    EXPECT_TRUE(publishedListSatisfies([&] {
        return !organizer()->deviceForUID(QStringLiteral("UID-A")) && !organizer()->watchedDirectories().contains(deviceA);
    }));
}

TEST_F(TWSimulatorOrganizerLive, WithoutRoomForWatchesOneWarningAndRefreshOnRequestStillWorks)
{
    organizer()->setWatchLimit(2);
    addDeviceWithApplication(QStringLiteral("A"));
    addDeviceWithApplication(QStringLiteral("B"));
    refresh();
    EXPECT_EQ(organizer()->watchedDirectories().size(), 2);
    addDevice(QStringLiteral("C"), QStringLiteral("iPhone C"), kRuntime93);
    refresh();
    EXPECT_TRUE(organizer()->deviceForUID(QStringLiteral("UID-C")));
    // Only informational lines carry the " - " separator that logMessages cuts at, so look for the text itself.
    const QStringList warnings = home.logMessages().filter(QStringLiteral("WARN Cannot watch 4 of 6 directories"));
    EXPECT_EQ(warnings.size(), 1) << home.logMessages().join(u'\n').toStdString();
}

}
