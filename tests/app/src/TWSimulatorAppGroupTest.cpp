/*
 * Checks how a simulator application's app groups are found. Each case writes bundles and group
 * containers under a SimulatorHome, then reads them back through a TWSimulatorDevice, so the files
 * must be in place before that read. Group identifiers come from a bundle's .xcent or else from
 * its executable, and appGroups() joins them to the containers that appGroupContainers() finds by
 * metadata. Damaged files, pipes and links must end in an empty answer and not in a hang, and many
 * cases compare the log as well.
 */
#include "TWSimulatorAppGroup.h"

#include "MachOTestImage.h"
#include "OpenWatch.h"
#include "PropertyListWriter.h"
#include "SimulatorHome.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using MachOTestImage::ByteOrder;
using MachOTestImage::Width;

const QString kDevice = QStringLiteral("DEVICE-1");
const QString kIdentifier = QStringLiteral("com.example.app");

// The same XML serves as the content of an .xcent file and as the payload of an executable's
// section, so both sources can be given equal or differing groups.
QByteArray entitlementsXml(const QStringList& groups)
{
    return *PropertyListWriter::data(SimulatorHome::entitlements(groups), PropertyListWriter::Format::Xml);
}

// Builds a 64-bit little-endian image in memory. __entitlements has to stay the second section:
// the case with a section outside the file finds its header by stepping over the first one.
QByteArray executableWith(const QStringList& groups)
{
    return MachOTestImage::thin(Width::Bits64, ByteOrder::Little,
                                {{QByteArrayLiteral("__text"), QByteArray(32, '\xc3')},
                                 {QByteArrayLiteral("__entitlements"), entitlementsXml(groups)}});
}

// Gives each test a device with two group containers, G-1 and G-2, and keeps their paths for
// comparison. No application is installed yet, so each test decides what its bundles contain.
class TWSimulatorAppGroupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.addDevice(kDevice, SimulatorHome::deviceInfo(QStringLiteral("iPhone 15"), kDevice, QStringLiteral("r.iOS-17-2")));
        first = home.addAppGroup(kDevice, QStringLiteral("G-1"), QStringLiteral("group.com.example.first"));
        second = home.addAppGroup(kDevice, QStringLiteral("G-2"), QStringLiteral("group.com.example.second"));
    }

    // An application whose Info.plist names the executable "App".
    QString addApplication(const QString& bundleUID, const QString& identifier = kIdentifier)
    {
        // The bundle UID doubles as the display name. The returned path is that of the bundle,
        // where tests write the .xcent or the file App; neither is created here.
        QVariantMap info = SimulatorHome::appInfo(identifier, bundleUID);
        info.insert(QStringLiteral("CFBundleExecutable"), QStringLiteral("App"));
        return home.addApplication(kDevice, bundleUID, info);
    }

    // The groups of the one application of the scanned device, as "identifier directory".
    QStringList scannedGroups()
    {
        // Scans the device anew on each call, so files written before the call are seen.
        const std::shared_ptr<TWSimulatorDevice> device = home.readDevice(kDevice);
        // Returns a marker text and not an empty list, so that a failed scan cannot pass for an
        // application without groups.
        if (!device || device->countOfApplications() != 1)
            return {QStringLiteral("no single application")};
        QStringList groups;
        for (const auto& group : device->applicationAtIndex(0)->appGroups())
            groups.append(group->identifier() + u' ' + group->directory());
        return groups;
    }

    SimulatorHome home;
    QString first;
    QString second;
};

TEST_F(TWSimulatorAppGroupTest, GroupsFollowTheEntitlementsAndNeedAContainer)
{
    const QString bundle = addApplication(QStringLiteral("U"));
    // Four entries go in: second, absent, first, second. Two come out: the order of the
    // entitlements is kept, the repeated group is listed once, and the group without a container
    // is dropped without a log line.
    TestSupport::writeFile(bundle + QStringLiteral("/archived-expanded-entitlements.xcent"),
                           entitlementsXml({QStringLiteral("group.com.example.second"), QStringLiteral("group.com.example.absent"),
                                            QStringLiteral("group.com.example.first"), QStringLiteral("group.com.example.second")}));
    EXPECT_EQ(scannedGroups(), (QStringList{QStringLiteral("group.com.example.second ") + second,
                                            QStringLiteral("group.com.example.first ") + first}));
    EXPECT_TRUE(home.logMessages().isEmpty());
}

TEST_F(TWSimulatorAppGroupTest, EntitlementsComeFromTheXcentElseTheExecutable)
{
    // A 32-bit big-endian image without entitlements. Used alone it gives no groups; as the first
    // slice of the universal file it makes the reader go on to the slice that has them.
    const QByteArray other = MachOTestImage::thin(Width::Bits32, ByteOrder::Big, {{QByteArrayLiteral("__text"), "x"}});
    // An empty optional means the file is not written. In "xcent without groups" the .xcent is
    // valid but lists nothing, and the executable's group must still not be used: the fallback
    // depends on the .xcent being usable, not on its having groups.
    const struct {
        const char* name;
        std::optional<QByteArray> xcent;
        std::optional<QByteArray> executable;
        QStringList groups;
    } cases[] = {
        {"xcent only", entitlementsXml({QStringLiteral("group.com.example.first")}), std::nullopt, {QStringLiteral("group.com.example.first")}},
        {"thin executable", std::nullopt, executableWith({QStringLiteral("group.com.example.second")}), {QStringLiteral("group.com.example.second")}},
        {"universal executable", std::nullopt,
         MachOTestImage::universal(Width::Bits32, {other, executableWith({QStringLiteral("group.com.example.first")})}),
         {QStringLiteral("group.com.example.first")}},
        {"xcent wins", entitlementsXml({QStringLiteral("group.com.example.first")}),
         executableWith({QStringLiteral("group.com.example.second")}), {QStringLiteral("group.com.example.first")}},
        {"xcent without groups", entitlementsXml({}), executableWith({QStringLiteral("group.com.example.second")}), {}},
        {"no entitlements", std::nullopt, other, {}},
        {"nothing at all", std::nullopt, std::nullopt, {}},
    };
    int index = 0;
    for (const auto& row : cases) {
        // Every row gets a bundle of its own, U0, U1 and so on, so files from an earlier row
        // cannot affect a later one.
        const QString bundleUID = QStringLiteral("U%1").arg(index++);
        const QString bundle = addApplication(bundleUID);
        if (row.xcent)
            TestSupport::writeFile(bundle + QStringLiteral("/archived-expanded-entitlements.xcent"), *row.xcent);
        if (row.executable)
            TestSupport::writeFile(bundle + QStringLiteral("/App"), *row.executable);
        // Made after the row's files are written, so nothing read for an earlier row can be
        // reused.
        const std::shared_ptr<TWSimulatorDevice> device = std::make_shared<TWSimulatorDevice>(kDevice, home.devicesSet());
        EXPECT_EQ(TWSimulatorApplication::applicationFor(device, bundleUID)->appGroupIdentifiers(), row.groups) << row.name;
    }
    EXPECT_TRUE(home.logMessages().isEmpty());
}

TEST_F(TWSimulatorAppGroupTest, NoEntitlementsMeansNoGroupsWhateverTheNames)
{
    // The identifier resembles both group names below, com.example.first against
    // group.com.example.first and its .shared variant. The empty result shows that groups are not
    // guessed from names.
    addApplication(QStringLiteral("U"), QStringLiteral("com.example.first"));
    home.addAppGroup(kDevice, QStringLiteral("G-3"), QStringLiteral("group.com.example.first.shared"));
    EXPECT_EQ(scannedGroups(), QStringList());
}

TEST_F(TWSimulatorAppGroupTest, HostileEntitlementsGiveNoGroups)
{
    // A valid image that grants a group. Most of the bad ones are made by changing one thing in
    // it, so an empty result comes from that change.
    const QByteArray good = executableWith({QStringLiteral("group.com.example.first")});
    QByteArray outside = good;
    // A 64-bit Mach-O section header is 80 bytes long, so adding 80 moves from the first section's
    // offset field to the same field of __entitlements. The new offset lies one byte past the
    // file's size.
    MachOTestImage::put32(outside, MachOTestImage::firstSectionOffsetField(Width::Bits64) + 80, uint32_t(good.size()) + 1,
                          ByteOrder::Little);
    QByteArray hugeCount = good;
    // Byte 16 of a Mach-O header holds the number of load commands. A reader that trusted this
    // count would run far past the end of the file.
    MachOTestImage::put32(hugeCount, 16, 0xffffffff, ByteOrder::Little);
    // Here the image itself is well formed and the fault lies in the section's content, a property
    // list that breaks off.
    QByteArray notAList = MachOTestImage::thin(Width::Bits64, ByteOrder::Little,
                                               {{QByteArrayLiteral("__entitlements"), QByteArrayLiteral("<plist><dict><key>")}});
    // For the wrong magic, mid(4) keeps the remaining bytes in place. The literal is split after
    // \x7f because E is a hex digit and would otherwise be taken into the escape.
    const QList<std::pair<const char*, QByteArray>> executables = {
        {"truncated", good.left(good.size() - 10)},
        {"wrong magic", QByteArray("\x7f" "ELF") + good.mid(4)},
        {"section outside the file", outside},
        {"huge command count", hugeCount},
        {"section without a property list", notAList},
    };
    QList<std::pair<QString, QByteArray>> xcents = SimulatorHome::badPropertyLists();
    int index = 0;
    for (const auto& [name, bytes] : executables) {
        // index is raised here, so for the rest of the pass it is one ahead of the bundle's
        // number: bundle X0 is paired with xcents[1 % size] and looked up again as index - 1. The
        // remainder lets a shorter list of bad .xcent files wrap around.
        const QString bundle = addApplication(QStringLiteral("X%1").arg(index++));
        TestSupport::writeFile(bundle + QStringLiteral("/App"), bytes);
        // A bad .xcent counts as none, and so does the bad executable behind it.
        const auto& [xcentName, xcent] = xcents[index % xcents.size()];
        TestSupport::writeFile(bundle + QStringLiteral("/archived-expanded-entitlements.xcent"), xcent);
        const std::shared_ptr<TWSimulatorDevice> device = std::make_shared<TWSimulatorDevice>(kDevice, home.devicesSet());
        EXPECT_TRUE(TWSimulatorApplication::applicationFor(device, QStringLiteral("X%1").arg(index - 1))->appGroupIdentifiers().isEmpty())
            << name << " behind " << xcentName.toStdString();
    }
    // Every unusable file said so: a .xcent and an executable per bundle.
    EXPECT_EQ(home.logMessages().filter(QStringLiteral("WARN Skipped entitlements")).size(), 2 * executables.size());

    // Pipes as the .xcent and the executable, and an executable name that leaves the bundle.
    const QString piped = addApplication(QStringLiteral("PIPE"));
    // Opening a pipe for reading blocks until a writer appears, and there is none. A reader that
    // opened one would hang the test, so the file type has to be checked without such an open.
    for (const QString& name : {QStringLiteral("/App"), QStringLiteral("/archived-expanded-entitlements.xcent")})
        ASSERT_EQ(::mkfifo(QFile::encodeName(piped + name).constData(), 0644), 0);
    // The file placed at the far end is the valid image with a group. Following the name would
    // therefore give a group, and an empty answer means that it was refused.
    QVariantMap escaping = SimulatorHome::appInfo(kIdentifier, QStringLiteral("Escaping"));
    escaping.insert(QStringLiteral("CFBundleExecutable"), QStringLiteral("../../ESCAPE/App"));
    home.addApplication(kDevice, QStringLiteral("ESCAPE"), escaping);
    // Where that name leads, outside the bundle.
    TestSupport::writeFile(home.bundleContainerPath(kDevice, QStringLiteral("ESCAPE")) + QStringLiteral("/App"), good);
    const std::shared_ptr<TWSimulatorDevice> device = std::make_shared<TWSimulatorDevice>(kDevice, home.devicesSet());
    for (const QString& bundleUID : {QStringLiteral("PIPE"), QStringLiteral("ESCAPE")})
        EXPECT_TRUE(TWSimulatorApplication::applicationFor(device, bundleUID)->appGroupIdentifiers().isEmpty())
            << bundleUID.toStdString();
}

// Most bundles have neither an archived .xcent nor an executable with entitlements: that is no fault.
TEST_F(TWSimulatorAppGroupTest, BundlesWithoutEntitlementFilesSayNothing)
{
    // The Info.plist names App as the executable, but no such file is written. An absent file
    // passes in silence, unlike the unusable ones above.
    addApplication(QStringLiteral("PLAIN"));
    const std::shared_ptr<TWSimulatorDevice> device = std::make_shared<TWSimulatorDevice>(kDevice, home.devicesSet());
    EXPECT_TRUE(TWSimulatorApplication::applicationFor(device, QStringLiteral("PLAIN"))->appGroupIdentifiers().isEmpty());
    EXPECT_TRUE(home.logMessages().filter(QStringLiteral("Skipped entitlements")).isEmpty());
}

TEST_F(TWSimulatorAppGroupTest, GroupContainersAreFoundByTheirMetadata)
{
    // Claims the same identifier as G-1, so three containers with metadata give two map entries,
    // and G-9 replaces G-1.
    const QString later = home.addAppGroup(kDevice, QStringLiteral("G-9"), QStringLiteral("group.com.example.first"));
    TestSupport::makeDirectory(home.appGroupPath(kDevice, QStringLiteral("NO-METADATA")));
    // Of the three odd entries, this unreadable metadata is the one that gets logged. A directory
    // without metadata and a plain file among the containers are passed over silently, hence the
    // single message expected below.
    const QString bad = home.appGroupPath(kDevice, QStringLiteral("BAD")) + QStringLiteral("/.com.apple.mobile_container_manager.metadata.plist");
    TestSupport::writeFile(bad, "not a property list");
    TestSupport::writeFile(home.appGroupPath(kDevice, QStringLiteral("STRAY")), "a file");

    const TWSimulatorDevice::AppGroupMap groups = TWSimulatorDevice(kDevice, home.devicesSet()).appGroupContainers();
    ASSERT_EQ(groups.size(), 2);
    // The last container listed wins for a repeated identifier.
    EXPECT_EQ(groups.value(QStringLiteral("group.com.example.first"))->directory(), later);
    EXPECT_EQ(groups.value(QStringLiteral("group.com.example.second"))->directory(), second);
    EXPECT_EQ(groups.value(QStringLiteral("group.com.example.second"))->identifier(), QStringLiteral("group.com.example.second"));
    const QStringList messages = home.logMessages();
    // Ends the test when the log is empty, because messages[0] is read next.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(bad));
}

TEST_F(TWSimulatorAppGroupTest, LinksOutOfTheHomeAreNeverOpened)
{
    // What a hostile home links to: a pipe with no writer, a device, and files and folders elsewhere.
    const QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString pipe = outside.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString xcent = outside.filePath(QStringLiteral("entitlements.xcent"));
    // The files outside the home are valid and grant groups that do have containers on the device.
    // If a link were followed, the result would show it.
    TestSupport::writeFile(xcent, entitlementsXml({QStringLiteral("group.com.example.first")}));
    const QString executable = outside.filePath(QStringLiteral("App"));
    TestSupport::writeFile(executable, executableWith({QStringLiteral("group.com.example.second")}));
    const QString metadataName = QStringLiteral("/.com.apple.mobile_container_manager.metadata.plist");
    const QString outsideGroup = outside.filePath(QStringLiteral("Group"));
    // Claims the identifier of the real container G-1, so following the link would set two
    // directories against each other for one group. The check against first below settles that G-1
    // stands.
    SimulatorHome::writeContainerMetadata(outsideGroup, QStringLiteral("group.com.example.first"));
    const QString outsideContainer = outside.filePath(QStringLiteral("Container"));
    SimulatorHome::writeContainerMetadata(outsideContainer, kIdentifier);
    TestSupport::writeFile(outsideContainer + QStringLiteral("/Documents/notes.txt"), "outside");

    // ASSERT_TRUE returns from the function it stands in, which here is the lambda: a failed link
    // is reported, but the test itself goes on.
    const auto link = [](const QString& target, const QString& path) {
        ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
    };
    // The two bundles cross the cases. LINKED has a valid .xcent behind one link and an endless
    // device behind the other; PIPED has a pipe as its .xcent and a valid executable. Neither
    // source may be read through its link.
    const QString linked = addApplication(QStringLiteral("LINKED"));
    link(xcent, linked + QStringLiteral("/archived-expanded-entitlements.xcent"));
    link(QStringLiteral("/dev/zero"), linked + QStringLiteral("/App"));
    const QString piped = addApplication(QStringLiteral("PIPED"), QStringLiteral("com.example.piped"));
    link(pipe, piped + QStringLiteral("/archived-expanded-entitlements.xcent"));
    link(executable, piped + QStringLiteral("/App"));
    const QString groupLink = home.appGroupPath(kDevice, QStringLiteral("G-LINK"));
    link(outsideGroup, groupLink);
    const QString containerLink = home.dataContainerPath(kDevice, QStringLiteral("D-LINK"));
    // Data containers are tried at two levels: D-LINK is itself a link, while D-0 is a real
    // directory whose metadata file is one. D-0 must exist before the link is made inside it.
    TestSupport::makeDirectory(home.dataContainerPath(kDevice, QStringLiteral("D-0")));
    link(outsideContainer, containerLink);
    link(pipe, home.dataContainerPath(kDevice, QStringLiteral("D-0")) + metadataName);

    // Started after all files and links are in place, so the test's own writes are not counted,
    // and before the device is made, so that whatever the scan opens is.
    OpenWatch watch;
    for (const QString& path : {pipe, xcent, executable, outsideGroup + metadataName, outsideContainer + metadataName})
        ASSERT_TRUE(watch.watch(path)) << path.toStdString();

    const std::shared_ptr<TWSimulatorDevice> device = std::make_shared<TWSimulatorDevice>(kDevice, home.devicesSet());
    for (const QString& bundleUID : {QStringLiteral("LINKED"), QStringLiteral("PIPED")})
        EXPECT_TRUE(TWSimulatorApplication::applicationFor(device, bundleUID)->appGroupIdentifiers().isEmpty())
            << bundleUID.toStdString();
    // Groups are asked for before data containers, and the two log lines checked at the end come
    // in that order.
    const TWSimulatorDevice::AppGroupMap groups = device->appGroupContainers();
    EXPECT_EQ(groups.value(QStringLiteral("group.com.example.first"))->directory(), first);
    EXPECT_TRUE(device->appsDataContainers().isEmpty());
    // Empty results alone could also come from opening a file and rejecting it. This shows that
    // none of the watched targets was opened at all.
    EXPECT_EQ(watch.openedPaths(), QStringList());

    // The two linked container directories are reported by path. The link inside D-0 and those
    // inside the bundles add no line with these words.
    const QStringList skipped = home.logMessages().filter(QStringLiteral("symbolic link"));
    ASSERT_EQ(skipped.size(), 2) << skipped.join(u'\n').toStdString();
    EXPECT_TRUE(skipped[0].endsWith(QStringLiteral("WARN Skipped container %1: it is a symbolic link").arg(groupLink)));
    EXPECT_TRUE(skipped[1].endsWith(QStringLiteral("WARN Skipped container %1: it is a symbolic link").arg(containerLink)));
}

}
