/*
 * Checks how PlatformWorkspace shows directories and bundles, with a private dbus-daemon as the
 * session bus. The suite starts the daemon once, and each test opens a second connection on which
 * a recording object can offer the file manager service. One test offers it and compares the
 * received URIs byte for byte; the other leaves the name unowned and expects xdg-open to be
 * started instead. Without a daemon address the tests are skipped.
 */
#include "PlatformWorkspace.h"

#include "EnvironmentOverride.h"
#include "FileNameCodec.h"
#include "RecordingPrograms.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the desktop's file manager on a private session bus and
// keeps what it was asked to show.
class RecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shownItems;
    QStringList shownFolders;

public Q_SLOTS:
    // Requests are appended, so one sent twice makes the list longer and fails the size checks in
    // the test.
    void ShowItems(const QStringList& uris, const QString&) { shownItems += uris; }
    void ShowFolders(const QStringList& uris, const QString&) { shownFolders += uris; }
    // Calls on one connection are answered in order: once this one is, so was every one before it.
    void Sentinel() {}
};

// The exact bytes a file: URI names, decoded by hand.
QByteArray pathBytesOfUri(const QString& uri)
{
    // Latin-1 and UTF-8 agree only on pure ASCII, so a URI with an unescaped character beyond it
    // gives an empty result, which matches no real path.
    const QByteArray encoded = uri.toLatin1();
    if (!encoded.startsWith("file://") || uri.toLatin1() != uri.toUtf8())
        return {};
    return QByteArray::fromPercentEncoding(encoded.mid(7));
}

// Serves as bus name and as interface name, so it has to equal the interface declared in
// RecordingFileManager's class info.
const QString kService = QStringLiteral("org.freedesktop.FileManager1");

// One bus for the whole binary: Qt keeps its session bus connection for the life of the process.
class FileManagerBus : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString daemonProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemonProgram.isEmpty())
            return;
        daemon = new QProcess;
        // --nofork keeps the daemon as the direct child, so that terminate reaches it;
        // --print-address=1 writes the bus address to standard output, where the first line is
        // read from. If a step fails, address stays null.
        daemon->start(daemonProgram, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                      QStringLiteral("--print-address=1")});
        if (!daemon->waitForStarted() || !daemon->waitForReadyRead(20000))
            return;
        address = new QByteArray(daemon->readLine().trimmed());
    }

    static void TearDownTestSuite()
    {
        // Asked to end, the daemon removes its socket; killed, it would leave it behind.
        if (daemon) {
            daemon->terminate();
            if (!daemon->waitForFinished(10000)) {
                daemon->kill();
                daemon->waitForFinished();
            }
        }
        delete daemon;
        daemon = nullptr;
        delete address;
        address = nullptr;
    }

    void SetUp() override
    {
        // Skipping leaves service null, and TearDown still runs, which is why it tests for that.
        if (!address)
            GTEST_SKIP() << "no dbus-daemon to run a private session bus";
        ASSERT_TRUE(programs.isValid());
        ASSERT_TRUE(defaultsDirectory.isValid());
        programs.install(QStringLiteral("xdg-open"));
        // Has to be set before the first call of sessionBus() in the process, because Qt connects
        // then and later calls get the same connection.
        bus.emplace("DBUS_SESSION_BUS_ADDRESS", *address);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        // A connection of its own for the service side, so calls travel over the bus as between
        // two separate clients.
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(*address), QStringLiteral("file-manager")));
        ASSERT_TRUE(service->isConnected());
    }

    void TearDown() override
    {
        if (!service)
            return;
        service->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        service->unregisterService(kService);
        // The connection closes only when no QDBusConnection refers to it, so this handle goes
        // before the name is disconnected, and the next test can connect under that name afresh.
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    }

    void offerFileManager()
    {
        // The object comes before the name: whoever sees the name on the bus can already reach the
        // object.
        ASSERT_TRUE(service->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service->registerService(kService));
    }

    // Once it returns, every reply to the calls made before it has been handled here, and with
    // it whatever fallback a reply would start.
    static void handleEarlierReplies()
    {
        // Needs offerFileManager first, since without an owner of the name the call ends in an
        // error. The finished signal arrives through the event loop that waitUntil runs.
        QDBusPendingCallWatcher sentinel(QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            kService, QStringLiteral("/org/freedesktop/FileManager1"), kService, QStringLiteral("Sentinel"))));
        bool answered = false;
        QObject::connect(&sentinel, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
        EXPECT_TRUE(TestSupport::waitUntil([&answered] { return answered; }));
        EXPECT_FALSE(sentinel.isError()) << sentinel.error().message().toStdString();
    }

    static QProcess* daemon;
    static QByteArray* address;

    RecordingPrograms programs;
    QTemporaryDir defaultsDirectory;
    // Settings live in an ini file in the temporary directory, which is declared earlier because
    // this initializer uses its path.
    UserDefaults defaults{std::make_unique<QSettings>(defaultsDirectory.filePath(QStringLiteral("defaults.ini")),
                                                      QSettings::IniFormat)};
    std::optional<EnvironmentOverride> bus;
    std::unique_ptr<QDBusConnection> service;
    RecordingFileManager fileManager;
};

QProcess* FileManagerBus::daemon = nullptr;
QByteArray* FileManagerBus::address = nullptr;

}

TEST_F(FileManagerBus, TheFileManagerGetsUrisOfTheExactBytes)
{
    offerFileManager();
    // A lone 0xe9 or 0xff is not valid UTF-8, and a space, #, ? or % would break or change a URI
    // if left unescaped, so a detour through text or a missing escape alters the bytes compared
    // below.
    const QString directory = programs.makeTarget(FileNameCodec::decode("caf\xe9 #1 ?%"));
    const QString bundle = programs.makeTarget(FileNameCodec::decode("caf\xe9 #1 ?%/B\xff.app"));
    PlatformWorkspace workspace(defaults);

    EXPECT_TRUE(workspace.openDirectory(directory));
    EXPECT_TRUE(workspace.revealInFileManager(bundle));

    // Waits for both lists together, so the order in which the two requests arrive does not
    // matter.
    ASSERT_TRUE(TestSupport::waitUntil([this] { return !fileManager.shownFolders.isEmpty() && !fileManager.shownItems.isEmpty(); }));
    ASSERT_EQ(fileManager.shownFolders.size(), 1);
    ASSERT_EQ(fileManager.shownItems.size(), 1);
    EXPECT_EQ(pathBytesOfUri(fileManager.shownFolders.first()), FileNameCodec::encode(directory));
    EXPECT_EQ(pathBytesOfUri(fileManager.shownItems.first()), FileNameCodec::encode(bundle));
    // An empty list of started programs proves something only after this, when a failed reply
    // would already have started its fallback.
    handleEarlierReplies();
    EXPECT_EQ(programs.programsStarted(), QStringList());
}

TEST_F(FileManagerBus, WithoutAFileManagerTheDirectoryOpensWithItsDefaultHandler)
{
    // Makes sure that no service from another test still owns the name, as the fallback is taken
    // only without one.
    ASSERT_FALSE(service->interface()->isServiceRegistered(kService).value());
    const QString bundle = programs.makeTarget(FileNameCodec::decode("B\xe9.app"));

    EXPECT_TRUE(PlatformWorkspace(defaults).revealInFileManager(bundle));

    // xdg-open is expected to get the folder that holds the bundle, not the bundle itself.
    EXPECT_EQ(programs.waitForRecord(QStringLiteral("xdg-open")).value(1), programs.root() + QStringLiteral("/targets"));
    EXPECT_EQ(programs.programsStarted(), QStringList{QStringLiteral("xdg-open")});
}

#include "FileManagerBusTest.moc"
