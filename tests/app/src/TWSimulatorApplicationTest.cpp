/*
 * Checks how an application record is built from a simulator's folders: its bundle, names and
 * versions, icons, place in the sort order, and the data containers and downloaded packages tied
 * to it. A test writes its folders first and then reads them, because a record keeps what it found
 * at that moment. The fixture offers two ways in: read() looks up one application by its bundle
 * UID, while scan() reads the whole device and so also covers order, containers and packages. A
 * few tests need no disk and hand container records straight to the notice methods.
 */
#include "TWSimulatorApplication.h"

#include "SimulatorHome.h"
#include "TWDecodedImages.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Passed both as the device's own name and inside its description, so that the two agree.
const QString kDevice = QStringLiteral("DEVICE-1");

// The width serves as a mark: tests write files of different widths and learn from icon().width()
// which one was chosen. The height of 1 makes the number of pixels equal to the width, which the
// pixel limit test counts on.
QByteArray pngOfSize(int width)
{
    QImage image(width, 1, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array holds the whole picture once save() is
    // done.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QVariantMap iconSet(const QStringList& files)
{
    return {{QStringLiteral("CFBundlePrimaryIcon"), QVariantMap{{QStringLiteral("CFBundleIconFiles"), files}}}};
}

// A fixed zone keeps the dates the same on a machine in any time zone.
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

// googletest makes a new fixture object for each test, so files written by one test are not seen
// by the next.
class TWSimulatorApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works below a home
        // that could not be made.
        ASSERT_TRUE(home.isValid());
        home.addDevice(kDevice, SimulatorHome::deviceInfo(QStringLiteral("iPhone 6s"), kDevice, QStringLiteral("r.iOS-9-3")));
    }

    // Every call gives a new picture of the disk, while a device from an earlier call keeps its
    // old one. The pointer is to be checked before use.
    std::shared_ptr<TWSimulatorDevice> scan() { return home.readDevice(kDevice); }

    // Makes a new device for each call, so the bundle is read from disk again. The device stays in
    // the member for comparison with application->device(); the next read() replaces it, so
    // compare before reading another application.
    std::shared_ptr<TWSimulatorApplication> read(const QString& bundleUID)
    {
        device = std::make_shared<TWSimulatorDevice>(kDevice, home.devicesSet());
        return TWSimulatorApplication::applicationFor(device, bundleUID);
    }

    SimulatorHome home;
    std::shared_ptr<TWSimulatorDevice> device;
};

// Aardvark.app sorts ahead of BundleMetadata.plist and Zebra.app behind it. Picking the bundle by
// its place in the listing would therefore fail in one of the two rounds; the entry has to be
// recognised by what it is.
TEST_F(TWSimulatorApplicationTest, BundleDirectoryIsTheEntryWithInfoPlist)
{
    for (const QString& bundle : {QStringLiteral("Aardvark.app"), QStringLiteral("Zebra.app")}) {
        const QString uid = QStringLiteral("UID-") + bundle;
        const QString container = home.bundleContainerPath(kDevice, uid);
        TestSupport::writeFile(container + QStringLiteral("/BundleMetadata.plist"), "metadata");
        TestSupport::writeFile(container + QStringLiteral("/iTunesMetadata.plist"), "metadata");
        home.addApplication(kDevice, uid, SimulatorHome::appInfo(QStringLiteral("com.example.app"), bundle), bundle);

        const std::shared_ptr<TWSimulatorApplication> application = read(uid);
        EXPECT_EQ(application->bundleDirectory(), bundle);
        EXPECT_EQ(application->bundleUID(), uid);
        EXPECT_EQ(application->appBundleUID(), uid);
        EXPECT_EQ(application->bundlePath(), container + u'/' + bundle);
        EXPECT_EQ(application->infofile(), container + u'/' + bundle + QStringLiteral("/Info.plist"));
        EXPECT_EQ(application->appIdentifier(), QStringLiteral("com.example.app"));
        // Compares pointers: the application must hand back the very device it was looked up with,
        // not an equal one.
        EXPECT_EQ(application->device(), device);
    }
}

// CFBundleDisplayName comes before CFBundleName, and without a usable name there is no value at
// all. Version and build instead fall back to the text "None", so callers can't tell a missing
// version from one that is literally "None".
TEST_F(TWSimulatorApplicationTest, NamesVersionAndBuildFallBack)
{
    QVariantMap full = SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"),
                                              QStringLiteral("2.1"), QStringLiteral("417"));
    full.insert(QStringLiteral("CFBundleDisplayName"), QStringLiteral("Shown"));
    home.addApplication(kDevice, QStringLiteral("FULL"), full, QStringLiteral("App.app"), SimulatorHome::Format::Xml);
    home.addApplication(kDevice, QStringLiteral("NAME"), SimulatorHome::appInfo(QStringLiteral("n"), QStringLiteral("Plain")));
    // Values of the wrong type count as absent and are not converted: the build number 42 is a
    // number and not a text, so build() gives "None" rather than "42", and the list under
    // CFBundleName gives no name.
    home.addApplication(kDevice, QStringLiteral("BARE"),
                        QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.bare")},
                                    {QStringLiteral("CFBundleVersion"), 42},
                                    {QStringLiteral("CFBundleName"), QVariantList{}}});

    const std::shared_ptr<TWSimulatorApplication> shown = read(QStringLiteral("FULL"));
    EXPECT_EQ(shown->applicationName(), QStringLiteral("Shown"));
    EXPECT_EQ(shown->displayName(), QStringLiteral("Shown"));
    EXPECT_EQ(shown->version(), QStringLiteral("2.1"));
    EXPECT_EQ(shown->build(), QStringLiteral("417"));
    // The display name does not hide the raw entry: asking for the key itself still gives
    // "Example".
    EXPECT_EQ(shown->infoForKey(QStringLiteral("CFBundleName"), QStringLiteral("x")), QStringLiteral("Example"));

    EXPECT_EQ(read(QStringLiteral("NAME"))->applicationName(), QStringLiteral("Plain"));

    const std::shared_ptr<TWSimulatorApplication> bare = read(QStringLiteral("BARE"));
    // The property list as a whole was readable, so info() is set although the name, version and
    // build are not usable.
    EXPECT_TRUE(bare->info());
    EXPECT_FALSE(bare->applicationName());
    EXPECT_EQ(bare->version(), QStringLiteral("None"));
    EXPECT_EQ(bare->build(), QStringLiteral("None"));
}

// Four ways for a bundle to fail: a file where the container folder belongs, an empty container, a
// bundle folder without Info.plist, and no container at all. The lookup must still return an
// application each time, as the loop uses the pointer unchecked.
TEST_F(TWSimulatorApplicationTest, UnreadableBundlesGiveAnApplicationWithoutInfo)
{
    TestSupport::writeFile(home.bundleContainerPath(kDevice, QStringLiteral("STRAY")), "a stray file");
    TestSupport::makeDirectory(home.bundleContainerPath(kDevice, QStringLiteral("EMPTY")));
    TestSupport::writeFile(home.bundleContainerPath(kDevice, QStringLiteral("NOINFO")) + QStringLiteral("/App.app/App"), "binary");

    for (const QString& uid : {QStringLiteral("STRAY"), QStringLiteral("EMPTY"), QStringLiteral("NOINFO"), QStringLiteral("MISSING")}) {
        const std::shared_ptr<TWSimulatorApplication> application = read(uid);
        EXPECT_FALSE(application->info()) << uid.toStdString();
        EXPECT_FALSE(application->applicationName());
        EXPECT_EQ(application->appIdentifier(), QStringLiteral("None"));
        EXPECT_EQ(application->version(), QStringLiteral("None"));
        EXPECT_EQ(application->build(), QStringLiteral("None"));
    }
    // Without a bundle directory, bundlePath() falls back to the container folder itself.
    EXPECT_FALSE(read(QStringLiteral("EMPTY"))->bundleDirectory());
    EXPECT_EQ(read(QStringLiteral("EMPTY"))->bundlePath(), home.bundleContainerPath(kDevice, QStringLiteral("EMPTY")));
    // The bundle folder is reported even though its Info.plist is missing, so a set
    // bundleDirectory() does not promise that info() is set too.
    EXPECT_EQ(read(QStringLiteral("NOINFO"))->bundleDirectory(), QStringLiteral("App.app"));
}

// Each container holds A.app with a broken Info.plist and B.app with a good one. The search must
// end at A.app: going on to B.app would show "com.later" as the identifier of a container whose
// first bundle is damaged.
TEST_F(TWSimulatorApplicationTest, BadInfoPlistLeavesInfoAbsentAndStopsAtThatBundle)
{
    // Numbers the containers, so that every bad list gets one of its own and no round finds the
    // files of another.
    int index = 0;
    for (const auto& [name, bytes] : SimulatorHome::badPropertyLists()) {
        const QString uid = QStringLiteral("BAD%1").arg(index++);
        const QString container = home.bundleContainerPath(kDevice, uid);
        TestSupport::writeFile(container + QStringLiteral("/A.app/Info.plist"), bytes);
        home.addApplication(kDevice, uid, SimulatorHome::appInfo(QStringLiteral("com.later"), QStringLiteral("Later")),
                            QStringLiteral("B.app"));

        const std::shared_ptr<TWSimulatorApplication> application = read(uid);
        EXPECT_FALSE(application->info()) << name.toStdString();
        EXPECT_EQ(application->bundleDirectory(), QStringLiteral("A.app")) << name.toStdString();
        EXPECT_EQ(application->appIdentifier(), QStringLiteral("None")) << name.toStdString();
    }
}

// Names are tried in the order of the list, for each name the "@2x" file before the plain one, and
// the first name that gives an image ends the search. If there is a usable iPad set, it goes ahead
// of the general one.
TEST_F(TWSimulatorApplicationTest, IconsPreferTheHighResolutionFileAndTheIpadSet)
{
    QVariantMap info = SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"));
    // Missing has no file, Broken has a bad "@2x" file, and Plain exists only as Plain.png with
    // width 3. The search ends there, so neither Icon60 file is reached and the expected width is
    // 3.
    info.insert(QStringLiteral("CFBundleIcons"),
                iconSet({QStringLiteral("Missing"), QStringLiteral("Broken"), QStringLiteral("Plain"),
                         QStringLiteral("Icon60")}));
    const QString bundle = home.addApplication(kDevice, QStringLiteral("ICONS"), info);
    // A high-resolution file that is no image stands for its name: the plain file beside it is not tried.
    TestSupport::writeFile(bundle + QStringLiteral("/Broken@2x.png"), "not an image");
    TestSupport::writeFile(bundle + QStringLiteral("/Broken.png"), pngOfSize(5));
    TestSupport::writeFile(bundle + QStringLiteral("/Plain.png"), pngOfSize(3));
    TestSupport::writeFile(bundle + QStringLiteral("/Icon60@2x.png"), pngOfSize(2));
    TestSupport::writeFile(bundle + QStringLiteral("/Icon60.png"), pngOfSize(1));

    const std::shared_ptr<TWSimulatorApplication> application = read(QStringLiteral("ICONS"));
    ASSERT_TRUE(application->firstIconForInfo(QStringLiteral("CFBundleIcons")));
    EXPECT_EQ(application->firstIconForInfo(QStringLiteral("CFBundleIcons"))->width(), 3);
    EXPECT_EQ(application->icon().width(), 3);
    // The bundle has no iPad set yet, so asking for that key gives no value instead of falling
    // back to the general set.
    EXPECT_FALSE(application->firstIconForInfo(QStringLiteral("CFBundleIcons~ipad")));

    // The same info map is changed and used again for the next two bundles. Here only Icon60 is
    // listed, with width 2 for the "@2x" file and 1 for the plain one, so 2 shows the preference.
    info.insert(QStringLiteral("CFBundleIcons"), iconSet({QStringLiteral("Icon60")}));
    const QString highBundle = home.addApplication(kDevice, QStringLiteral("HIGH"), info);
    TestSupport::writeFile(highBundle + QStringLiteral("/Icon60@2x.png"), pngOfSize(2));
    TestSupport::writeFile(highBundle + QStringLiteral("/Icon60.png"), pngOfSize(1));
    const std::shared_ptr<TWSimulatorApplication> high = read(QStringLiteral("HIGH"));
    EXPECT_EQ(high->icon().width(), 2);

    // CFBundleIcons is still in the map, so PAD carries both sets. Pad.png wins with width 7
    // although the general set offers a high-resolution file: the choice of set comes before the
    // choice of resolution.
    info.insert(QStringLiteral("CFBundleIcons~ipad"), iconSet({QStringLiteral("Pad")}));
    const QString padBundle = home.addApplication(kDevice, QStringLiteral("PAD"), info);
    TestSupport::writeFile(padBundle + QStringLiteral("/Icon60@2x.png"), pngOfSize(2));
    TestSupport::writeFile(padBundle + QStringLiteral("/Pad.png"), pngOfSize(7));
    EXPECT_EQ(read(QStringLiteral("PAD"))->icon().width(), 7);

    // The scan decoded the icon; the window's icon() reads nothing.
    QFile::remove(highBundle + QStringLiteral("/Icon60@2x.png"));
    EXPECT_EQ(high->icon().width(), 2);
    // A fresh read finds only Icon60.png. A missing "@2x" file lets the plain one be tried, unlike
    // one that is there but is no image.
    EXPECT_EQ(read(QStringLiteral("HIGH"))->icon().width(), 1);
}

// The first three names each lead to an "@2x" entry that must be refused: a pipe, a folder and a
// file over the size limit. Width 6 shows that the search went on to Good each time. Opening the
// pipe in the ordinary way would hang this test instead of failing it.
TEST_F(TWSimulatorApplicationTest, IconsThatAreNoRegularFilesAreSkippedWithoutBlocking)
{
    QVariantMap info = SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"));
    info.insert(QStringLiteral("CFBundleIcons"),
                iconSet({QStringLiteral("Pipe"), QStringLiteral("Folder"), QStringLiteral("Huge"), QStringLiteral("Good")}));
    const QString bundle = home.addApplication(kDevice, QStringLiteral("ODD"), info);
    // A pipe without a writer blocks an ordinary open for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(bundle + QStringLiteral("/Pipe@2x.png")).constData(), 0644), 0);
    TestSupport::makeDirectory(bundle + QStringLiteral("/Folder@2x.png"));
    TestSupport::writeFile(bundle + QStringLiteral("/Huge@2x.png"), pngOfSize(1));
    // Growing the file with truncate() adds zero bytes behind the picture, whose own data stays
    // whole at the front. The limit plus one byte is the smallest size to be refused; if it were
    // accepted, the icon would have width 1.
    ASSERT_EQ(::truncate(QFile::encodeName(bundle + QStringLiteral("/Huge@2x.png")).constData(),
                         TWSimulatorApplication::kMaximumIconFileSize + 1),
              0);
    TestSupport::writeFile(bundle + QStringLiteral("/Good.png"), pngOfSize(6));

    EXPECT_EQ(read(QStringLiteral("ODD"))->icon().width(), 6);
}

// Two applications with byte for byte the same icon file must share one decoded image, so that
// many equal icons do not each take memory.
TEST_F(TWSimulatorApplicationTest, EqualIconFilesShareOneImage)
{
    QVariantMap info = SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"));
    info.insert(QStringLiteral("CFBundleIcons"), iconSet({QStringLiteral("Icon")}));
    const QByteArray png = pngOfSize(9);
    for (const QString& uid : {QStringLiteral("ONE"), QStringLiteral("TWO")})
        TestSupport::writeFile(home.addApplication(kDevice, uid, info) + QStringLiteral("/Icon@2x.png"), png);

    // This image is still held while the second application is read, so sharing is checked with
    // the first one in use.
    const QImage first = read(QStringLiteral("ONE"))->icon();
    const QImage second = read(QStringLiteral("TWO"))->icon();
    EXPECT_EQ(first.width(), 9);
    // Copies of one QImage have the same cacheKey, while two separate decodes differ even when
    // every pixel is equal. A plain comparison of the images would pass without any sharing.
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
}

TEST_F(TWSimulatorApplicationTest, IconsWithTooManyPixelsAreNotDecoded)
{
    QVariantMap info = SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"));
    info.insert(QStringLiteral("CFBundleIcons"), iconSet({QStringLiteral("Wide"), QStringLiteral("Good")}));
    const QString bundle = home.addApplication(kDevice, QStringLiteral("WIDE"), info);
    // With a height of 1, this width is exactly one pixel over the limit. The picture is passed
    // over like an unreadable one, and the next name gives width 3.
    TestSupport::writeFile(bundle + QStringLiteral("/Wide@2x.png"), pngOfSize(int(TWDecodedImages::kMaximumPixels) + 1));
    TestSupport::writeFile(bundle + QStringLiteral("/Good@2x.png"), pngOfSize(3));
    EXPECT_EQ(read(QStringLiteral("WIDE"))->icon().width(), 3);
}

TEST_F(TWSimulatorApplicationTest, WithoutIconsTheMissingImageIsUsed)
{
    QVariantMap info = SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"));
    // One entry is a text where a map belongs, and the other is a map without CFBundlePrimaryIcon.
    // Both must be treated like an absent set.
    info.insert(QStringLiteral("CFBundleIcons"), QStringLiteral("wrong type"));
    info.insert(QStringLiteral("CFBundleIcons~ipad"), QVariantMap{{QStringLiteral("set"), 5}});
    home.addApplication(kDevice, QStringLiteral("NOICON"), info);

    const QImage expected = TestSupport::inventoryArtwork(QStringLiteral("missing"));
    // Two null images compare equal, so without this check the comparisons below could pass with
    // no picture at all.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(read(QStringLiteral("NOICON"))->icon(), expected);
    // No bundle was written under this UID; an application without any info gets the same picture.
    EXPECT_EQ(read(QStringLiteral("NOTHING"))->icon(), expected);
}

// Applications with data come first, newest first, which puts B before A. The others follow by
// name with capitals ahead of small letters, so C comes before beta; ignoring case would give
// Alpha, beta, C. The one without a name is last.
TEST_F(TWSimulatorApplicationTest, OrderIsRecentDataFirstThenNames)
{
    const QString today = QStringLiteral("TODAY"), yesterday = QStringLiteral("YESTERDAY");
    home.addApplication(kDevice, QStringLiteral("U-A"), SimulatorHome::appInfo(QStringLiteral("com.a"), QStringLiteral("A")));
    home.addApplication(kDevice, QStringLiteral("U-B"), SimulatorHome::appInfo(QStringLiteral("com.b"), QStringLiteral("B")));
    home.addApplication(kDevice, QStringLiteral("U-C"), SimulatorHome::appInfo(QStringLiteral("com.c"), QStringLiteral("C")));
    home.addApplication(kDevice, QStringLiteral("U-beta"), SimulatorHome::appInfo(QStringLiteral("com.beta"), QStringLiteral("beta")));
    home.addApplication(kDevice, QStringLiteral("U-Alpha"), SimulatorHome::appInfo(QStringLiteral("com.alpha"), QStringLiteral("Alpha")));
    TestSupport::makeDirectory(home.bundleContainerPath(kDevice, QStringLiteral("U-nameless")));
    const QString a = home.addDataContainer(kDevice, yesterday, {{QStringLiteral(".simneedle.com.a"), ""}});
    const QString b = home.addDataContainer(kDevice, today, {{QStringLiteral(".simneedle.com.b"), ""}});
    // The marker is the only file in each container, so its date becomes the container's date. It
    // has to be set after the file is written, since writing stamps the current time.
    SimulatorHome::setModificationDate(a + QStringLiteral("/Documents/.simneedle.com.a"), utc(2016, 5, 11));
    SimulatorHome::setModificationDate(b + QStringLiteral("/Documents/.simneedle.com.b"), utc(2016, 5, 12));

    const std::shared_ptr<TWSimulatorDevice> scanned = scan();
    ASSERT_TRUE(scanned);
    QStringList order;
    for (const auto& application : *scanned->applications())
        order.append(application->applicationName().value_or(QStringLiteral("-")));
    EXPECT_EQ(order, (QStringList{QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("Alpha"),
                                  QStringLiteral("C"), QStringLiteral("beta"), QStringLiteral("-")}));
    // The container must have reached the right application: com.b owns the newer one and stands
    // first.
    EXPECT_EQ(scanned->applicationAtIndex(0)->lastDataContainer()->containerUID(), today);
}

// Having data at all is not enough to share first place: a container without a date ranks below
// one with a date. Both directions are compared, as sorting needs the two answers to be opposite.
TEST_F(TWSimulatorApplicationTest, UndatedDataSortsAfterDatedData)
{
    const auto dated = std::make_shared<TWSimulatorDataContainer>(QStringLiteral("a"), QStringLiteral("A"), utc(2016, 1, 1),
                                                                  QStringLiteral("/a"), std::nullopt, 0, 1);
    const auto undated = std::make_shared<TWSimulatorDataContainer>(QStringLiteral("b"), QStringLiteral("B"), std::nullopt,
                                                                    QStringLiteral("/b"), std::nullopt, 0, 0);
    const auto first = std::make_shared<TWSimulatorApplication>(nullptr, QStringLiteral("1"));
    const auto second = std::make_shared<TWSimulatorApplication>(nullptr, QStringLiteral("2"));
    first->noticeDataContainer(dated);
    second->noticeDataContainer(undated);
    EXPECT_EQ(first->compareToApplication(*second), std::weak_ordering::less);
    EXPECT_EQ(second->compareToApplication(*first), std::weak_ordering::greater);
    // The dated record now takes the place of the undated one. With the same container on both
    // sides and no names the two are equivalent; the differing UIDs "1" and "2" do not break the
    // tie.
    second->noticeDataContainer(dated);
    EXPECT_EQ(first->compareToApplication(*second), std::weak_ordering::equivalent);
}

TEST_F(TWSimulatorApplicationTest, DataContainerIsWhatTheScanFound)
{
    home.addApplication(kDevice, QStringLiteral("U"), SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("E")));
    // A container is tied to its application by a file named ".simneedle." plus the bundle
    // identifier. That marker is counted like any other file, hence a fileCount of 2.
    const QString container = home.addDataContainer(kDevice, QStringLiteral("C1"),
                                                    {{QStringLiteral(".simneedle.com.example.app"), ""}, {QStringLiteral("a"), "123"}});
    const std::shared_ptr<TWSimulatorDevice> scanned = scan();
    ASSERT_TRUE(scanned);
    const std::shared_ptr<TWSimulatorApplication> application = scanned->applicationAtIndex(0);
    const std::shared_ptr<TWSimulatorDataContainer> found = application->dataContainer();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->containerUID(), QStringLiteral("C1"));
    EXPECT_EQ(found->fileCount(), 2u);
    EXPECT_EQ(found->source(), TWSimulatorDataContainer::Source::Marker);
    EXPECT_EQ(application->lastDataContainer(), found);

    // The window asks again after the container vanished: the answer is the snapshot's, until the next scan.
    ASSERT_TRUE(QDir(container).removeRecursively());
    // Compares pointers, so this also rules out a newly built record with the same content.
    EXPECT_EQ(application->dataContainer(), found);
    EXPECT_FALSE(scan()->applicationAtIndex(0)->dataContainer());
}

// Adds one application, com.example.app, to the device of the base fixture, so that it is the one
// at index 0 after a scan.
class TWSimulatorApplicationDownloads : public TWSimulatorApplicationTest {
protected:
    void SetUp() override
    {
        // The base class has to go first: it adds the device that the application is placed in.
        TWSimulatorApplicationTest::SetUp();
        home.addApplication(kDevice, QStringLiteral("U"), SimulatorHome::appInfo(QStringLiteral("com.example.app"), QStringLiteral("E")));
    }

    // Turns the packages into their file names for easy comparison. No list and an empty list both
    // come out empty here, so a test that cares about the difference has to look at the optional
    // itself.
    static QStringList names(const std::optional<TWSimulatorApplication::DataContainerList>& packages)
    {
        QStringList result;
        for (const auto& package : packages.value_or(TWSimulatorApplication::DataContainerList()))
            result.append(package->containerUID());
        return result;
    }
};

// Two rules pick packages. After a scan the list holds those whose description records the
// application's identifier; findDownloadContainers() goes by file names starting with it. In both
// cases the name must end in "xcappdata" and the description must name an identifier.
TEST_F(TWSimulatorApplicationDownloads, RefreshMatchesByRecordedIdentifierSelectionByFileName)
{
    home.addPackage(QStringLiteral("com.example.app 2016-01-01.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {});
    // Found by the first rule only, as its file name says nothing about the application.
    home.addPackage(QStringLiteral("other.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {});
    // The opposite case: the description names another application, but "com.example.app" is also
    // the start of "com.example.application", so the file name rule takes it.
    home.addPackage(QStringLiteral("com.example.application 2016.xcappdata"),
                    SimulatorHome::packageInfo(QStringLiteral("com.example.application")), {});
    // Has a hyphen where the dot of the extension would be and is still accepted by both rules,
    // while the .zip below is refused by both.
    home.addPackage(QStringLiteral("com.example.app-notes-xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {});
    home.addPackage(QStringLiteral("com.example.app.zip"), SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {});
    // The file name fits, but the description names no identifier, so even the file name rule
    // leaves it out.
    home.addPackage(QStringLiteral("com.example.app nameless.xcappdata"),
                    QVariantMap{{QStringLiteral("XCExecutableVersion"), QStringLiteral("1")}}, {});

    const std::shared_ptr<TWSimulatorDevice> scanned = scan();
    ASSERT_TRUE(scanned);
    const std::shared_ptr<TWSimulatorApplication> application = scanned->applicationAtIndex(0);
    EXPECT_EQ(names(application->downloadContainers()),
              (QStringList{QStringLiteral("com.example.app 2016-01-01.xcappdata"),
                           QStringLiteral("com.example.app-notes-xcappdata"), QStringLiteral("other.xcappdata")}));

    // The selection's list was picked out by the scan: packages dropped in since count from the next scan.
    home.addPackage(QStringLiteral("com.example.app later.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.app")), {});
    const std::optional<TWSimulatorApplication::DataContainerList> selected = application->findDownloadContainers();
    const QStringList expected{QStringLiteral("com.example.app 2016-01-01.xcappdata"),
                               QStringLiteral("com.example.app-notes-xcappdata"),
                               QStringLiteral("com.example.application 2016.xcappdata")};
    EXPECT_EQ(names(selected), expected);
    // Asking for the selection also replaces the stored list: from now on downloadContainers()
    // gives the packages found by file name, and "other.xcappdata" is gone from it.
    EXPECT_EQ(names(application->downloadContainers()), expected);
}

// The map is keyed by application identifier. A map without an entry for this application must
// leave its list as it was, be that a filled list or none at all.
TEST_F(TWSimulatorApplicationDownloads, NoticeKeepsTheListWithoutAnEntry)
{
    const auto application = std::make_shared<TWSimulatorApplication>(nullptr, QStringLiteral("U"));
    application->noticeDownloadContainers({});
    EXPECT_FALSE(application->downloadContainers());
    const auto package = std::make_shared<TWSimulatorDataContainer>(QStringLiteral("None"), QStringLiteral("p.xcappdata"),
                                                                    std::nullopt, QStringLiteral("/p"), std::nullopt, 0, 0);
    // The application has no info, so its identifier is "None" and it takes the packages filed
    // under that key.
    application->noticeDownloadContainers({{QStringLiteral("None"), {package}}});
    application->noticeDownloadContainers({{QStringLiteral("com.other"), {}}});
    EXPECT_EQ(names(application->downloadContainers()), QStringList{QStringLiteral("p.xcappdata")});
}

// The damaged packages all have file names that fit the application, so only the unreadable
// description can keep them out of the selection. Neither rule writes a log line about them.
TEST_F(TWSimulatorApplicationDownloads, BadDescriptionsAreSkippedByBothRules)
{
    int index = 0;
    for (const auto& [name, bytes] : SimulatorHome::badPropertyLists()) {
        const QString package = home.downloadsPath() + QStringLiteral("/com.example.app bad%1.xcappdata").arg(index++);
        TestSupport::writeFile(package + QStringLiteral("/AppDataInfo.plist"), bytes);
        TestSupport::writeFile(package + QStringLiteral("/AppData/Documents/file"), "x");
    }
    home.addPackage(QStringLiteral("com.example.app good.xcappdata"), SimulatorHome::packageInfo(QStringLiteral("com.example.app")),
                    {}, SimulatorHome::Format::Xml);
    // A link whose target does not exist, with a fitting name; it too is left out in silence.
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(home.downloadsPath() + QStringLiteral("/com.example.app link.xcappdata")).constData()), 0);

    const TWSimulatorApplication::DownloadContainerMap all = home.downloads();
    EXPECT_EQ(all.size(), 1);
    EXPECT_EQ(names(all.value(QStringLiteral("com.example.app"))), QStringList{QStringLiteral("com.example.app good.xcappdata")});

    const std::shared_ptr<TWSimulatorDevice> scanned = scan();
    ASSERT_TRUE(scanned);
    EXPECT_EQ(names(scanned->applicationAtIndex(0)->findDownloadContainers()),
              QStringList{QStringLiteral("com.example.app good.xcappdata")});
    EXPECT_TRUE(home.logMessages().isEmpty());
}

TEST_F(TWSimulatorApplicationDownloads, MissingDownloadsFolderGivesNoPackages)
{
    ASSERT_TRUE(QDir(home.downloadsPath()).removeRecursively());
    EXPECT_TRUE(home.downloads().isEmpty());
    const std::shared_ptr<TWSimulatorDevice> scanned = scan();
    ASSERT_TRUE(scanned);
    const std::optional<TWSimulatorApplication::DataContainerList> found = scanned->applicationAtIndex(0)->findDownloadContainers();
    // Having searched and found nothing gives an empty list, which differs from the missing list
    // of an application that was never told about packages.
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->empty());
}

}
