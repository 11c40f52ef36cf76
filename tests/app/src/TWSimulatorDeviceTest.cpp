/*
 * Checks the device class from two sides: the values it derives from a description held in memory,
 * and the devices read from a simulator home on disk. Many of the in-memory tests build their
 * device with deviceWithInfo, which fills in description, name and, if asked, applications, and
 * then compare runtime text, state or sort order with a table. The tests on the disk fixture first
 * write folders and property lists through their own SimulatorHome, so that readDevice finds them.
 * Unusable input shows as an empty result: a null device, an empty optional or a fallback text.
 */
#include "TWSimulatorDevice.h"

#include "OrdinaryUserAccess.h"
#include "SimulatorHome.h"
#include "TestSupport.h"
#include "TWSimulatorApplication.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The tests that use this set compare strings and objects in memory, so nothing has to exist at
// this path.
TWDeviceSet mainSet()
{
    return TWDeviceSet(TWDeviceSet::kDevices, QStringLiteral("/u/Devices"));
}

// Builds a device in memory. Description and name are separate settings on the device, so both are
// passed on here. A missing name, or one that is not a string, gives a device without a name.
std::shared_ptr<TWSimulatorDevice> deviceWithInfo(const QVariantMap& info, std::size_t applicationCount = 0)
{
    auto device = std::make_shared<TWSimulatorDevice>(QStringLiteral("DEVICE"), mainSet());
    device->setInfo(info);
    // The type is compared because QVariant would willingly convert a number to text: an integer
    // 12 would become the name "12".
    device->setName(info.value(QStringLiteral("name")).typeId() == QMetaType::QString
                        ? std::optional<QString>(info.value(QStringLiteral("name")).toString())
                        : std::nullopt);
    if (applicationCount > 0) {
        // An application takes its device as the first argument, so the device has to exist before
        // the list can be filled and handed over. With a count of zero setApplications is not
        // called, and the list stays unset instead of being empty.
        TWSimulatorDevice::ApplicationList applications;
        for (std::size_t index = 0; index < applicationCount; ++index)
            applications.push_back(std::make_shared<TWSimulatorApplication>(device, QString::number(index)));
        device->setApplications(applications);
    }
    return device;
}

QString runtime(const QString& piece)
{
    return QStringLiteral("com.apple.CoreSimulator.SimRuntime.") + piece;
}

// The parameter runtime hides the helper of the same name above, so callers pass the finished
// identifier. The UID follows from the name: "iPad Air" gives "UID-iPad Air", and two devices with
// one name share a UID.
QVariantMap info(const QString& name, const QString& runtime)
{
    return SimulatorHome::deviceInfo(name, QStringLiteral("UID-") + name, runtime);
}

TEST(TWSimulatorDevice, PathsFollowTheDeviceLayout)
{
    SimulatorHome home;
    // No folder A1B2 is made in the home: the paths are put together from the set's path and the
    // identifier and do not depend on the device being there.
    const TWSimulatorDevice device(QStringLiteral("A1B2"), home.devicesSet());
    const QString base = home.devicesPath();
    EXPECT_EQ(device.path(), base + QStringLiteral("/A1B2"));
    EXPECT_EQ(device.applicationBundlePath(), base + QStringLiteral("/A1B2/data/Containers/Bundle/Application"));
    EXPECT_EQ(device.applicationDataContainerPath(), base + QStringLiteral("/A1B2/data/Containers/Data/Application"));
    EXPECT_EQ(device.applicationLaunchMapPath(),
              base + QStringLiteral("/A1B2/data/Library/MobileInstallation/LastLaunchServicesMap.plist"));
}

TEST(TWSimulatorDevice, RuntimeTextNamesThePlatformAsPeopleDo)
{
    // The part after the last dot counts, and its hyphens become dots. The iOS prefix is dropped
    // before a version number only: iOS-9-3 gives 9.3, but iOS-beta-2 becomes iOS.beta.2. Other
    // platforms keep their name in front of the version, with xrOS shown as visionOS, and tvOS
    // without a version stays as it is.
    const struct {
        QVariant runtime;
        QString expected;
    } cases[] = {
        {QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3"), QStringLiteral("9.3")},
        {QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-8-1"), QStringLiteral("8.1")},
        {QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-26-0"), QStringLiteral("26.0")},
        {QStringLiteral("com.apple.CoreSimulator.SimRuntime.watchOS-2-0"), QStringLiteral("watchOS 2.0")},
        {QStringLiteral("com.apple.CoreSimulator.SimRuntime.tvOS-17-4"), QStringLiteral("tvOS 17.4")},
        {QStringLiteral("com.apple.CoreSimulator.SimRuntime.xrOS-1-0"), QStringLiteral("visionOS 1.0")},
        {QStringLiteral("iOS-10-3"), QStringLiteral("10.3")},
        {QStringLiteral("tvOS"), QStringLiteral("tvOS")},
        {QStringLiteral("r.iOS-beta-2"), QStringLiteral("iOS.beta.2")},
        {QVariant(), QStringLiteral("Unknown")},
        {QVariant(93), QStringLiteral("Unknown")},
    };
    for (const auto& row : cases) {
        // An invalid variant means a missing key, so nothing is inserted for it. The number 93 is
        // inserted and must still give Unknown, because only a string counts as a runtime.
        QVariantMap description;
        if (row.runtime.isValid())
            description.insert(QStringLiteral("runtime"), row.runtime);
        EXPECT_EQ(deviceWithInfo(description)->deviceRunTime(), row.expected) << row.runtime.toString().toStdString();
    }
}

TEST(TWSimulatorDevice, MissingDescriptionKeysFallBack)
{
    const std::shared_ptr<TWSimulatorDevice> described = deviceWithInfo(
        info(QStringLiteral("iPhone 6s"), QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3")));
    EXPECT_EQ(described->deviceUID(), QStringLiteral("UID-iPhone 6s"));
    EXPECT_EQ(described->deviceType(), QStringLiteral("iPhone-6s"));
    EXPECT_EQ(described->deviceName(), QStringLiteral("iPhone 6s"));
    // The name contains no dot, so its last element is the whole text and the fallback "x" is not
    // used.
    EXPECT_EQ(described->lastElemForKey(QStringLiteral("name"), QStringLiteral("x")), QStringLiteral("iPhone 6s"));
    EXPECT_TRUE(described->isIphone());

    // Here the keys exist but hold the wrong types, a number and a list. Both must read as "None"
    // and not as the number's text or an empty string.
    const std::shared_ptr<TWSimulatorDevice> bare =
        deviceWithInfo({{QStringLiteral("UDID"), 12}, {QStringLiteral("deviceType"), QVariantList{}}});
    EXPECT_EQ(bare->deviceUID(), QStringLiteral("None"));
    EXPECT_EQ(bare->deviceType(), QStringLiteral("None"));
    EXPECT_EQ(bare->lastElemForKey(QStringLiteral("missing"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_FALSE(bare->deviceName());
    EXPECT_FALSE(bare->isIphone());
    EXPECT_EQ(bare->countOfApplications(), 0u);
    // The list of applications was never set, so index 0 is already out of range, and each lookup
    // has to give an empty result.
    EXPECT_FALSE(bare->applicationAtIndex(0));
    EXPECT_FALSE(bare->applicationNameAtIndex(0));
    EXPECT_FALSE(bare->applicationIconAtIndex(0));
    EXPECT_FALSE(bare->applicationForIdentifier(QStringLiteral("None")));

    // The test for an iPhone is case-sensitive, so the name written with a small p is refused just
    // as the iPad is.
    EXPECT_FALSE(deviceWithInfo(info(QStringLiteral("iphone 5"), QString()))->isIphone());
    EXPECT_FALSE(deviceWithInfo(info(QStringLiteral("iPad Air"), QString()))->isIphone());
}

TEST(TWSimulatorDevice, StateIsTheDescriptionsStateInteger)
{
    struct Row {
        QVariant stored;
        std::optional<int> state;
        std::optional<QString> name;
    };
    // A state counts if it is stored as an integer that fits an int. So qlonglong(4) gives 4,
    // while 1 << 40 is too large and gives no state instead of a truncated number. The string "3"
    // and the boolean true could be converted but are refused by their type. 5 and -1 are kept as
    // states and lack only a name.
    const std::vector<Row> rows{
        {0, 0, QStringLiteral("Creating")},
        {1, 1, QStringLiteral("Shutdown")},
        {2, 2, QStringLiteral("Booting")},
        {3, 3, QStringLiteral("Booted")},
        {qlonglong(4), 4, QStringLiteral("Shutting Down")},
        {5, 5, std::nullopt},
        {-1, -1, std::nullopt},
        {qlonglong(1) << 40, std::nullopt, std::nullopt},
        {QStringLiteral("3"), std::nullopt, std::nullopt},
        {true, std::nullopt, std::nullopt},
        {QVariant(), std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        QVariantMap description = info(QStringLiteral("iPhone 6"), QStringLiteral("iOS-9-3"));
        // The description from info() already holds a state, so the row without one has to remove
        // the key; otherwise it would test that default.
        if (row.stored.isValid())
            description.insert(QStringLiteral("state"), row.stored);
        else
            description.remove(QStringLiteral("state"));
        const auto device = deviceWithInfo(description);
        EXPECT_EQ(device->state(), row.state) << row.stored.toString().toStdString();
        EXPECT_EQ(device->stateName(), row.name) << row.stored.toString().toStdString();
    }
}

TEST(TWSimulatorDevice, ADeviceOfAnExtraSetBuildsItsPathsInThatSet)
{
    // The set's path contains a space, which has to come through unchanged, neither escaped nor
    // cut.
    const TWSimulatorDevice device(QStringLiteral("DEV"), TWDeviceSet(TWDeviceSet::kPreviews, QStringLiteral("/p/Simulator Devices")));
    EXPECT_EQ(device.deviceSetName(), QStringLiteral("previews"));
    EXPECT_EQ(device.path(), QStringLiteral("/p/Simulator Devices/DEV"));
    EXPECT_EQ(device.applicationDataContainerPath(), QStringLiteral("/p/Simulator Devices/DEV/data/Containers/Data/Application"));
    EXPECT_EQ(device.applicationLaunchMapPath(),
              QStringLiteral("/p/Simulator Devices/DEV/data/Library/MobileInstallation/LastLaunchServicesMap.plist"));
    EXPECT_EQ(TWSimulatorDevice(QStringLiteral("DEV"), mainSet()).deviceSetName(), QStringLiteral("devices"));
}

TEST(TWSimulatorDevice, SameDeviceMeansSameIdentifier)
{
    // The two devices called "A" are separate objects, so the match has to come from the
    // identifier and not from the pointer.
    const auto first = std::make_shared<TWSimulatorDevice>(QStringLiteral("A"), mainSet());
    EXPECT_TRUE(first->isSameDevice(std::make_shared<TWSimulatorDevice>(QStringLiteral("A"), mainSet())));
    EXPECT_FALSE(first->isSameDevice(std::make_shared<TWSimulatorDevice>(QStringLiteral("B"), mainSet())));
    EXPECT_FALSE(first->isSameDevice(nullptr));
}

TEST(TWSimulatorDevice, OrderIsRuntimeDescendingThenApplicationsThenName)
{
    const QString ios93 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3");
    const QString ios103 = QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-10-3");
    using std::weak_ordering;
    // A result of less means that self is listed before other. At equal runtimes more applications
    // come first, so 3 against 5 gives greater. At equal counts the name decides, so "iPhone 6"
    // follows "Apple TV". A device without a name follows a named one, and two without names are
    // equivalent.
    const struct {
        std::shared_ptr<TWSimulatorDevice> self;
        std::shared_ptr<TWSimulatorDevice> other;
        weak_ordering expected;
    } cases[] = {
        // Versions compare as numbers: 10.3 is newer than 9.3 and comes first.
        {deviceWithInfo(info(QStringLiteral("b"), ios93)), deviceWithInfo(info(QStringLiteral("a"), ios103)),
         weak_ordering::greater},
        {deviceWithInfo(info(QStringLiteral("a"), runtime(QStringLiteral("iOS-26-0")))),
         deviceWithInfo(info(QStringLiteral("b"), runtime(QStringLiteral("iOS-18-2")))), weak_ordering::less},
        // iOS devices lead the other platforms, whatever their versions.
        {deviceWithInfo(info(QStringLiteral("w"), runtime(QStringLiteral("watchOS-11-0")))),
         deviceWithInfo(info(QStringLiteral("p"), ios93)), weak_ordering::greater},
        {deviceWithInfo(info(QStringLiteral("w"), runtime(QStringLiteral("watchOS-11-0")))),
         deviceWithInfo(info(QStringLiteral("t"), runtime(QStringLiteral("tvOS-18-0")))), weak_ordering::less},
        {deviceWithInfo(info(QStringLiteral("v"), runtime(QStringLiteral("xrOS-2-0")))),
         deviceWithInfo(info(QStringLiteral("t"), runtime(QStringLiteral("tvOS-18-0")))), weak_ordering::greater},
        // A runtime not known here comes after the known ones.
        {deviceWithInfo(info(QStringLiteral("x"), runtime(QStringLiteral("fooOS-9")))),
         deviceWithInfo(info(QStringLiteral("v"), runtime(QStringLiteral("xrOS-2-0")))), weak_ordering::greater},
        {deviceWithInfo(info(QStringLiteral("a"), ios93), 3), deviceWithInfo(info(QStringLiteral("b"), ios93), 5),
         weak_ordering::greater},
        {deviceWithInfo(info(QStringLiteral("iPhone 6"), ios93), 2),
         deviceWithInfo(info(QStringLiteral("Apple TV"), ios93), 2), weak_ordering::greater},
        {deviceWithInfo(info(QStringLiteral("same"), ios93)), deviceWithInfo(info(QStringLiteral("same"), ios93)),
         weak_ordering::equivalent},
        {deviceWithInfo({{QStringLiteral("runtime"), ios93}}), deviceWithInfo(info(QStringLiteral("named"), ios93)),
         weak_ordering::greater},
        {deviceWithInfo({{QStringLiteral("runtime"), ios93}}), deviceWithInfo({{QStringLiteral("runtime"), ios93}}),
         weak_ordering::equivalent},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.self->compareToDevice(*row.other), row.expected) << row.self->deviceName().value_or(QString()).toStdString();
        // The comparison the other way round must be the mirror image, or a sort that relies on it
        // has no defined result. The expression 0 <=> expected turns less into greater and leaves
        // equivalent as it is.
        EXPECT_EQ(row.other->compareToDevice(*row.self), 0 <=> row.expected);
    }
}

TEST(TWSimulatorDevice, BootedDevicesComeFirstWhenAskedTo)
{
    QVariantMap booted = info(QStringLiteral("old"), runtime(QStringLiteral("iOS-9-3")));
    booted.insert(QStringLiteral("state"), 3);
    const std::shared_ptr<TWSimulatorDevice> running = deviceWithInfo(booted);
    const std::shared_ptr<TWSimulatorDevice> newer = deviceWithInfo(info(QStringLiteral("new"), runtime(QStringLiteral("iOS-18-0"))));
    EXPECT_TRUE(running->isBooted());
    EXPECT_FALSE(newer->isBooted());
    // With First the booted state outranks the runtime, so the 9.3 device comes before the 18.0
    // one. With InPlace the runtime decides, and the call without a second argument has to behave
    // the same way.
    EXPECT_EQ(running->compareToDevice(*newer, TWSimulatorDevice::BootedDevices::First), std::weak_ordering::less);
    EXPECT_EQ(running->compareToDevice(*newer, TWSimulatorDevice::BootedDevices::InPlace), std::weak_ordering::greater);
    EXPECT_EQ(running->compareToDevice(*newer), std::weak_ordering::greater);
}

class TWSimulatorDeviceOnDisk : public testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a home
    // that could not be made.
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    SimulatorHome home;
};

TEST_F(TWSimulatorDeviceOnDisk, ReadsBinaryAndXmlDescriptions)
{
    home.addDevice(QStringLiteral("BIN"), info(QStringLiteral("iPhone 6s"), QStringLiteral("a.iOS-9-3")),
                   SimulatorHome::Format::Binary);
    home.addDevice(QStringLiteral("XML"), info(QStringLiteral("iPad Air"), QStringLiteral("a.iOS-10-0")),
                   SimulatorHome::Format::Xml);

    const std::shared_ptr<TWSimulatorDevice> binary = home.readDevice(QStringLiteral("BIN"));
    ASSERT_TRUE(binary);
    EXPECT_EQ(binary->identifier(), QStringLiteral("BIN"));
    EXPECT_EQ(binary->name(), QStringLiteral("iPhone 6s"));
    EXPECT_EQ(binary->deviceRunTime(), QStringLiteral("9.3"));
    EXPECT_EQ(binary->info().value(QStringLiteral("state")).toInt(), 1);
    // No application was added, and the list is then unset rather than empty; the count gives 0
    // for it all the same.
    EXPECT_FALSE(binary->applications());
    EXPECT_EQ(binary->countOfApplications(), 0u);

    const std::shared_ptr<TWSimulatorDevice> xml = home.readDevice(QStringLiteral("XML"));
    ASSERT_TRUE(xml);
    EXPECT_EQ(xml->deviceUID(), QStringLiteral("UID-iPad Air"));
    EXPECT_EQ(xml->deviceRunTime(), QStringLiteral("10.0"));
}

TEST_F(TWSimulatorDeviceOnDisk, NoReadableDictionaryMeansNoDevice)
{
    TestSupport::makeDirectory(home.devicesPath() + QStringLiteral("/EMPTY"));
    // Here device.plist exists but is a directory, so its existence alone must not be taken for a
    // description.
    TestSupport::makeDirectory(home.devicesPath() + QStringLiteral("/FOLDER/device.plist"));
    TestSupport::writeFile(home.devicesPath() + QStringLiteral("/stray.txt"), "x");
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(home.devicesPath() + QStringLiteral("/DANGLING")).constData()), 0);
    for (const QString& identifier : {QStringLiteral("EMPTY"), QStringLiteral("FOLDER"), QStringLiteral("stray.txt"),
                                      QStringLiteral("DANGLING"), QStringLiteral("MISSING")})
        EXPECT_FALSE(home.readDevice(identifier)) << identifier.toStdString();

    int index = 0;
    for (const auto& [name, bytes] : SimulatorHome::badPropertyLists()) {
        // Each sample gets a folder of its own, BAD0, BAD1 and so on, so that a result cannot come
        // from the file of an earlier sample.
        const QString identifier = QStringLiteral("BAD%1").arg(index++);
        TestSupport::writeFile(home.devicesPath() + u'/' + identifier + QStringLiteral("/device.plist"), bytes);
        EXPECT_FALSE(home.readDevice(identifier)) << name.toStdString();
    }
    // An entry that is no device is an ordinary find, so skipping it leaves the log empty.
    EXPECT_TRUE(home.logMessages().isEmpty());
}

TEST_F(TWSimulatorDeviceOnDisk, UnreadableDescriptionMeansNoDevice)
{
    home.addDevice(QStringLiteral("OPEN"), info(QStringLiteral("y"), QString()));
    const QString device = home.addDevice(QStringLiteral("LOCKED"), info(QStringLiteral("x"), QString()));
    // Empty permissions take reading away even from the owner, but they would not hold back the
    // superuser, so both reads are made with ordinaryUser in place. OPEN is the control: it shows
    // that reading as such still works, and that LOCKED fails because of its permissions.
    QFile::setPermissions(device + QStringLiteral("/device.plist"), {});
    const OrdinaryUserAccess ordinaryUser(home.home());
    EXPECT_TRUE(home.readDevice(QStringLiteral("OPEN")));
    EXPECT_FALSE(home.readDevice(QStringLiteral("LOCKED")));
}

TEST_F(TWSimulatorDeviceOnDisk, ScanFindsTheApplicationsInOrder)
{
    home.addDevice(QStringLiteral("DEV"), info(QStringLiteral("iPhone 6s"), QStringLiteral("a.iOS-9-3")));
    home.addApplication(QStringLiteral("DEV"), QStringLiteral("U1"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.beta"), QStringLiteral("beta")));
    home.addApplication(QStringLiteral("DEV"), QStringLiteral("U2"),
                        SimulatorHome::appInfo(QStringLiteral("com.example.alpha"), QStringLiteral("Alpha")));
    // This stray file among the bundle folders is counted as an application too, which makes 3 out
    // of two installed ones. It has no name, its identifier reads "None", and it is sorted behind
    // the named ones.
    TestSupport::writeFile(home.bundleContainerPath(QStringLiteral("DEV"), QStringLiteral(".DS_Store")), "x");

    const std::shared_ptr<TWSimulatorDevice> device = home.readDevice(QStringLiteral("DEV"));
    ASSERT_TRUE(device);
    ASSERT_EQ(device->countOfApplications(), 3u);
    // The order is that of the names and not of installation: Alpha was added second, as U2, and
    // still comes before beta.
    EXPECT_EQ(device->applicationNameAtIndex(0), QStringLiteral("Alpha"));
    EXPECT_EQ(device->applicationNameAtIndex(1), QStringLiteral("beta"));
    EXPECT_EQ(device->applicationNameAtIndex(2), std::nullopt);
    EXPECT_EQ(device->applicationAtIndex(2)->appIdentifier(), QStringLiteral("None"));
    EXPECT_FALSE(device->applicationAtIndex(3));
    EXPECT_FALSE(device->applicationNameAtIndex(3));
    EXPECT_TRUE(device->applicationIconAtIndex(0));
    EXPECT_EQ(device->applicationAtIndex(0)->device(), device);

    EXPECT_EQ(device->applicationForIdentifier(QStringLiteral("com.example.beta")), device->applicationAtIndex(1));
    // The beginning of an identifier is not a match. An empty optional finds nothing either,
    // although the third application has no identifier of its own.
    EXPECT_FALSE(device->applicationForIdentifier(QStringLiteral("com.example")));
    EXPECT_FALSE(device->applicationForIdentifier(std::nullopt));
}

}
