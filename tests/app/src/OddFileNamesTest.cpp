#include "ExactFileTree.h"
#include "FileNameCodec.h"
#include "NotificationCenter.h"
#include "PlatformWorkspace.h"
#include "RecordingPrograms.h"
#include "SimulatorHome.h"
#include "TWSimulatorOrganizer.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include <stdio.h>

namespace {

// Renames the last component of a path to the given bytes; answers the new path as a FileNameCodec text.
QString renameTo(const QString& path, const QByteArray& name)
{
    // Works on bytes, as the new name need not be valid text. "/x/DATA" with "DATA-\xe9" keeps
    // "/x/" and becomes "/x/DATA-\xe9". A failed rename is only an EXPECT, because ASSERT cannot
    // be used in a function that returns a value.
    const QByteArray from = FileNameCodec::encode(path);
    const QByteArray to = from.left(from.lastIndexOf('/') + 1) + name;
    EXPECT_EQ(::rename(from.constData(), to.constData()), 0) << to.toStdString();
    return FileNameCodec::decode(to);
}

// The real path's bytes, links resolved; empty when there is no such directory.
QByteArray canonicalBytes(const QString& path)
{
    // realpath needs a buffer of PATH_MAX bytes when the caller supplies one. Comparing resolved
    // bytes lets two spellings of one directory count as equal.
    char resolved[PATH_MAX];
    return ::realpath(FileNameCodec::encode(path).constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

// A simulator home whose device directory, bundle container, bundle, data
// container and downloaded package are named with bytes that are not UTF-8.
class OddFileNamesTest : public testing::Test {
protected:
    // The order matters: the helpers find their folders by the plain names, so a folder is renamed
    // only after its contents are complete, and the device directory after its containers. The
    // scan starts when the last rename is done.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(programs.isValid());
        for (const QString& name : {QStringLiteral("xdg-open"), QStringLiteral("x-terminal-emulator")})
            programs.install(name);

        home.addDevice(QStringLiteral("DEVICE"),
                       SimulatorHome::deviceInfo(QStringLiteral("iPhone caf\u00e9"), QStringLiteral("UID-ODD"),
                                                 QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-9-3")));
        QVariantMap info = SimulatorHome::appInfo(kIdentifier, QStringLiteral("Odd"));
        info.insert(QStringLiteral("CFBundleIcons"),
                    QVariantMap{{QStringLiteral("CFBundlePrimaryIcon"),
                                 QVariantMap{{QStringLiteral("CFBundleIconFiles"), QStringList{QStringLiteral("Ic\u00f4ne")}}}}});
        const QString bundle = home.addApplication(QStringLiteral("DEVICE"), QStringLiteral("BUNDLE"), info);
        // An uncommon size, 7 by 5, by which the test recognises that this image was loaded.
        QImage icon(7, 5, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        ASSERT_TRUE(icon.save(&png, "PNG"));
        TestSupport::writeFile(bundle + QStringLiteral("/Ic\u00f4ne.png"), png.data());
        // A \x escape in C++ takes in the hex digits that follow it. The character after \xe9 must
        // therefore not be a digit or a letter from a to f, or the name changes.
        renameTo(bundle, "Caf\xe9.app");
        renameTo(home.bundleContainerPath(QStringLiteral("DEVICE"), QStringLiteral("BUNDLE")), "BUNDLE-\xff");
        // Together with the file written next, the container holds three files of 0, 5 and 3
        // bytes, the 8 bytes the first test expects.
        const QString data = home.addDataContainer(QStringLiteral("DEVICE"), QStringLiteral("DATA"),
                                                   {{QStringLiteral(".simneedle.") + kIdentifier, ""},
                                                    {QStringLiteral("notes.txt"), "12345"}});
        TestSupport::writeFile(data + QStringLiteral("/Documents/placeholder"), "123");
        renameTo(data + QStringLiteral("/Documents/placeholder"), "r\xe9sum\xe9.txt");
        renameTo(data, "DATA-\xe9");
        // \xc3 opens a two-byte UTF-8 sequence that "(" cannot complete, so this name has a broken
        // sequence as well as a stray byte.
        renameTo(home.devicesPath() + QStringLiteral("/DEVICE"), "D\xe9vice \xc3(");
        const QString package =
            home.addPackage(QStringLiteral("PACKAGE"), SimulatorHome::packageInfo(kIdentifier, QStringLiteral("3.0")),
                            {{QStringLiteral("a"), "1"}, {QStringLiteral("b"), "22"}});
        renameTo(package, "com.example.odd caf\xe9 \xff.xcappdata");

        // Registered before the refresh, so that its notification cannot be missed.
        NotificationCenter::defaultCenter()->addObserver(&observer, kNotifyOrganizerListChanged,
                                                         [this](const QVariant&) { ++scans; });
        context->organizer()->refreshAll();
        ASSERT_TRUE(TestSupport::waitUntil([this] { return scans > 0; }));
    }

    // Removes the two trees with the odd names by their exact bytes. The context still exists at
    // this point; it goes with the fixture's members.
    void TearDown() override
    {
        ExactFileTree::remove(home.devicesPath());
        ExactFileTree::remove(home.downloadsPath());
    }

    // Finds the device by the UDID in its property list, which does not depend on the odd
    // directory name.
    std::shared_ptr<TWSimulatorDevice> device() const
    {
        return context->organizer()->deviceForUID(QStringLiteral("UID-ODD"));
    }

    // Null when the device is missing, so a test can assert on one pointer.
    std::shared_ptr<TWSimulatorApplication> application() const
    {
        const std::shared_ptr<TWSimulatorDevice> found = device();
        return found ? found->applicationForIdentifier(kIdentifier) : nullptr;
    }

    const QString kIdentifier = QStringLiteral("com.example.odd");
    SimulatorHome home;
    RecordingPrograms programs;
    // Made from home and therefore declared after it. Members are destroyed in reverse order, so
    // the context ends while its folders are still there.
    const std::unique_ptr<TWAppContext> context = home.startContext();
    QObject observer;
    int scans = 0;
};

}

TEST_F(OddFileNamesTest, DeviceApplicationContainerAndPackageAreListedWithTheirContents)
{
    const std::shared_ptr<TWSimulatorDevice> found = device();
    ASSERT_TRUE(found);
    // Encoding the identifier must give back the very bytes on disk, while the display text shows
    // U+FFFD for the two bytes that cannot be decoded.
    EXPECT_EQ(FileNameCodec::encode(found->identifier()), QByteArray("D\xe9vice \xc3("));
    EXPECT_EQ(FileNameCodec::displayText(found->identifier()), QStringLiteral("D\ufffdvice \ufffd("));
    ASSERT_EQ(found->countOfApplications(), 1u);

    const std::shared_ptr<TWSimulatorApplication> odd = application();
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->applicationName(), QStringLiteral("Odd"));
    EXPECT_EQ(odd->version(), QStringLiteral("1.0"));
    EXPECT_EQ(odd->icon().size(), QSize(7, 5));
    EXPECT_EQ(FileNameCodec::encode(odd->bundleUID()), QByteArray("BUNDLE-\xff"));
    EXPECT_EQ(odd->bundleDirectory().has_value() ? FileNameCodec::encode(*odd->bundleDirectory()) : QByteArray(),
              QByteArray("Caf\xe9.app"));

    const std::shared_ptr<TWSimulatorDataContainer> data = odd->lastDataContainer();
    ASSERT_TRUE(data);
    EXPECT_EQ(FileNameCodec::encode(data->containerUID()), QByteArray("DATA-\xe9"));
    EXPECT_EQ(data->fileCount(), 3u);
    EXPECT_EQ(data->totalFileSize(), 8u);

    const std::optional<TWSimulatorApplication::DataContainerList> packages = odd->downloadContainers();
    ASSERT_TRUE(packages && packages->size() == 1);
    const auto& package = packages->front();
    EXPECT_EQ(FileNameCodec::encode(package->containerUID()), QByteArray("com.example.odd caf\xe9 \xff.xcappdata"));
    EXPECT_EQ(package->appVersion(), QStringLiteral("3.0"));
    // The files "a" and "b" hold 1 + 2 = 3 bytes. The package's own AppDataInfo.plist is not
    // counted.
    EXPECT_EQ(package->fileCount(), 2u);
    EXPECT_EQ(package->totalFileSize(), 3u);
}

TEST_F(OddFileNamesTest, EveryFolderActionReachesTheRealDirectory)
{
    const std::shared_ptr<TWSimulatorApplication> odd = application();
    ASSERT_TRUE(odd && odd->lastDataContainer() && odd->downloadContainers() && !odd->downloadContainers()->empty());
    // Revealing a bundle opens the folder that contains it, so this is the directory expected for
    // the application.
    const QString bundleContainer = home.devicesPath() + u'/' + device()->identifier()
                                    + QStringLiteral("/data/Containers/Bundle/Application/") + odd->bundleUID();
    // The area labels failure messages, and "application" also selects revealing instead of
    // opening.
    struct Folder {
        const char* area;
        QString directory;
    };
    const QList<Folder> folders{
        {"device", device()->path()},
        {"application", odd->bundlePath()},
        {"data", odd->lastDataContainer()->containerDirectory()},
        {"download", odd->downloadContainers()->front()->containerDirectory()},
    };
    // A settings file of its own keeps the user's preferences out of the result. The directory is
    // declared first so that it outlives the settings.
    QTemporaryDir defaultsDirectory;
    UserDefaults defaults{std::make_unique<QSettings>(defaultsDirectory.filePath(QStringLiteral("defaults.ini")),
                                                      QSettings::IniFormat)};
    PlatformWorkspace workspace(defaults);

    for (const Folder& folder : folders) {
        const QByteArray real = canonicalBytes(folder.directory);
        ASSERT_FALSE(real.isEmpty()) << folder.area;
        // Guards the test itself: a path that displays unchanged would hold no odd bytes and prove
        // nothing.
        ASSERT_NE(FileNameCodec::displayText(folder.directory), folder.directory) << folder.area;

        // Without this the wait below could be satisfied by the record of the previous folder.
        programs.forgetRecord(QStringLiteral("xdg-open"));
        const bool reveal = QByteArray(folder.area) == "application";
        EXPECT_TRUE(reveal ? workspace.revealInFileManager(folder.directory) : workspace.openDirectory(folder.directory));
        // value() gives an empty string when the record is too short. An empty path resolves to
        // empty bytes, which match no real directory, so a missing call fails the comparison.
        const QStringList opened = programs.waitForRecord(QStringLiteral("xdg-open"));
        EXPECT_EQ(canonicalBytes(opened.value(1)), reveal ? canonicalBytes(bundleContainer) : real) << folder.area;

        programs.forgetRecord(QStringLiteral("x-terminal-emulator"));
        EXPECT_TRUE(workspace.openTerminal(folder.directory));
        EXPECT_EQ(FileNameCodec::encode(programs.waitForRecord(QStringLiteral("x-terminal-emulator")).value(0)), real)
            << folder.area;

        EXPECT_TRUE(workspace.copyToClipboard(folder.directory));
        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        // Read as raw bytes from the MIME data, because taking the clipboard as a QString would
        // already have replaced the odd ones.
        EXPECT_EQ(canonicalBytes(FileNameCodec::decode(copied->data(QStringLiteral("text/plain")))), real) << folder.area;
    }
}
