/*
 * Checks how the organizer turns the folders of a simulator home into a published list of devices
 * and keeps that list current. A refresh queues a scan on the context's worker; the finished list
 * is announced through NotificationCenter, and the base fixture's observer stores it in
 * notifiedLists. Tests wait for that vector or for a condition on the organizer. The derived
 * fixtures add a substitute xcrun, let the organizer follow the disk, or fill the home with
 * devices, applications and packages. The last test uses path text alone and maps single changes
 * to refresh units.
 */
#include "TWSimulatorOrganizer.h"

#include "FormatArgument.h"
#include "NotificationCenter.h"
#include "SimulatorHome.h"
#include "TWAppGlobal.h"
#include "TWDeviceSet.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorDataContainer.h"
#include "UserDefaults.h"
#include "TWNotifications.h"
#include "TWRefreshUnit.h"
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
#include <QTimeZone>

#include <random>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// As text, iOS-10-3 sorts before iOS-9-3 because 1 is less than 9, so this pair shows whether a
// sort treats versions as numbers.
const QString kRuntime93 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3");
const QString kRuntime103 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-10-3");

class TWSimulatorOrganizerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The observer is registered before a test asks for its first scan, so that no list is
        // missed. It stores the shared pointer to the list current at that moment, which keeps
        // older lists alive for comparison after the organizer has replaced them.
        NotificationCenter::defaultCenter()->addObserver(&observer, kNotifyOrganizerListChanged, [this](const QVariant&) {
            notifiedLists.push_back(organizer()->devices());
        });
    }

    // The UID is made from the folder's identifier and not from the name: folder A gets "UID-A",
    // and lookups through deviceForUID need that prefixed form.
    void addDevice(const QString& identifier, const QString& name, const QString& runtime)
    {
        home.addDevice(identifier, SimulatorHome::deviceInfo(name, QStringLiteral("UID-") + identifier, runtime));
    }

    // Refreshes and waits for the notifications of that many scans.
    void refresh(int times = 1)
    {
        // The target is fixed before anything is queued: with one list already stored, refresh(2)
        // waits for three. The wait asks for at least that many, because an organizer that follows
        // the disk may publish a list of its own in between. A failed assertion leaves this helper
        // only; the calling test goes on.
        const std::size_t expected = notifiedLists.size() + std::size_t(times);
        for (int index = 0; index < times; ++index)
            organizer()->refreshAll();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() >= expected; }));
    }

    std::shared_ptr<TWSimulatorOrganizer> organizer() const { return context->organizer(); }

    QStringList deviceNames() const
    {
        // A device without a name appears as "-", so the number and the positions of the devices
        // stay visible in a comparison.
        QStringList names;
        for (std::size_t index = 0; index < organizer()->count(); ++index)
            names.append(organizer()->deviceNameAtIndex(index).value_or(QStringLiteral("-")));
        return names;
    }

    QStringList messagesStartingWith(const QString& prefix) const
    {
        // The prefix is escaped because it can hold characters with a meaning in a pattern, such
        // as the dots of a path. The caret ties the match to the start of a message; without it
        // the text would also be found in the middle of one.
        return home.logMessages().filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix)));
    }

    // The order of these members matters. They are constructed from top to bottom, and context is
    // made from home. Destruction runs the other way: the lists and the observer go first, then
    // the context, and the home last.
    SimulatorHome home;
    std::unique_ptr<TWAppContext> context = home.startContext();
    QObject observer;
    std::vector<std::shared_ptr<const TWSimulatorOrganizer::DeviceList>> notifiedLists;
};

TEST_F(TWSimulatorOrganizerTest, NoListBeforeTheFirstScan)
{
    // Before the first scan devices() is null, which differs from the empty list that a scan
    // without finds publishes. The other lookups have to cope with that null and answer as if
    // there were no devices.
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
    // C has no description and device_set.plist is a plain file, so neither becomes a device. Both
    // are still entries of the folder: A, B, C and the file make the 4 in the log, against 2
    // listed devices.
    TestSupport::makeDirectory(home.devicesPath() + QStringLiteral("/C"));
    TestSupport::writeFile(home.devicesPath() + QStringLiteral("/device_set.plist"), "x");

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("iPad Air"), QStringLiteral("iPhone 6")}));
    // The whole log is compared, so an additional line about a skipped entry would fail the test
    // as well.
    EXPECT_EQ(home.logMessages(), (QStringList{QStringLiteral("INFO Refresh Start ") + home.devicesPath(),
                                               QStringLiteral("INFO Refresh Done Found 4")}));
}

TEST_F(TWSimulatorOrganizerTest, DevicesAreSortedByRuntimeThenApplications)
{
    addDevice(QStringLiteral("A"), QStringLiteral("new"), kRuntime103);
    addDevice(QStringLiteral("B"), QStringLiteral("few"), kRuntime93);
    addDevice(QStringLiteral("C"), QStringLiteral("many"), kRuntime93);
    // This one application puts "many" before "few" at the same runtime, where the names alone
    // would give the opposite order. "new" has no application and leads through its runtime.
    home.addApplication(QStringLiteral("C"), QStringLiteral("APP"), SimulatorHome::appInfo(QStringLiteral("com.x"), QStringLiteral("X")));

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("new"), QStringLiteral("many"), QStringLiteral("few")}));
}

TEST_F(TWSimulatorOrganizerTest, BootedDevicesLeadTheirSetUnlessTheUserDefaultsSayNo)
{
    addDevice(QStringLiteral("A"), QStringLiteral("new"), kRuntime103);
    // The running device has the older runtime, so it can lead only through state 3, which is
    // Booted. Once the preference is false, the next scan returns to the order by runtime.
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
    // The worker's queue ends up holding, in this order: wait for first, scan, wait for second,
    // scan. Each semaphore stops the worker just before one scan, and the test decides when that
    // scan may start. The lambdas hold references, so the semaphores must stay alive until the
    // worker is past them.
    context->worker()->perform([&first] { first.acquire(); });
    organizer()->refreshAll();
    context->worker()->perform([&second] { second.acquire(); });
    organizer()->refreshAll();

    first.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() == 1; }));
    EXPECT_EQ(notifiedLists[0]->size(), 1u);
    // The worker is held at the second semaphore, so B is written completely before the second
    // scan looks at the folder. That is why the first list has one device and the second has two.
    addDevice(QStringLiteral("B"), QStringLiteral("iPad Air"), kRuntime93);
    second.release();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() == 2; }));

    EXPECT_EQ(notifiedLists[1]->size(), 2u);
    // The organizer has to hold the very object that was announced last, not an equal copy and not
    // the first list.
    EXPECT_EQ(organizer()->devices(), notifiedLists[1]);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Start")).size(), 2);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 1")).size(), 1);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 2")).size(), 1);
}

TEST_F(TWSimulatorOrganizerTest, AListTakenStaysValidAfterItWasReplaced)
{
    addDevice(QStringLiteral("A"), QStringLiteral("iPhone 6"), kRuntime93);
    refresh();
    // A device and the whole list are both held across the next refresh, as a caller might do.
    // After the folder is gone and a new list is published, they must still answer with the old
    // contents.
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
    // Valid positions run from 0 to count() - 1, so with one device index 1 is the first that must
    // give an empty result.
    EXPECT_FALSE(organizer()->deviceAtIndex(organizer()->count()));
    EXPECT_FALSE(organizer()->deviceNameAtIndex(1));
    // The lookup goes by the UID in the description, "UID-A", and not by the name of the folder,
    // so "A" finds nothing.
    EXPECT_EQ(organizer()->deviceForUID(QStringLiteral("UID-A")), organizer()->deviceAtIndex(0));
    EXPECT_FALSE(organizer()->deviceForUID(QStringLiteral("A")));
    EXPECT_FALSE(organizer()->deviceForUID(std::nullopt));

    const std::shared_ptr<TWSimulatorApplication> application =
        organizer()->applicationForIdentifier(QStringLiteral("com.x"), QStringLiteral("UID-A"));
    ASSERT_TRUE(application);
    EXPECT_EQ(application->applicationName(), QStringLiteral("X"));
    // Both parts have to match: the right application on an unknown device is a miss, and so is an
    // unknown application on the right device.
    EXPECT_FALSE(organizer()->applicationForIdentifier(QStringLiteral("com.x"), QStringLiteral("UID-B")));
    EXPECT_FALSE(organizer()->applicationForIdentifier(QStringLiteral("com.y"), QStringLiteral("UID-A")));
    EXPECT_FALSE(organizer()->applicationForIdentifier(std::nullopt, QStringLiteral("UID-A")));
}

TEST_F(TWSimulatorOrganizerTest, MissingBaseDirectoryGivesAnEmptyListAndANotification)
{
    // The scan has to finish even without its folder, because refresh() waits for the
    // notification. The result is a real list of size 0 and not the null from before the first
    // scan.
    ASSERT_TRUE(QDir(home.devicesPath()).removeRecursively());
    refresh();
    ASSERT_TRUE(organizer()->devices());
    EXPECT_EQ(organizer()->count(), 0u);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 0")).size(), 1);
}

TEST_F(TWSimulatorOrganizerTest, OddEntriesInTheBaseDirectoryAreSkipped)
{
    // A name of 255 bytes is the usual upper limit for one path component, so this tries the
    // longest folder name a device can have there.
    addDevice(QString(255, u'L'), QStringLiteral("long"), kRuntime93);
    const QByteArray base = QFile::encodeName(home.devicesPath());
    // The two links point at each other, so resolving either one ends in an error from the system.
    // That has to count as an entry without a device and must not stop the scan.
    ASSERT_EQ(::symlink("loop-b", (base + "/loop-a").constData()), 0);
    ASSERT_EQ(::symlink("loop-a", (base + "/loop-b").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (base + "/dangling").constData()), 0);
    // A device folder whose name is not UTF-8 is a device like any other.
    ASSERT_EQ(::mkdir((base + "/dev\xff").constData(), 0755), 0);
    const QByteArray description = *PropertyListWriter::data(
        SimulatorHome::deviceInfo(QStringLiteral("odd"), QStringLiteral("UID-odd"), kRuntime93), SimulatorHome::Format::Binary);
    // The file is written with calls that take raw bytes, because 0xff is not valid UTF-8 and
    // would not survive the conversion to QString and back. The test removes the file and its
    // folder with such calls too.
    const int descriptor = ::open((base + "/dev\xff/device.plist").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::write(descriptor, description.constData(), size_t(description.size())), description.size());
    ::close(descriptor);
    // The alias leads to the folder with the long name, so one description is read through two
    // entries and "long" is listed twice. The log counts 6 entries: the long folder, the two loop
    // links, the dangling link, the odd folder and the alias.
    ASSERT_EQ(::symlink((base + "/" + QFile::encodeName(QString(255, u'L'))).constData(), (base + "/alias").constData()), 0);

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("long"), QStringLiteral("long"), QStringLiteral("odd")}));
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Done Found 6")).size(), 1);
    ::unlink((base + "/dev\xff/device.plist").constData());
    ::rmdir((base + "/dev\xff").constData());
}

TEST_F(TWSimulatorOrganizerTest, DeletedOrganizerDropsItsQueuedScan)
{
    // This organizer shares the worker and the locations with the fixture's own, so a scan by it
    // would add a start line to the same log.
    auto transient = std::make_shared<TWSimulatorOrganizer>(context->worker(), home.locations());
    QSemaphore release;
    // Holding the worker makes sure that the organizer is destroyed while its scan is still
    // queued; otherwise the scan could already have run.
    context->worker()->perform([&release] { release.acquire(); });
    transient->refreshAll();
    transient.reset();
    release.release();
    // The worker takes its calls in order, so when this refresh has been announced the turn of the
    // destroyed organizer is over. One list and one start line then prove that its scan did
    // nothing.
    refresh();
    EXPECT_EQ(notifiedLists.size(), 1u);
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Start")).size(), 1);
}

class TWSimulatorOrganizerTool : public TWSimulatorOrganizerTest {
protected:
    // A stand-in for the simulator's tool that prints the given text, whatever it is asked.
    void useTool(const QByteArray& output)
    {
        // The output goes into a file of its own that the script merely prints, so bytes such as
        // 0xff need no quoting in the shell. The script answers the arguments simctl list devices
        // and exits with 1 for others. The path stands between single quotes and therefore must
        // not contain one.
        const QString listing = home.home() + QStringLiteral("/listing");
        TestSupport::writeFile(listing, output);
        const QString tool = home.home() + QStringLiteral("/xcrun");
        TestSupport::writeFile(tool, "#!/bin/sh\n[ \"$*\" = \"simctl list devices\" ] || exit 1\ncat '" + QFile::encodeName(listing) + "'\n");
        // Without the execute bit the organizer could not start the script.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        organizer()->setXCRunPath(tool);
    }

    void listWithTool()
    {
        const std::size_t expected = notifiedLists.size() + 1;
        // The call runs on the worker, as a scan does. The lambda owns a shared pointer, so the
        // organizer stays alive until the call is done, and the wait below ends with the list that
        // it publishes.
        context->worker()->perform([organizer = organizer()] { organizer->getSimXCRun(); });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return notifiedLists.size() >= expected; }));
    }
};

TEST_F(TWSimulatorOrganizerTool, DefaultToolIsXcrun)
{
    // No worker is needed, because only the default path is read and nothing is started.
    EXPECT_EQ(TWSimulatorOrganizer(nullptr, home.locations()).xcrunPath(), QStringLiteral("/usr/bin/xcrun"));
}

TEST_F(TWSimulatorOrganizerTool, ListingGivesTheNamedDevicesInItsOrder)
{
    const QString first = QStringLiteral("0F3D2E5C-8B7A-4C1D-9E2F-1A2B3C4D5E6F");
    const QString second = QStringLiteral("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");
    addDevice(first, QStringLiteral("iPhone 4s"), kRuntime93);
    addDevice(second, QStringLiteral("iPhone 6s Plus"), kRuntime103);
    // Only the two identifiers that have a folder on disk can become devices. The iPhone 5 and the
    // iPad Pro have none and are passed over; the name of the iPad also brings brackets of its own
    // in front of the identifier. The first device stands under two headings, as both places
    // marked %1 receive the same identifier.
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
    // The order is that of the tool: a scan of the folder would put the 10.3 device first. A
    // device listed twice also appears twice, so duplicates are not removed.
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("iPhone 4s"), QStringLiteral("iPhone 6s Plus"), QStringLiteral("iPhone 4s")}));
}

TEST_F(TWSimulatorOrganizerTool, HeadingsAreNeverMatched)
{
    // A device with this identifier does exist, so it is the leading dashes alone that keep both
    // lines from matching.
    addDevice(QStringLiteral("ABC-123"), QStringLiteral("hidden"), kRuntime93);
    useTool("-- Heading (ABC-123) --\n--  x (ABC-123)\n");
    listWithTool();
    EXPECT_EQ(organizer()->count(), 0u);
}

TEST_F(TWSimulatorOrganizerTool, BadOutputGivesAnEmptyList)
{
    addDevice(QStringLiteral("ABC-123"), QStringLiteral("device"), kRuntime93);
    // The first output has a good device line followed by bytes that are not UTF-8, and the output
    // is refused as a whole, good line included. The second output is empty. In both cases an
    // empty list must still be published, because listWithTool waits for one.
    for (const QByteArray& output : {QByteArray("    device (ABC-123) (Shutdown)\n\xff\xfe\n"), QByteArray()}) {
        useTool(output);
        listWithTool();
        EXPECT_EQ(organizer()->count(), 0u) << output.toHex().toStdString();
    }
    // A tool that cannot be started has to end in a published empty list as well, not in a call
    // that leaves the old list standing without notice.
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
        // Two contexts are alive at once in the inner block. The newer one answers there, and when
        // it ends the outer one has to answer again. Only after both are gone do the functions
        // return null.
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
    // This context is made directly, so that the steps can be watched one by one. The thread comes
    // before the organizer because the organizer takes over the context's worker, as the
    // comparison near the end shows.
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
    // M2 is added before M1, and P2 before P1, so a list that merely kept the order of creation
    // would fail.
    addDevice(QStringLiteral("M2"), QStringLiteral("m2"), kRuntime93);
    addDevice(QStringLiteral("M1"), QStringLiteral("m1"), kRuntime93);
    home.addDeviceInSet(home.previewsPath(), QStringLiteral("P2"),
                        SimulatorHome::deviceInfo(QStringLiteral("p2"), QStringLiteral("UID-P2"), kRuntime93));
    home.addDeviceInSet(home.previewsPath(), QStringLiteral("P1"),
                        SimulatorHome::deviceInfo(QStringLiteral("p1"), QStringLiteral("UID-P1"), kRuntime93));
    // T1 has the newest runtime here and still comes last: the order of the sets outranks the
    // order by runtime, which applies only within a set.
    home.addDeviceInSet(home.testDevicesPath(), QStringLiteral("T1"),
                        SimulatorHome::deviceInfo(QStringLiteral("t1"), QStringLiteral("UID-T1"), kRuntime103));

    refresh();
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("p1"),
                                          QStringLiteral("p2"), QStringLiteral("t1")}));
    // One entry for each expected device, in list order: two from the main set, two previews and
    // one test device.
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
    // The first row has no stored value, so the preference is removed; the extra sets are then
    // shown, just as with true.
    for (const Row& row : {Row{QVariant(), all}, Row{true, all}, Row{false, {QStringLiteral("main")}}}) {
        if (row.stored.isValid())
            UserDefaults::standardUserDefaults().setObject(row.stored, kShowAdditionalDeviceSets);
        else
            UserDefaults::standardUserDefaults().removeObjectForKey(kShowAdditionalDeviceSets);
        refresh();
        EXPECT_EQ(deviceNames(), row.names) << row.stored.toString().toStdString();
        // Each set holds one device, so the number of names is also the number of sets: 3 when the
        // extra sets are shown and 1 when they are hidden.
        EXPECT_EQ(organizer()->publishedDeviceSets().size(), row.names.size());
    }
}

TEST_F(TWSimulatorOrganizerTest, MissingExtraSetsAreNotListed)
{
    addDevice(QStringLiteral("M"), QStringLiteral("main"), kRuntime93);
    refresh();
    ASSERT_EQ(organizer()->publishedDeviceSets().size(), 1);
    EXPECT_EQ(organizer()->publishedDeviceSets()[0], TWDeviceSet(TWDeviceSet::kDevices, home.devicesPath()));
    // A set that is not there is not announced as scanned either: the log has a single start line,
    // for the main set.
    EXPECT_EQ(messagesStartingWith(QStringLiteral("INFO Refresh Start")),
              QStringList{QStringLiteral("INFO Refresh Start ") + home.devicesPath()});
}

// Everything a scan found, as text, so that two scans compare in one step.
QStringList describe(const TWSimulatorOrganizer::Scan& scan)
{
    // Turns a container into one line of fields. A null container gives "-", and so does a missing
    // version or date, which avoids reading an empty optional and keeps each field in its place.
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
    // The folders to watch belong to the result, so two scans with the same devices but different
    // folders to watch count as different.
    lines.append(scan.directoriesToWatch);
    for (const auto& device : scan.devices) {
        lines.append(QStringList{device->deviceSetName(), device->identifier(), device->deviceUID(),
                                 device->deviceName().value_or(QStringLiteral("-")), device->deviceRunTime(),
                                 device->stateName().value_or(QStringLiteral("-")),
                                 QString::number(device->countOfApplications())}
                         .join(u'|'));
        // An unset list is treated like an empty one. The lines follow the order of the list and
        // are not sorted, so a difference in order shows up in the comparison too.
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
    // A separate program makes the sample and is asked for 8 devices, 6 applications and 12
    // packages, so that the concurrent mode has many items to share out. The wait allows it 120000
    // ms, which is two minutes.
    generator.start(QStringLiteral(TARNWICK_PYTHON),
                    {QStringLiteral(TARNWICK_SAMPLE_HOME_TOOL), sampleHome, QStringLiteral("--devices"), QStringLiteral("8"),
                     QStringLiteral("--apps"), QStringLiteral("6"), QStringLiteral("--packages"), QStringLiteral("12")});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();

    // scan() is called directly and returns its result to the caller, so this organizer needs no
    // worker.
    const auto sampled = std::make_shared<TWSimulatorOrganizer>(nullptr, TWLocations::forHome(sampleHome));
    const TWSimulatorOrganizer::Scan serial = sampled->scan(TWSimulatorOrganizer::ScanMode::Serial);
    const TWSimulatorOrganizer::Scan concurrent = sampled->scan(TWSimulatorOrganizer::ScanMode::Concurrent);
    // The counts are asserted first because two scans that both found nothing would be equal as
    // well.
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
        // The base class is set up first, so the observer is already in place when the organizer
        // starts to follow the disk.
        organizer()->setFollowsDisk(true);
    }

    // Waits, without asking for a refresh, until a published list satisfies the condition.
    bool publishedListSatisfies(const std::function<bool()>& condition)
    {
        // The time is generous because a change first has to be reported, then scanned and then
        // published. The wait ends as soon as the condition holds, so the 30 seconds are spent in
        // full only on a failure.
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
        // A device that is not listed and a device without applications both give 0, so a test
        // that expects 0 has to check for the device as well.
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
    // Within one file system a rename is a single step, so the package appears in Downloads with
    // its description and files already inside.
    ASSERT_TRUE(QDir().rename(staged, home.downloadsPath() + QStringLiteral("/com.example.two 2016.xcappdata")));
    EXPECT_TRUE(publishedListSatisfies([&] {
        const auto application = organizer()->applicationForIdentifier(QStringLiteral("com.example.two"), QStringLiteral("UID-A"));
        return application && application->downloadContainers() && application->downloadContainers()->size() == 1;
    }));

    // Erasing a device wipes its data folder.
    ASSERT_TRUE(QDir(home.devicesPath() + QStringLiteral("/A/data")).removeRecursively());
    // device.plist lies beside the data folder and survives. The device therefore has to stay in
    // the list and lose only its applications, and applicationCount alone could not tell that from
    // a missing device.
    EXPECT_TRUE(publishedListSatisfies([&] {
        return organizer()->deviceForUID(QStringLiteral("UID-A")) && applicationCount(QStringLiteral("UID-A")) == 0;
    }));
    // Folders that disappear while they are watched are part of normal use and must not lead to a
    // warning.
    EXPECT_EQ(home.logMessages().filter(QStringLiteral("WARN")).size(), 0);
}

// A package copied into Downloads piece by piece is first a folder with nothing to read; what is written
// into it later must still be seen, though the folder was not a package when it was listed.
TEST_F(TWSimulatorOrganizerLive, APackageWrittenInPlaceShowsOnceItIsWhole)
{
    addDeviceWithApplication(QStringLiteral("A"));
    refresh();
    const QString package = home.downloadsPath() + QStringLiteral("/com.example.one 2016.xcappdata");
    TestSupport::makeDirectory(package);
    // This wait ensures that the empty folder has been seen and is watched before the description
    // is written. Without it both steps could fall into one scan, and the test would pass without
    // having shown anything.
    ASSERT_TRUE(publishedListSatisfies([&] { return organizer()->watchedDirectories().contains(package); }));

    SimulatorHome::writePropertyList(package + QStringLiteral("/AppDataInfo.plist"),
                                     SimulatorHome::packageInfo(QStringLiteral("com.example.one")), SimulatorHome::Format::Xml);
    EXPECT_TRUE(publishedListSatisfies([&] {
        const auto application = organizer()->applicationForIdentifier(QStringLiteral("com.example.one"), QStringLiteral("UID-A"));
        return application && application->downloadContainers() && application->downloadContainers()->size() == 1;
    }));
}

TEST_F(TWSimulatorOrganizerLive, TheWatchListFollowsEachList)
{
    addDeviceWithApplication(QStringLiteral("A"));
    refresh();
    const QString deviceA = home.devicesPath() + QStringLiteral("/A");
    const QStringList watched = organizer()->watchedDirectories();
    // The loop names only some of the folders that have to be watched, from the set down to the
    // bundles of a device; the list may hold others.
    for (const QString& directory : {home.devicesPath(), home.downloadsPath(), deviceA,
                                     deviceA + QStringLiteral("/data/Containers/Bundle/Application")})
        EXPECT_TRUE(watched.contains(directory)) << directory.toStdString();

    addDevice(QStringLiteral("B"), QStringLiteral("iPhone B"), kRuntime93);
    EXPECT_TRUE(publishedListSatisfies(
        [&] { return organizer()->watchedDirectories().contains(home.devicesPath() + QStringLiteral("/B")); }));
    ASSERT_TRUE(QDir(deviceA).removeRecursively());
    // Both are checked because a device that has left the list must not leave its folder behind
    // among the watches.
    EXPECT_TRUE(publishedListSatisfies([&] {
        return !organizer()->deviceForUID(QStringLiteral("UID-A")) && !organizer()->watchedDirectories().contains(deviceA);
    }));
}

TEST_F(TWSimulatorOrganizerLive, WithoutRoomForWatchesOneWarningAndRefreshOnRequestStillWorks)
{
    // The limit is set before the first scan, so that it applies as soon as the organizer asks for
    // watches. Of 16 wanted folders 2 get one, which leaves the 14 named in the warning.
    organizer()->setWatchLimit(2);
    addDeviceWithApplication(QStringLiteral("A"));
    addDeviceWithApplication(QStringLiteral("B"));
    refresh();
    EXPECT_EQ(organizer()->watchedDirectories().size(), 2);
    // With so few watches the organizer cannot be relied on to notice C by itself, so the list has
    // to gain it through the requested refresh.
    addDevice(QStringLiteral("C"), QStringLiteral("iPhone C"), kRuntime93);
    refresh();
    EXPECT_TRUE(organizer()->deviceForUID(QStringLiteral("UID-C")));
    // Only informational lines carry the " - " separator that logMessages cuts at, so look for the text itself.
    const QStringList warnings = home.logMessages().filter(QStringLiteral("WARN Cannot watch 14 of 16 directories"));
    EXPECT_EQ(warnings.size(), 1) << home.logMessages().join(u'\n').toStdString();
}

// What a user sees of a list, but for the watched directories.
QStringList describeDevices(const TWSimulatorOrganizer::DeviceList& devices, const QList<TWDeviceSet>& deviceSets)
{
    // directoriesToWatch is left empty in this temporary scan, so describe has no folders to
    // print. The application groups, which describe does not cover, are added below.
    TWSimulatorOrganizer::Scan scan;
    scan.devices = devices;
    scan.deviceSets = deviceSets;
    QStringList lines = describe(scan);
    for (const auto& device : devices) {
        lines.append(device->deviceName().value_or(QStringLiteral("-")) + u'|' + device->stateName().value_or(QStringLiteral("-")));
        for (const auto& application : device->applications().value_or(TWSimulatorDevice::ApplicationList())) {
            QStringList groups;
            for (const auto& group : application->appGroups())
                groups.append(group->directory());
            lines.append(QStringLiteral("  groups ") + groups.join(u','));
        }
    }
    return lines;
}

// A live organizer on a home with two devices, each with two applications, their data and a group.
class TWSimulatorOrganizerChanges : public TWSimulatorOrganizerLive {
protected:
    void SetUp() override
    {
        TWSimulatorOrganizerLive::SetUp();
        for (const QString& device : {QStringLiteral("A"), QStringLiteral("B")}) {
            addDevice(device, QStringLiteral("iPhone ") + device, kRuntime93);
            for (const QString& app : {QStringLiteral("one"), QStringLiteral("two")}) {
                // The same identifier goes into the bundle, the entitlement, the marker file and
                // the group, so that the parts of one application belong together on disk.
                const QString identifier = QStringLiteral("com.example.") + app;
                const QString bundle = home.addApplication(device, QStringLiteral("BUNDLE-") + app,
                                                           SimulatorHome::appInfo(identifier, app));
                SimulatorHome::writePropertyList(bundle + QStringLiteral("/archived-expanded-entitlements.xcent"),
                                                 SimulatorHome::entitlements({QStringLiteral("group.") + identifier}),
                                                 SimulatorHome::Format::Xml);
                // Documents starts with two files: an empty marker and notes.txt with one byte.
                // The counts and sizes expected in the tests build on these.
                home.addDataContainer(device, QStringLiteral("DATA-") + app,
                                      {{QStringLiteral(".simneedle.") + identifier, ""}, {QStringLiteral("notes.txt"), "n"}});
                home.addAppGroup(device, QStringLiteral("GROUP-") + app, QStringLiteral("group.") + identifier);
            }
        }
        // A package carries an application's identifier and not a device, so this one has to show
        // under application one on A and on B alike.
        home.addPackage(QStringLiteral("com.example.one 2016.xcappdata"),
                        SimulatorHome::packageInfo(QStringLiteral("com.example.one")), {{QStringLiteral("a.txt"), "a"}});
        refresh();
        ASSERT_EQ(organizer()->count(), 2u);
        // The watches are set on the main thread once the worker named every folder.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            // Without this wait a change made right at the start of a test could come before the
            // watch that should report it.
            return organizer()->watchedDirectories().contains(documents(QStringLiteral("A"), QStringLiteral("one")));
        }));
    }

    QString documents(const QString& device, const QString& app) const
    {
        return home.dataContainerPath(device, QStringLiteral("DATA-") + app) + QStringLiteral("/Documents");
    }

    std::shared_ptr<TWSimulatorApplication> application(const QString& device, const QString& app) const
    {
        // The result is null while the device or the application is not listed.
        return organizer()->applicationForIdentifier(QStringLiteral("com.example.") + app, QStringLiteral("UID-") + device);
    }

    // The published list shows what a fresh scan of the disk finds.
    bool listIsFresh() const
    {
        const auto list = organizer()->devices();
        // The reference comes from a second organizer that scans the same home serially on the
        // calling thread, so it depends neither on the live organizer's state nor on concurrency.
        // While no list has been published, the answer is false.
        const auto fresh = std::make_shared<TWSimulatorOrganizer>(nullptr, home.locations())
                               ->scan(TWSimulatorOrganizer::ScanMode::Serial);
        return list && describeDevices(*list, organizer()->publishedDeviceSets()) == describeDevices(fresh.devices, fresh.deviceSets);
    }

    // Writes the file when its folder is a folder; a storm may have replaced or removed it.
    static void writeIfPossible(const QString& path, const QByteArray& bytes)
    {
        // A file that cannot be opened is simply left out here, whereas rewriteInPlace below fails
        // the test in that case.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    static void rewriteInPlace(const QString& path, const QByteArray& bytes)
    {
        // Truncating and writing keeps the same file, so its folder neither gains nor loses an
        // entry. The change has to be noticed from the file itself.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate)) << path.toStdString();
        file.write(bytes);
    }
};

TEST_F(TWSimulatorOrganizerChanges, EveryChangeAUserSeesReachesTheList)
{
    // One step of the test: act changes the disk, and shows tells whether the published list has
    // caught up. The text in change appears only in a failure message.
    struct Case {
        const char* change;
        std::function<void()> act;
        std::function<bool()> shows;
    };
    const QString deviceA = home.devicesPath() + QStringLiteral("/A");
    const QDateTime longAgo(QDate(2016, 1, 1), QTime(12, 0), QTimeZone::utc());
    // The steps run in this order on one home, so a later one can build on an earlier one. The
    // expected numbers follow from the files: 2 files in Documents and 50 more give 52, and
    // "longer notes" has 12 bytes beside an empty marker, which gives a total of 12.
    const std::vector<Case> cases = {
        {"fifty files added to Documents",
         [&] {
             for (int index = 0; index < 50; ++index)
                 TestSupport::writeFile(documents(QStringLiteral("A"), QStringLiteral("one")) + QStringLiteral("/f%1").arg(index), "x");
         },
         [&] { return application(QStringLiteral("A"), QStringLiteral("one"))->dataContainer()->fileCount() == 52; }},
        {"a Documents file rewritten in place",
         [&] { rewriteInPlace(documents(QStringLiteral("A"), QStringLiteral("two")) + QStringLiteral("/notes.txt"), "longer notes"); },
         [&] { return application(QStringLiteral("A"), QStringLiteral("two"))->dataContainer()->totalFileSize() == 12; }},
        {"device.plist rewritten in place",
         [&] {
             // The UID stays "UID-A", so the device can be looked up as before while its name
             // changes.
             const QByteArray bytes = *PropertyListWriter::data(
                 SimulatorHome::deviceInfo(QStringLiteral("Renamed"), QStringLiteral("UID-A"), kRuntime93),
                 PropertyListWriter::Format::Binary);
             rewriteInPlace(deviceA + QStringLiteral("/device.plist"), bytes);
         },
         [&] {
             const auto device = organizer()->deviceForUID(QStringLiteral("UID-A"));
             return device && device->deviceName() == QStringLiteral("Renamed");
         }},
        {"Info.plist replaced inside the bundle",
         [&] {
             const QString info = home.bundleContainerPath(QStringLiteral("B"), QStringLiteral("BUNDLE-one")) + QStringLiteral("/App.app/Info.plist");
             // The new description is written beside the old one and then renamed over it, so a
             // scan does not meet a half-written file. The system's rename is called because
             // QFile::rename does not replace an existing file.
             SimulatorHome::writePropertyList(info + QStringLiteral(".new"),
                                              SimulatorHome::appInfo(QStringLiteral("com.example.one"), QStringLiteral("one"), QStringLiteral("2.0")),
                                              SimulatorHome::Format::Binary);
             ASSERT_TRUE(::rename(QFile::encodeName(info + QStringLiteral(".new")).constData(), QFile::encodeName(info).constData()) == 0);
         },
         [&] { return application(QStringLiteral("B"), QStringLiteral("one"))->version() == QStringLiteral("2.0"); }},
        {"an app-group container removed",
         [&] { ASSERT_TRUE(QDir(home.appGroupPath(QStringLiteral("B"), QStringLiteral("GROUP-two"))).removeRecursively()); },
         [&] { return application(QStringLiteral("B"), QStringLiteral("two"))->appGroups().empty(); }},
        {"a folder made inside Documents, everything in Documents dated long ago",
         [&] {
             const QString folder = documents(QStringLiteral("B"), QStringLiteral("two"));
             ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Inbox")));
             // The dates are set after the folder is made, so the three entries all carry the date
             // of 2016. The container reports the newest date among them, which therefore has to
             // be exactly this one.
             for (const QString& entry : {QStringLiteral(".simneedle.com.example.two"), QStringLiteral("notes.txt"), QStringLiteral("Inbox")})
                 SimulatorHome::setModificationDate(folder + u'/' + entry, longAgo);
         },
         [&] {
             const auto container = application(QStringLiteral("B"), QStringLiteral("two"))->dataContainer();
             // The marker, notes.txt and Inbox make 3, so a folder counts as one entry.
             return container->fileCount() == 3 && container->lastModifiedDate() == longAgo;
         }},
        {"a file added in that folder, below the top level of Documents",
         [&] { TestSupport::writeFile(documents(QStringLiteral("B"), QStringLiteral("two")) + QStringLiteral("/Inbox/letter.txt"), "l"); },
         [&] {
             const auto container = application(QStringLiteral("B"), QStringLiteral("two"))->dataContainer();
             // The count stays at 3 because the letter lies below the top level. Adding it changes
             // the modification date of Inbox, however, so the newest date moves past 2016. This
             // is visible only because the step before set the old dates.
             return container->fileCount() == 3 && container->lastModifiedDate() > longAgo;
         }},
        {"a file added inside a package",
         [&] {
             TestSupport::writeFile(home.downloadsPath() + QStringLiteral("/com.example.one 2016.xcappdata/AppData/Documents/b.txt"), "b");
         },
         [&] {
             const auto packages = application(QStringLiteral("B"), QStringLiteral("one"))->downloadContainers();
             // The package started with a.txt, and the new b.txt makes 2.
             return packages && packages->size() == 1 && packages->front()->fileCount() == 2;
         }},
    };
    for (const Case& change : cases) {
        change.act();
        EXPECT_TRUE(publishedListSatisfies(change.shows)) << change.change;
        // The first check waits for the expected change; this one compares the whole list with the
        // disk, so damage to a part that the step did not touch is found too.
        EXPECT_TRUE(listIsFresh()) << change.change;
    }
}

TEST_F(TWSimulatorOrganizerChanges, UntouchedObjectsAreSharedAndUnshownChangesPublishNothing)
{
    // Pointers are kept because equal contents would not show whether an object was shared with
    // the new list or built again.
    const auto before = organizer()->devices();
    const std::size_t published = notifiedLists.size();
    const auto deviceB = organizer()->deviceForUID(QStringLiteral("UID-B"));
    const auto containerTwo = application(QStringLiteral("A"), QStringLiteral("two"))->dataContainer();

    // A browser's download in progress, and a write in a container beside its Documents: nothing shown changes.
    for (int round = 0; round < 5; ++round)
        TestSupport::writeFile(home.downloadsPath() + QStringLiteral("/movie.mp4.part"), QByteArray(round + 1, 'x'));
    TestSupport::writeFile(home.dataContainerPath(QStringLiteral("A"), QStringLiteral("DATA-one")) + QStringLiteral("/scratch"), "s");
    // Then one change that shows, so that the list is known to have caught up.
    TestSupport::writeFile(documents(QStringLiteral("A"), QStringLiteral("one")) + QStringLiteral("/new.txt"), "x");
    ASSERT_TRUE(publishedListSatisfies(
        [&] { return application(QStringLiteral("A"), QStringLiteral("one"))->dataContainer()->fileCount() == 3; }));
    // Notifications that are still queued get delivered before the count, or a surplus list could
    // escape the check.
    TestSupport::runQueuedCalls();
    // Five writes to the partial download and one to the scratch file add no list; the new file in
    // Documents adds exactly one.
    EXPECT_EQ(notifiedLists.size(), published + 1);
    EXPECT_NE(organizer()->devices(), before);
    EXPECT_EQ(organizer()->deviceForUID(QStringLiteral("UID-B")), deviceB);
    EXPECT_EQ(application(QStringLiteral("A"), QStringLiteral("two"))->dataContainer(), containerTwo);
    // The container of application two is shared with the old list, yet the application has to
    // lead to the device in the current list and not to its predecessor.
    EXPECT_EQ(application(QStringLiteral("A"), QStringLiteral("two"))->device(), organizer()->deviceForUID(QStringLiteral("UID-A")));
    EXPECT_TRUE(listIsFresh());
}

TEST_F(TWSimulatorOrganizerTest, ADeviceBeingDeletedIsNotListedAndNamedOncePerRefresh)
{
    addDevice(QStringLiteral("A"), QStringLiteral("iPhone A"), kRuntime93);
    QVariantMap deleting = SimulatorHome::deviceInfo(QStringLiteral("iPhone Gone"), QStringLiteral("UID-G"), kRuntime93);
    // The value decides and not the presence of the key: G is left out with true, and K is listed
    // with false.
    deleting.insert(QStringLiteral("isDeleted"), true);
    home.addDevice(QStringLiteral("G"), deleting);
    QVariantMap kept = SimulatorHome::deviceInfo(QStringLiteral("iPhone Kept"), QStringLiteral("UID-K"), kRuntime93);
    kept.insert(QStringLiteral("isDeleted"), false);
    home.addDevice(QStringLiteral("K"), kept);
    refresh(2);
    EXPECT_EQ(deviceNames(), (QStringList{QStringLiteral("iPhone A"), QStringLiteral("iPhone Kept")}));
    const QStringList skipped = messagesStartingWith(QStringLiteral("INFO Refresh Skip Deleted Device"));
    // Two refreshes that each meet one deleted device give two lines.
    ASSERT_EQ(skipped.size(), 2) << home.logMessages().join(u'\n').toStdString();
    EXPECT_TRUE(skipped.first().contains(QStringLiteral("iPhone Gone")));
}

// Random bursts of changes of every kind, bad ones included; after each the list equals a fresh scan.
TEST_F(TWSimulatorOrganizerChanges, AfterRandomStormsTheListEqualsAFreshScan)
{
    // The fixed seed gives the same sequence of numbers in each run. pick uses a plain remainder,
    // since the standard leaves the exact results of its distributions to the library. The list
    // passed in must not be empty, because a remainder by 0 is undefined.
    std::mt19937 random(18);
    const auto pick = [&](const QStringList& from) { return from[qsizetype(random() % std::uint32_t(from.size()))]; };
    // SetUp does not make C, so changes can also meet a device that is missing until another
    // change creates it or renames a folder to it.
    const QStringList devices = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const QStringList apps = {QStringLiteral("one"), QStringLiteral("two")};
    // The counter goes on through all storms, so new files, bundles and packages do not reuse a
    // number.
    int counter = 0;
    const std::vector<std::function<void()>> changes = {
        [&] { writeIfPossible(documents(pick(devices), pick(apps)) + QStringLiteral("/f%1").arg(++counter), "x"); },
        [&] {
            const QString folder = documents(pick(devices), pick(apps));
            const QStringList names = QDir(folder).entryList(QDir::Files);
            if (!names.isEmpty())
                QFile::remove(folder + u'/' + pick(names));
        },
        [&] {
            const QString file = documents(pick(devices), pick(apps)) + QStringLiteral("/notes.txt");
            // The check is needed because rewriteInPlace fails the test when it cannot open the
            // file, and by now Documents may be gone or be a file itself. The new length is 0 to
            // 39 bytes, so the file can also become empty.
            if (QFileInfo(file).isFile())
                rewriteInPlace(file, QByteArray(int(random() % 40), 'n'));
        },
        [&] {
            const QString device = pick(devices);
            // The name changes while folder and UID stay. The check keeps this change from
            // creating a missing device, which is left to a change further down.
            if (QDir(home.devicesPath() + u'/' + device).exists())
                home.addDevice(device, SimulatorHome::deviceInfo(QStringLiteral("Name %1").arg(++counter),
                                                                 QStringLiteral("UID-") + device, kRuntime93));
        },
        [&] {
            const QString device = pick(devices);
            // The number is taken once, so that folder and identifier agree, for example BUNDLE-7
            // and com.example.n7.
            const int serial = ++counter;
            if (QDir(home.devicesPath() + u'/' + device).exists())
                home.addApplication(device, QStringLiteral("BUNDLE-%1").arg(serial),
                                    SimulatorHome::appInfo(QStringLiteral("com.example.n%1").arg(serial), QStringLiteral("n")));
        },
        [&] { QDir(home.bundleContainerPath(pick(devices), QStringLiteral("BUNDLE-") + pick(apps))).removeRecursively(); },
        [&] { QDir(home.dataContainerPath(pick(devices), QStringLiteral("DATA-") + pick(apps))).removeRecursively(); },
        [&] { QDir(home.appGroupPath(pick(devices), QStringLiteral("GROUP-") + pick(apps))).removeRecursively(); },
        [&] {
            const QString device = pick(devices);
            if (!QDir(home.devicesPath() + u'/' + device).exists())
                addDevice(device, QStringLiteral("iPhone ") + device, kRuntime93);
        },
        [&] { QDir(home.devicesPath() + u'/' + pick(devices)).removeRecursively(); },
        [&] {
            // A device renamed between two events.
            const QString from = home.devicesPath() + u'/' + pick(devices);
            const QString to = home.devicesPath() + u'/' + pick(devices);
            // When both draws give the same device, the target exists and nothing happens.
            // Otherwise the description moves along with the folder, so folder C may afterwards
            // hold the device with "UID-A".
            if (QDir(from).exists() && !QDir(to).exists())
                QDir().rename(from, to);
        },
        [&] {
            // A folder replaced by a file.
            const QString folder = documents(pick(devices), pick(apps));
            // From now on Documents is a plain file. Later attempts to write below it cannot open
            // their file, which writeIfPossible lets pass.
            if (QDir(folder).exists() && QDir(folder).removeRecursively())
                writeIfPossible(folder, "not a folder");
        },
        [&] {
            // A symbolic link loop inside a container's Documents.
            const QString folder = documents(pick(devices), pick(apps));
            // The link points to the folder it lies in, so a walk that followed links would lead
            // back to its start again and again.
            if (QDir(folder).exists())
                QFile::link(folder, folder + QStringLiteral("/loop%1").arg(++counter));
        },
        [&] {
            // The name and the description draw their application separately, so a package named
            // after com.example.one may describe com.example.two.
            home.addPackage(QStringLiteral("com.example.%1 p%2.xcappdata").arg(pick(apps)).arg(++counter),
                            SimulatorHome::packageInfo(QStringLiteral("com.example.") + pick(apps)), {{QStringLiteral("a"), "a"}});
        },
        [&] {
            const QStringList packages = QDir(home.downloadsPath()).entryList({QStringLiteral("*.xcappdata")}, QDir::Dirs);
            if (!packages.isEmpty())
                QDir(home.downloadsPath() + u'/' + pick(packages)).removeRecursively();
        },
        [&] { writeIfPossible(home.downloadsPath() + QStringLiteral("/download.part"), QByteArray(int(random() % 100), 'd')); },
    };
    for (int storm = 0; storm < 12; ++storm) {
        // The remainder is 0 to 24, so a burst has 1 to 25 changes, made without a wait between
        // them.
        const int burst = 1 + int(random() % 25);
        for (int change = 0; change < burst; ++change)
            changes[random() % changes.size()]();
        // A storm is not undone, so the next one starts from what it left. Waiting for a fresh
        // list after each keeps a mismatch tied to the storm that caused it.
        EXPECT_TRUE(publishedListSatisfies([&] { return listIsFresh(); })) << "storm " << storm;
    }
}

TEST(TWRefreshUnit, EachChangeFallsInTheSmallestUnitItCanAlter)
{
    const QString set = QStringLiteral("/h/Devices");
    const QString downloads = QStringLiteral("/h/Downloads");
    const QList<TWDeviceSet> sets = {TWDeviceSet(TWDeviceSet::kDevices, set)};
    using Change = DirectoryWatcher::Change;
    using Kind = TWRefreshUnit::Kind;
    const QString data = set + QStringLiteral("/D/data/Containers/Data/Application");
    // directory is the watched folder that reports, and path is what changed; the two are equal
    // when the folder itself is meant. An empty unit means that the change calls for no refresh.
    struct Case {
        QString directory;
        QString path;
        Change change;
        std::optional<TWRefreshUnit> unit;
    };
    // The unit depends on how much the path tells. A file below container C gives just that
    // container of device D, the Application folder itself names no container and gives the whole
    // device, and an entry of the set's folder gives the listing. In Downloads a .part file gives
    // nothing, while a package or the loss of the folder gives the packages. An unknown folder
    // gives everything, and so does an overflow, where the events themselves are lost.
    const std::vector<Case> cases = {
        {set, set + QStringLiteral("/D"), Change::Created, TWRefreshUnit{Kind::Listing, set, {}, {}}},
        {set, set, Change::Modified, TWRefreshUnit{Kind::Listing, set, {}, {}}},
        {set + QStringLiteral("/D"), set + QStringLiteral("/D"), Change::DirectoryGone, TWRefreshUnit{Kind::Device, set, QStringLiteral("D"), {}}},
        {set + QStringLiteral("/D"), set + QStringLiteral("/D/device.plist"), Change::Modified, TWRefreshUnit{Kind::Device, set, QStringLiteral("D"), {}}},
        {set + QStringLiteral("/D/data/Containers/Bundle/Application/B/App.app"),
         set + QStringLiteral("/D/data/Containers/Bundle/Application/B/App.app/Info.plist"), Change::Created,
         TWRefreshUnit{Kind::Device, set, QStringLiteral("D"), {}}},
        {data, data + QStringLiteral("/C"), Change::Removed, TWRefreshUnit{Kind::DataContainer, set, QStringLiteral("D"), QStringLiteral("C")}},
        {data + QStringLiteral("/C/Documents"), data + QStringLiteral("/C/Documents/notes.txt"), Change::Modified,
         TWRefreshUnit{Kind::DataContainer, set, QStringLiteral("D"), QStringLiteral("C")}},
        {data, data, Change::Modified, TWRefreshUnit{Kind::Device, set, QStringLiteral("D"), {}}},
        {downloads, downloads + QStringLiteral("/movie.mp4.part"), Change::Modified, std::nullopt},
        {downloads, downloads + QStringLiteral("/a.xcappdata"), Change::Created, TWRefreshUnit{Kind::Packages, {}, {}, {}}},
        {downloads + QStringLiteral("/a.xcappdata/AppData/Documents"), downloads + QStringLiteral("/a.xcappdata/AppData/Documents/x"),
         Change::Created, TWRefreshUnit{Kind::Packages, {}, {}, {}}},
        {downloads, downloads, Change::DirectoryGone, TWRefreshUnit{Kind::Packages, {}, {}, {}}},
        {QStringLiteral("/elsewhere"), QStringLiteral("/elsewhere/x"), Change::Created, TWRefreshUnit::everything()},
        {QString(), QString(), Change::Overflow, TWRefreshUnit::everything()},
    };
    for (const Case& change : cases)
        EXPECT_EQ(TWRefreshUnit::forChange({change.directory, change.path, change.change}, sets, downloads), change.unit)
            << change.path.toStdString();
}

}
