/*
 * Checks how the folders that hold an application's data are found, tied to an application and
 * measured, both in a simulator device and in downloaded packages. A simulator container gets its
 * owner from a marker file, the device's launch map or its metadata, in that order of strength.
 * Tests write the folders and then ask either for one container by name or for the device's whole
 * map from identifier to container. Damaged input must never spoil the good entries beside it, and
 * the log is read to see which cases are reported and which pass in silence.
 */
#include "TWSimulatorDataContainer.h"

#include "OrdinaryUserAccess.h"
#include "SimulatorHome.h"
#include "TestSupport.h"
#include "TWDocumentsSurveys.h"
#include "TWSimulatorDevice.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kDevice = QStringLiteral("DEVICE-1");

// The results are compared for exact equality with file dates, so whole hours are used, which a
// file system can store without rounding.
QDateTime utc(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
}

// Only the size matters to the size text. The record takes its figures as given, so the folder
// "/d" need not exist.
std::shared_ptr<TWSimulatorDataContainer> withSize(uint64_t size)
{
    return std::make_shared<TWSimulatorDataContainer>(QStringLiteral("a"), QStringLiteral("u"), std::nullopt,
                                                      QStringLiteral("/d"), std::nullopt, size, 0);
}

// The device is made in SetUp, before a test has written its containers, so appsDataContainers()
// has to look at the disk when it is called.
class TWSimulatorDataContainerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        home.addDevice(kDevice, SimulatorHome::deviceInfo(QStringLiteral("iPhone"), kDevice, QStringLiteral("r.iOS-9-3")));
        device = std::make_shared<TWSimulatorDevice>(kDevice, home.devicesSet());
    }

    // base() asks the device for the containers folder, while documents() builds its path through
    // the home that writes the files. Both must lead to the same place.
    QString base() const { return device->applicationDataContainerPath(); }
    QString documents(const QString& containerUID) const
    {
        return home.dataContainerPath(kDevice, containerUID) + QStringLiteral("/Documents");
    }

    SimulatorHome home;
    std::shared_ptr<TWSimulatorDevice> device;
};

// The survey adds up the entries in Documents: an empty marker and ten bytes of notes make two
// files and 10 bytes. The container's date is the newest one, 12 May and not the marker's 1 May.
TEST_F(TWSimulatorDataContainerTest, MarkerTiesAContainerToItsApplication)
{
    home.addDataContainer(kDevice, QStringLiteral("C1"),
                          {{QStringLiteral(".simneedle.com.example.app"), ""}, {QStringLiteral("notes.txt"), "0123456789"}});
    SimulatorHome::setModificationDate(documents(QStringLiteral("C1")) + QStringLiteral("/.simneedle.com.example.app"), utc(2016, 5, 1));
    SimulatorHome::setModificationDate(documents(QStringLiteral("C1")) + QStringLiteral("/notes.txt"), utc(2016, 5, 12));

    const std::shared_ptr<TWSimulatorDataContainer> container = TWSimulatorDataContainer::containerFor(QStringLiteral("C1"), base());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->appIdentifier(), QStringLiteral("com.example.app"));
    EXPECT_EQ(container->containerUID(), QStringLiteral("C1"));
    EXPECT_EQ(container->containerDirectory(), base() + QStringLiteral("/C1"));
    EXPECT_EQ(container->fileCount(), 2u);
    EXPECT_EQ(container->totalFileSize(), 10u);
    EXPECT_EQ(container->lastModifiedDate(), utc(2016, 5, 12));
    // A simulator container records no application version; the version comes with downloaded
    // packages.
    EXPECT_FALSE(container->appVersion());

    // The device must come to the same result, with the container filed under the identifier taken
    // from the marker's name.
    EXPECT_EQ(device->appsDataContainers().value(QStringLiteral("com.example.app"))->containerUID(), QStringLiteral("C1"));
}

// Asking for one container by name relies on the marker alone. Without it the answer is null,
// whether Documents has other files, is empty, is missing, or the container itself does not exist.
TEST_F(TWSimulatorDataContainerTest, NoMarkerOrEmptyDocumentsMeansNoContainer)
{
    home.addDataContainer(kDevice, QStringLiteral("PLAIN"), {{QStringLiteral("notes.txt"), "x"}});
    home.addDataContainer(kDevice, QStringLiteral("EMPTY"), {});
    TestSupport::makeDirectory(home.dataContainerPath(kDevice, QStringLiteral("NODOCS")));
    for (const QString& name : {QStringLiteral("PLAIN"), QStringLiteral("EMPTY"), QStringLiteral("NODOCS"), QStringLiteral("MISSING")})
        EXPECT_FALSE(TWSimulatorDataContainer::containerFor(name, base())) << name.toStdString();
    EXPECT_TRUE(device->appsDataContainers().isEmpty());
}

// With two markers in one folder the later name replaces the earlier, so com.b owns the container
// and com.a gets nothing from it.
TEST_F(TWSimulatorDataContainerTest, LastMarkerInListingOrderCounts)
{
    home.addDataContainer(kDevice, QStringLiteral("C"),
                          {{QStringLiteral(".simneedle.com.a"), ""}, {QStringLiteral(".simneedle.com.b"), ""}});
    EXPECT_EQ(TWSimulatorDataContainer::containerFor(QStringLiteral("C"), base())->appIdentifier(), QStringLiteral("com.b"));
}

// The map gives com.example.app the MAPPED container, but MARKED carries that application's marker
// and wins. KEPT has no rival, so there the map decides. MAPPED ends up with no owner, which
// leaves two entries.
TEST_F(TWSimulatorDataContainerTest, MarkedContainerWinsOverTheLaunchMap)
{
    const QString mapped = home.addDataContainer(kDevice, QStringLiteral("MAPPED"),
                                                 {{QStringLiteral(".simneedle.com.other"), ""}, {QStringLiteral("a"), "12"}});
    home.addDataContainer(kDevice, QStringLiteral("MARKED"), {{QStringLiteral(".simneedle.com.example.app"), ""}});
    const QString kept = home.addDataContainer(kDevice, QStringLiteral("KEPT"), {{QStringLiteral("b"), "1"}});
    home.writeLaunchMap(kDevice, QVariantMap{{QStringLiteral("User"),
                                              QVariantMap{{QStringLiteral("com.example.app"), SimulatorHome::launchEntry(QStringLiteral("com.example.app"), mapped)},
                                                          {QStringLiteral("com.kept"), SimulatorHome::launchEntry(QStringLiteral("com.kept"), kept)}}}});

    const TWSimulatorDevice::DataContainerMap containers = device->appsDataContainers();
    EXPECT_EQ(containers.size(), 2);
    EXPECT_EQ(containers.value(QStringLiteral("com.example.app"))->containerUID(), QStringLiteral("MARKED"));
    // The mapped container's own marker is never read.
    EXPECT_FALSE(containers.contains(QStringLiteral("com.other")));
    const std::shared_ptr<TWSimulatorDataContainer> fromMap = containers.value(QStringLiteral("com.kept"));
    ASSERT_TRUE(fromMap);
    // The directory is the path as written in the map, and the UID is the last part of that path.
    EXPECT_EQ(fromMap->containerDirectory(), kept);
    EXPECT_EQ(fromMap->containerUID(), QStringLiteral("KEPT"));
    EXPECT_EQ(fromMap->fileCount(), 1u);
}

// Only the first of six entries is complete. The others have a folder that does not exist, no
// identifier, no path, a number as identifier, or are no map at all, and each is dropped without
// harming the rest. The owner comes from the identifier inside the entry, so the outer keys "1" to
// "6" never show up.
TEST_F(TWSimulatorDataContainerTest, LaunchMapEntriesAreCheckedBeforeUse)
{
    const QString empty = home.addDataContainer(kDevice, QStringLiteral("EMPTY"), {});
    const QVariantMap user{
        {QStringLiteral("1"), SimulatorHome::launchEntry(QStringLiteral("com.empty"), empty)},
        {QStringLiteral("2"), SimulatorHome::launchEntry(QStringLiteral("com.gone"), base() + QStringLiteral("/GONE"))},
        {QStringLiteral("3"), QVariantMap{{QStringLiteral("Container"), empty}}},
        {QStringLiteral("4"), QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.nopath")}}},
        {QStringLiteral("5"), QVariantMap{{QStringLiteral("CFBundleIdentifier"), 7}, {QStringLiteral("Container"), empty}}},
        {QStringLiteral("6"), QStringLiteral("not an entry")},
    };
    home.writeLaunchMap(kDevice, QVariantMap{{QStringLiteral("User"), user}}, SimulatorHome::Format::Xml);

    const TWSimulatorDevice::DataContainerMap containers = device->appsDataContainers();
    ASSERT_EQ(containers.size(), 1);
    const std::shared_ptr<TWSimulatorDataContainer> container = containers.value(QStringLiteral("com.empty"));
    ASSERT_TRUE(container);
    // An empty container named by the map still gives a record, with zero files and no date. Code
    // that uses such a record has to cope with the missing date.
    EXPECT_EQ(container->fileCount(), 0u);
    EXPECT_EQ(container->totalFileSize(), 0u);
    EXPECT_FALSE(container->lastModifiedDate());
}

// A map entry that points to a symbolic link is never followed, not even to a real container. A
// working link is worth a warning; a dangling one is treated like a folder that is gone and
// dropped in silence.
TEST_F(TWSimulatorDataContainerTest, LaunchMapLinksAreSkippedAndOnlyLiveOnesWarned)
{
    const QString real = home.addDataContainer(kDevice, QStringLiteral("REAL"), {{QStringLiteral("f"), "1"}});
    const QString live = home.home() + QStringLiteral("/live-link");
    const QString dangling = home.home() + QStringLiteral("/dangling-link");
    ASSERT_TRUE(QFile::link(real, live));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dangling).constData()), 0);
    const QVariantMap user{
        {QStringLiteral("1"), SimulatorHome::launchEntry(QStringLiteral("com.live"), live)},
        {QStringLiteral("2"), SimulatorHome::launchEntry(QStringLiteral("com.dangling"), dangling)},
        {QStringLiteral("3"), SimulatorHome::launchEntry(QStringLiteral("com.real"), real)},
    };
    home.writeLaunchMap(kDevice, QVariantMap{{QStringLiteral("User"), user}}, SimulatorHome::Format::Binary);

    const TWSimulatorDevice::DataContainerMap containers = device->appsDataContainers();
    ASSERT_EQ(containers.size(), 1);
    ASSERT_TRUE(containers.value(QStringLiteral("com.real")));
    // The real container is reached by its own path only; the link to it neither adds a second
    // entry nor hides this one.
    EXPECT_EQ(containers.value(QStringLiteral("com.real"))->fileCount(), 1u);
    const QStringList skipped = home.logMessages().filter(QStringLiteral("symbolic link"));
    ASSERT_EQ(skipped.size(), 1) << skipped.join(u'\n').toStdString();
    // Only the end of the line is compared, as the log puts other text in front of the level.
    EXPECT_TRUE(skipped[0].endsWith(QStringLiteral("WARN Skipped container %1: it is a symbolic link").arg(live)));
}

// Whatever is wrong with the map, the marked container must still be found.
TEST_F(TWSimulatorDataContainerTest, BadLaunchMapLeavesTheMarkerRuleAlone)
{
    home.addDataContainer(kDevice, QStringLiteral("MARKED"), {{QStringLiteral(".simneedle.com.example.app"), ""}});
    QList<std::pair<QString, QByteArray>> maps = SimulatorHome::badPropertyLists();
    // These two are readable property lists of the wrong shape: User is a list instead of a map,
    // or is missing. They pass the parser and fail only when the entries are looked up.
    maps.append({QStringLiteral("User is an array"),
                 *PropertyListWriter::data(QVariantMap{{QStringLiteral("User"), QVariantList{1, 2}}}, SimulatorHome::Format::Binary)});
    maps.append({QStringLiteral("no User"),
                 *PropertyListWriter::data(QVariantMap{{QStringLiteral("System"), QVariantMap{}}}, SimulatorHome::Format::Binary)});
    for (const auto& [name, bytes] : maps) {
        // Each round replaces the map of the round before, while the marked container stays in
        // place.
        TestSupport::writeFile(device->applicationLaunchMapPath(), bytes);
        const TWSimulatorDevice::DataContainerMap containers = device->appsDataContainers();
        ASSERT_EQ(containers.size(), 1) << name.toStdString();
        EXPECT_EQ(containers.value(QStringLiteral("com.example.app"))->containerUID(), QStringLiteral("MARKED"));
    }
    // A bad launch map is passed over without a log line, unlike unusable container metadata,
    // which is reported file by file.
    EXPECT_TRUE(home.logMessages().isEmpty());
}

// The survey looks only at the direct entries of Documents and takes each one as it is: links are
// not followed and folders are not entered. Eight entries are expected: the marker, data, three
// links, two files with unusual names and the folder sub.
TEST_F(TWSimulatorDataContainerTest, OddEntriesAreCountedWithTheirOwnSize)
{
    const QString folder = documents(QStringLiteral("ODD"));
    home.addDataContainer(kDevice, QStringLiteral("ODD"), {{QStringLiteral(".simneedle.com.example.app"), ""}, {QStringLiteral("data"), "12345"}});
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(folder + QStringLiteral("/dangling")).constData()), 0);
    // The two links point to each other, so anything that tried to follow them would never reach a
    // file.
    ASSERT_EQ(::symlink("loop-b", QFile::encodeName(folder + QStringLiteral("/loop-a")).constData()), 0);
    ASSERT_EQ(::symlink("loop-a", QFile::encodeName(folder + QStringLiteral("/loop-b")).constData()), 0);
    // The name holds bytes that are not valid UTF-8, which a QString may not carry unchanged. The
    // file is therefore made with the system call and the raw bytes.
    const int odd = ::open((QFile::encodeName(folder) + "/caf\xe9\xff").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(odd, 0);
    ASSERT_EQ(::write(odd, "abc", 3), 3);
    ::close(odd);
    // 255 bytes is the usual upper limit for a single file name.
    TestSupport::writeFile(folder + u'/' + QString(255, u'n'), "1234567");
    TestSupport::makeDirectory(folder + QStringLiteral("/sub/deeper"));
    // A megabyte two levels down. If the survey went into folders, the total would reach 1 << 20
    // and break the upper bound checked below.
    TestSupport::writeFile(folder + QStringLiteral("/sub/deeper/big"), QByteArray(1 << 20, 'x'));

    const std::shared_ptr<TWSimulatorDataContainer> container = TWSimulatorDataContainer::containerFor(QStringLiteral("ODD"), base());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->fileCount(), 8u);
    // A symbolic link's own size is the length of its target text, here 7 + 6 + 6 = 19 bytes.
    const uint64_t links = uint64_t(std::strlen("nowhere") + std::strlen("loop-b") + std::strlen("loop-a"));
    // Files and links make 5 + 3 + 7 + 19 = 34 bytes. This is only a lower bound because the
    // folder sub adds its own size, which depends on the file system.
    EXPECT_GE(container->totalFileSize(), 5u + 3u + 7u + links);
    EXPECT_LT(container->totalFileSize(), uint64_t(1 << 20));
}

// A folder with very many entries must be counted in full, with no upper limit cutting the listing
// short.
TEST_F(TWSimulatorDataContainerTest, HundredThousandEntriesAreSurveyed)
{
    const QString folder = documents(QStringLiteral("MANY"));
    TestSupport::makeDirectory(folder);
    const QByteArray prefix = QFile::encodeName(folder) + "/file-";
    // Bare system calls keep the making of so many files quick. Each descriptor is closed in its
    // own round, as a process may hold only a limited number open.
    for (int index = 0; index < 100000; ++index) {
        const int descriptor = ::open((prefix + QByteArray::number(index)).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
    }
    // The marker is the only file with content, so the total must be exactly 3 bytes. It also
    // shows that a marker need not be empty to count.
    TestSupport::writeFile(folder + QStringLiteral("/.simneedle.com.example.app"), "abc");

    const std::shared_ptr<TWSimulatorDataContainer> container = TWSimulatorDataContainer::containerFor(QStringLiteral("MANY"), base());
    ASSERT_TRUE(container);
    EXPECT_EQ(container->fileCount(), 100001u);
    EXPECT_EQ(container->totalFileSize(), 3u);
    EXPECT_TRUE(container->lastModifiedDate());
}

// A Documents folder that can't be opened hides its marker, so no container is found, but one
// warning tells the user why.
TEST_F(TWSimulatorDataContainerTest, UnreadableDocumentsGiveNoContainer)
{
    home.addDataContainer(kDevice, QStringLiteral("LOCKED"), {{QStringLiteral(".simneedle.com.example.app"), ""}});
    home.addDataContainer(kDevice, QStringLiteral("OPEN"), {{QStringLiteral(".simneedle.com.example.other"), ""}});
    ASSERT_TRUE(QFile::setPermissions(documents(QStringLiteral("LOCKED")), {}));
    // The log stays writable for the ordinary user.
    TestSupport::writeFile(home.logPath(), QByteArray());
    ASSERT_TRUE(QFile::setPermissions(home.logPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    {
        // Permission bits do not hold back root, so the reads that must fail are made inside this
        // block, where ordinaryUser is alive.
        const OrdinaryUserAccess ordinaryUser(home.home());
        // The counter-check: an open container is found under the same conditions, so the null
        // result for LOCKED comes from its permissions and not from the changed user.
        EXPECT_TRUE(TWSimulatorDataContainer::containerFor(QStringLiteral("OPEN"), base()));
        EXPECT_FALSE(TWSimulatorDataContainer::containerFor(QStringLiteral("LOCKED"), base()));
    }
    // Gives the folder its access back after the block, so that it can be listed and removed
    // again.
    QFile::setPermissions(documents(QStringLiteral("LOCKED")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Counted as empty, but not without a word.
    const QStringList messages = home.logMessages();
    // Exactly one message also means that reading the OPEN container was not reported.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(
        QStringLiteral("WARN Cannot read Documents folder %1, counted as empty").arg(documents(QStringLiteral("LOCKED")))));
}

// A package is dated by the earliest date among its files and the Documents folder itself, the
// reverse of a simulator container, which takes the newest. The candidates here are 12 May 2015,
// 10 May 2016 and 12 May 2016, so the first one wins.
TEST_F(TWSimulatorDataContainerTest, PackageRecordsTheEarliestDate)
{
    const QString package = home.addPackage(QStringLiteral("com.example.app 2016.xcappdata"),
                                            SimulatorHome::packageInfo(QStringLiteral("com.example.app"), QStringLiteral("3.2")),
                                            {{QStringLiteral("old.txt"), "12345"}, {QStringLiteral("new.txt"), "123"}});
    const QString folder = package + QStringLiteral("/AppData/Documents");
    SimulatorHome::setModificationDate(folder + QStringLiteral("/old.txt"), utc(2015, 5, 12));
    SimulatorHome::setModificationDate(folder + QStringLiteral("/new.txt"), utc(2016, 5, 10));
    // The folder's date has to be set after its files exist, because adding an entry changes it.
    SimulatorHome::setModificationDate(folder, utc(2016, 5, 12));

    const std::shared_ptr<TWSimulatorDataContainer> record =
        TWSimulatorDataContainer::downloadContainerFor(QStringLiteral("com.example.app 2016.xcappdata"), home.downloadsPath());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->appIdentifier(), QStringLiteral("com.example.app"));
    EXPECT_EQ(record->containerUID(), QStringLiteral("com.example.app 2016.xcappdata"));
    // The record points to AppData inside the package, while its UID stays the file name of the
    // package.
    EXPECT_EQ(record->containerDirectory(), package + QStringLiteral("/AppData"));
    EXPECT_EQ(record->appVersion(), QStringLiteral("3.2"));
    EXPECT_EQ(record->fileCount(), 2u);
    EXPECT_EQ(record->totalFileSize(), 8u);
    EXPECT_EQ(record->lastModifiedDate(), utc(2015, 5, 12));

    // An empty folder dates the package by itself.
    QFile::remove(folder + QStringLiteral("/old.txt"));
    QFile::remove(folder + QStringLiteral("/new.txt"));
    // Removing the two files has just changed the folder's date to now, so it is set again before
    // reading.
    SimulatorHome::setModificationDate(folder, utc(2016, 1, 2));
    EXPECT_EQ(TWSimulatorDataContainer::downloadContainerFor(QStringLiteral("com.example.app 2016.xcappdata"), home.downloadsPath())
                  ->lastModifiedDate(),
              utc(2016, 1, 2));
}

// The description alone is enough for a record. Without AppData the counts are zero and the date
// is absent, yet the package is still listed.
TEST_F(TWSimulatorDataContainerTest, PackageWithoutVersionOrDocuments)
{
    const QString package = home.addPackage(QStringLiteral("p.xcappdata"),
                                            QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app")},
                                                        {QStringLiteral("XCExecutableVersion"), 3}},
                                            {}, SimulatorHome::Format::Xml);
    ASSERT_TRUE(QDir(package + QStringLiteral("/AppData")).removeRecursively());

    const std::shared_ptr<TWSimulatorDataContainer> record =
        TWSimulatorDataContainer::downloadContainerFor(QStringLiteral("p.xcappdata"), home.downloadsPath());
    ASSERT_TRUE(record);
    // The version was stored as the number 3 and not as a text, so it counts as absent instead of
    // becoming "3".
    EXPECT_FALSE(record->appVersion());
    EXPECT_EQ(record->fileCount(), 0u);
    EXPECT_EQ(record->totalFileSize(), 0u);
    EXPECT_FALSE(record->lastModifiedDate());
    // A package that does not exist gives null, unlike one that merely lacks its data.
    EXPECT_FALSE(TWSimulatorDataContainer::downloadContainerFor(QStringLiteral("missing.xcappdata"), home.downloadsPath()));
}

using Source = TWSimulatorDataContainer::Source;

// Walks through all seven combinations of the three sources for one identifier. The marker wins
// wherever it is present, and the map wins over the metadata.
TEST_F(TWSimulatorDataContainerTest, MarkerThenMapThenMetadata)
{
    const QString identifier = QStringLiteral("com.example.app");
    // The three flags say which sources are written for a row, and the last two columns name the
    // container and the source that must win. Each source gets a container of its own, so the UID
    // alone shows which one was taken.
    const struct {
        const char* name;
        bool marker;
        bool map;
        bool metadata;
        const char* winner;
        Source source;
    } cases[] = {
        {"marker alone", true, false, false, "MARKED", Source::Marker},
        {"map alone", false, true, false, "MAPPED", Source::Map},
        {"metadata alone", false, false, true, "DESCRIBED", Source::Metadata},
        {"marker against map", true, true, false, "MARKED", Source::Marker},
        {"map against metadata", false, true, true, "MAPPED", Source::Map},
        {"marker against metadata", true, false, true, "MARKED", Source::Marker},
        {"all three", true, true, true, "MARKED", Source::Marker},
    };
    int index = 0;
    for (const auto& row : cases) {
        // Every row has its own device, since containers left over from an earlier row would
        // otherwise compete as well.
        const QString deviceName = QStringLiteral("ROW-%1").arg(index++);
        home.addDevice(deviceName, SimulatorHome::deviceInfo(QStringLiteral("iPhone"), deviceName, QStringLiteral("r.iOS-9-3")));
        if (row.marker)
            home.addDataContainer(deviceName, QStringLiteral("MARKED"), {{QStringLiteral(".simneedle.") + identifier, ""}});
        if (row.map) {
            // This container has no marker, so only the map can tie it to the application.
            const QString mapped = home.addDataContainer(deviceName, QStringLiteral("MAPPED"), {{QStringLiteral("a"), "12"}});
            home.writeLaunchMap(deviceName, QVariantMap{{QStringLiteral("User"),
                                                         QVariantMap{{identifier, SimulatorHome::launchEntry(identifier, mapped)}}}});
        }
        if (row.metadata)
            SimulatorHome::writeContainerMetadata(home.addDataContainer(deviceName, QStringLiteral("DESCRIBED"), {}), identifier);

        const TWSimulatorDevice::DataContainerMap containers = TWSimulatorDevice(deviceName, home.devicesSet()).appsDataContainers();
        // All sources name the same identifier, so there is one entry however many containers were
        // written; the losing ones are not listed under any other key.
        ASSERT_EQ(containers.size(), 1) << row.name;
        const std::shared_ptr<TWSimulatorDataContainer> container = containers.value(identifier);
        ASSERT_TRUE(container) << row.name;
        EXPECT_EQ(container->containerUID(), QString::fromUtf8(row.winner)) << row.name;
        EXPECT_EQ(container->source(), row.source) << row.name;
    }
    // Being outranked is normal and not reported, and neither is a container that has no metadata
    // file.
    EXPECT_TRUE(home.logMessages().isEmpty());
}

// A container that the map or a marker has already claimed is not asked for its metadata, so it
// can't turn up under a second identifier. The expected owners are com.mapped, com.marked and
// com.new.
TEST_F(TWSimulatorDataContainerTest, AContainerIsClaimedByItsFirstSourceOnly)
{
    // The map's container and the marked container carry metadata naming other applications: not read.
    const QString mapped = home.addDataContainer(kDevice, QStringLiteral("MAPPED"), {});
    SimulatorHome::writeContainerMetadata(mapped, QStringLiteral("com.described.mapped"));
    SimulatorHome::writeContainerMetadata(
        home.addDataContainer(kDevice, QStringLiteral("MARKED"), {{QStringLiteral(".simneedle.com.marked"), ""}}),
        QStringLiteral("com.described.marked"));
    home.writeLaunchMap(kDevice, QVariantMap{{QStringLiteral("User"),
                                              QVariantMap{{QStringLiteral("a"), SimulatorHome::launchEntry(QStringLiteral("com.mapped"), mapped)}}}});
    // Metadata alone ties a container whose Documents is missing, and the last one listed wins.
    SimulatorHome::writeContainerMetadata(home.dataContainerPath(kDevice, QStringLiteral("A-OLD")), QStringLiteral("com.new"));
    // A-OLD and B-NEW name the same owner. B-NEW comes later in the listing and replaces the
    // other; the names decide this, not any date.
    const QString newer = home.dataContainerPath(kDevice, QStringLiteral("B-NEW"));
    SimulatorHome::writeContainerMetadata(newer, QStringLiteral("com.new"), SimulatorHome::Format::Xml);

    const TWSimulatorDevice::DataContainerMap containers = device->appsDataContainers();
    // Three keys mean that neither com.described.mapped nor com.described.marked got in.
    EXPECT_EQ(QStringList(containers.keyBegin(), containers.keyEnd()).size(), 3);
    EXPECT_EQ(containers.value(QStringLiteral("com.mapped"))->containerUID(), QStringLiteral("MAPPED"));
    EXPECT_EQ(containers.value(QStringLiteral("com.marked"))->containerUID(), QStringLiteral("MARKED"));
    const std::shared_ptr<TWSimulatorDataContainer> described = containers.value(QStringLiteral("com.new"));
    ASSERT_TRUE(described);
    EXPECT_EQ(described->containerDirectory(), newer);
    // No Documents folder was made here, so the record has zero files and no date, but it is kept
    // because the metadata names an owner.
    EXPECT_EQ(described->fileCount(), 0u);
    EXPECT_FALSE(described->lastModifiedDate());
    EXPECT_FALSE(described->appVersion());
}

// Metadata that can't be used leaves its container without an owner and is reported once with its
// path, so the user can find it.
TEST_F(TWSimulatorDataContainerTest, UnusableMetadataIsSkippedWithALogLine)
{
    QList<std::pair<QString, QByteArray>> metadata = SimulatorHome::badPropertyLists();
    // Besides the broken lists there are three that parse well but give no usable owner: the
    // identifier is missing, is a list, or is empty.
    metadata.append({QStringLiteral("no identifier"),
                     *PropertyListWriter::data(QVariantMap{{QStringLiteral("MCMMetadataContentClass"), 2}}, SimulatorHome::Format::Binary)});
    metadata.append({QStringLiteral("identifier not a text"),
                     *PropertyListWriter::data(QVariantMap{{QStringLiteral("MCMMetadataIdentifier"), QVariantList{1}}}, SimulatorHome::Format::Xml)});
    metadata.append({QStringLiteral("empty identifier"),
                     *PropertyListWriter::data(QVariantMap{{QStringLiteral("MCMMetadataIdentifier"), QString()}}, SimulatorHome::Format::Xml)});
    QStringList paths;
    int index = 0;
    for (const auto& [name, bytes] : metadata) {
        // The containers hold an ordinary file but no marker, so metadata is the only source left
        // for them and is sure to be read.
        const QString path = home.addDataContainer(kDevice, QStringLiteral("BAD-%1").arg(index++), {{QStringLiteral("f"), "1"}})
            + QStringLiteral("/.com.apple.mobile_container_manager.metadata.plist");
        TestSupport::writeFile(path, bytes);
        paths.append(path);
    }
    // A pipe in place of the metadata must not block the scan.
    const QString pipe = home.addDataContainer(kDevice, QStringLiteral("PIPE"), {})
        + QStringLiteral("/.com.apple.mobile_container_manager.metadata.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    paths.append(pipe);
    // The name sorts behind the BAD and PIPE containers. A scan that gave up at the first bad one
    // would never get here.
    home.addDataContainer(kDevice, QStringLiteral("ZZ-MARKED"), {{QStringLiteral(".simneedle.com.example.app"), ""}});

    const TWSimulatorDevice::DataContainerMap containers = device->appsDataContainers();
    ASSERT_EQ(containers.size(), 1);
    EXPECT_EQ(containers.value(QStringLiteral("com.example.app"))->containerUID(), QStringLiteral("ZZ-MARKED"));
    const QStringList messages = home.logMessages();
    // Together with the loop below this proves exactly one line for each path: the totals match
    // and every path is found once.
    ASSERT_EQ(messages.size(), paths.size());
    for (const QString& path : paths)
        EXPECT_EQ(messages.filter(QStringLiteral("WARN Skipped container metadata %1: cannot be read or names no owner").arg(path)).size(), 1)
            << path.toStdString();
}

// Thousands of map entries may point to the same folder, and listing it again for each would make
// the scan very slow. The survey is therefore done once and its result used for every entry.
TEST_F(TWSimulatorDataContainerTest, PaddedLaunchMapSurveysTheContainerOnce)
{
    SimulatorHome::Files files;
    // 200 files of two bytes each, which gives the 400 bytes expected below.
    for (int index = 0; index < 200; ++index)
        files.insert(QStringLiteral("file-%1").arg(index), "12");
    const QString shared = home.addDataContainer(kDevice, QStringLiteral("SHARED"), files);
    QVariantMap user;
    // Every round adds another application with the same folder, so one survey has to answer for
    // all of them.
    for (int index = 0; index < 2000; ++index) {
        const QString identifier = QStringLiteral("com.pad.app%1").arg(index);
        user.insert(identifier, SimulatorHome::launchEntry(identifier, shared));
    }
    // Spellings of the same folder count as that folder.
    user.insert(QStringLiteral("dot"), SimulatorHome::launchEntry(QStringLiteral("com.pad.dot"), shared + QStringLiteral("/./")));
    user.insert(QStringLiteral("slash"), SimulatorHome::launchEntry(QStringLiteral("com.pad.slash"), base() + QStringLiteral("//SHARED")));
    home.writeLaunchMap(kDevice, QVariantMap{{QStringLiteral("User"), user}});

    // Handed in by the test so that it can count afterwards how many folders were really surveyed.
    TWDocumentsSurveys surveys;
    const TWSimulatorDevice::DataContainerMap containers = device->appsDataContainers(surveys);
    // 2000 numbered entries plus the two with other spellings of the path. Each application keeps
    // its own entry although the folder is shared.
    EXPECT_EQ(containers.size(), 2002);
    EXPECT_EQ(containers.value(QStringLiteral("com.pad.app1999"))->fileCount(), 200u);
    EXPECT_EQ(containers.value(QStringLiteral("com.pad.slash"))->totalFileSize(), 400u);
    // A count of 3 would mean that "/./" and "//" were taken for different folders, and about 2000
    // that nothing was shared.
    EXPECT_EQ(surveys.count(), 1u);
}

// The next unit starts only above 1024 of the current one, not at it: 1024 stays "1024.0 b", while
// 1025 is divided once and gives "1.0 Kb". The same holds at 1048576 and 1048577.
TEST(TWSimulatorDataContainer, SizeTextUsesStrictBinarySteps)
{
    // The last two rows show that Gb is the largest unit: 5120 Gb is not turned into a bigger one,
    // and the largest 64-bit value divided by 2^30 rounds to 2^34, which is 17179869184.
    const struct {
        uint64_t size;
        const char* expected;
    } cases[] = {
        {0, "0.0 b"},          {1024, "1024.0 b"},     {1025, "1.0 Kb"},
        {1536, "1.5 Kb"},      {1048576, "1024.0 Kb"}, {1048577, "1.0 Mb"},
        {5497558138880ULL, "5120.0 Gb"}, {UINT64_MAX, "17179869184.0 Gb"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(withSize(row.size)->formatTotalFileSize(), QString::fromUtf8(row.expected)) << row.size;
}

}
