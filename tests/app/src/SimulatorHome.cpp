/*
 * Builds a temporary simulator home for tests and points the application's defaults and log at it.
 * The path functions only compose names, while the add and write functions create directories and
 * property lists and return paths for further additions. The info functions give maps that a
 * caller can alter before writing them. A test fills the home and then either reads a device
 * directly or starts a context over it. Defaults and log are set through static calls, so one home
 * should be in use at a time.
 */
#include "SimulatorHome.h"

#include "DXLCLLogFile.h"
#include "ExactFileTree.h"
#include "PropertyListReader.h"
#include "TWSimulatorDevice.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Larger than any property-list file the reader accepts.
constexpr qsizetype kHugeSize = PropertyListReader::kMaximumFileSize + 1024;

}

// Only the standard device set and the downloads folder are created here; the other device sets
// stay absent until a test adds a device to them.
SimulatorHome::SimulatorHome()
{
    QDir().mkpath(devicesPath());
    QDir().mkpath(downloadsPath());
    UserDefaults::useStoreAtPath(home() + QStringLiteral("/defaults.ini"));
    DXLCLLogFile::setPath(logPath());
    // File names, line numbers and function names are switched off to keep log lines in the short
    // form that logMessages cuts apart.
    DXLCLLogFile::setShowsFileNames(false);
    DXLCLLogFile::setShowsLineNumbers(false);
    DXLCLLogFile::setShowsFunctionNames(false);
    DXLCLLogFile::setMaxSize(16 * 1024 * 1024);
}

// The order is fixed: save the defaults, close the log, then remove the tree. A temporary
// directory that could not be created is left out of the removal.
SimulatorHome::~SimulatorHome()
{
    // Written now, while the home exists: a change left pending would be written when the store is next
    // replaced, and would make the removed home again.
    UserDefaults::standardUserDefaults().synchronize();
    // The log file lies inside the home and must be closed before the home is removed.
    DXLCLLogFile::close();
    // Names that are not UTF-8, which several tests write, are left behind by Qt's own removal.
    if (m_directory.isValid())
        ExactFileTree::remove(m_directory.path());
}

// The worker thread is set up before the organizer is created. The caller owns the context and
// should let it go before this home, whose folders it uses.
std::unique_ptr<TWAppContext> SimulatorHome::startContext() const
{
    auto context = std::make_unique<TWAppContext>(locations());
    context->setupWorkerThread();
    context->createOrganizer();
    return context;
}

TWDeviceSet SimulatorHome::devicesSet() const
{
    return TWDeviceSet(TWDeviceSet::kDevices, devicesPath());
}

// Reads one device straight from disk without a context or its worker thread. The argument is the
// directory name, which may differ from the UDID inside device.plist.
std::shared_ptr<TWSimulatorDevice> SimulatorHome::readDevice(const QString& identifier) const
{
    return TWSimulatorDevice::deviceForIdentifier(identifier, devicesSet(), downloads());
}

// Built anew at each call, so packages added since the last one are included.
TWSimulatorApplication::DownloadContainerMap SimulatorHome::downloads() const
{
    return TWSimulatorApplication::allDownloadContainers(downloadsPath());
}

QString SimulatorHome::devicesPath() const
{
    return home() + QStringLiteral("/Library/Developer/CoreSimulator/Devices");
}

// Not created by the constructor. A test that wants this set passes the path to addDeviceInSet,
// which makes the directories on the way.
QString SimulatorHome::previewsPath() const
{
    return home() + QStringLiteral("/Library/Developer/Xcode/UserData/Previews/Simulator Devices");
}

QString SimulatorHome::testDevicesPath() const
{
    return home() + QStringLiteral("/Library/Developer/XCTestDevices");
}

QString SimulatorHome::downloadsPath() const
{
    return home() + QStringLiteral("/Downloads");
}

QString SimulatorHome::logPath() const
{
    return home() + QStringLiteral("/test.log");
}

// Cuts each line after its first " - ", so "time - a - b" gives "a - b". It relies on each line
// having that separator; a message with a line break in it would come back as several entries.
QStringList SimulatorHome::logMessages() const
{
    QStringList messages;
    const QString text = QString::fromUtf8(TestSupport::readFile(logPath()));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        messages.append(line.mid(line.indexOf(QStringLiteral(" - ")) + 3));
    return messages;
}

// The UDID is independent of the directory name given to addDevice, which lets a test make the two
// differ.
QVariantMap SimulatorHome::deviceInfo(const QString& name, const QString& udid, const QString& runtime,
                                      const QString& deviceType)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("UDID"), udid},
            {QStringLiteral("runtime"), runtime},
            {QStringLiteral("deviceType"), deviceType},
            {QStringLiteral("state"), 1}};
}

// The map is a plain value: a test can insert further keys, such as icons, before passing it to
// addApplication.
QVariantMap SimulatorHome::appInfo(const QString& identifier, const QString& name, const QString& version,
                                   const QString& build)
{
    return {{QStringLiteral("CFBundleIdentifier"), identifier},
            {QStringLiteral("CFBundleName"), name},
            {QStringLiteral("CFBundleShortVersionString"), version},
            {QStringLiteral("CFBundleVersion"), build}};
}

// The info is a QVariant and not a map, so a test can also write a property list whose top level
// is something else. The device gets no data folder until an application or container is added.
QString SimulatorHome::addDevice(const QString& identifier, const QVariant& info, Format format)
{
    const QString path = devicesPath() + u'/' + identifier;
    writePropertyList(path + QStringLiteral("/device.plist"), info, format);
    return path;
}

// Takes the path of the set itself, for the sets beside the standard one.
QString SimulatorHome::addDeviceInSet(const QString& setPath, const QString& identifier, const QVariant& info)
{
    const QString path = setPath + u'/' + identifier;
    writePropertyList(path + QStringLiteral("/device.plist"), info, Format::Binary);
    return path;
}

// Composes the path and does not check that it exists. The first argument is the device's
// directory name, not its UDID.
QString SimulatorHome::bundleContainerPath(const QString& device, const QString& bundleUID) const
{
    return devicesPath() + u'/' + device + QStringLiteral("/data/Containers/Bundle/Application/") + bundleUID;
}

// Writes nothing but Info.plist. The returned path is that of the bundle, not its container, so
// icons and other files can be added to it.
QString SimulatorHome::addApplication(const QString& device, const QString& bundleUID, const QVariant& info,
                                      const QString& bundleName, Format format)
{
    const QString bundle = bundleContainerPath(device, bundleUID) + u'/' + bundleName;
    writePropertyList(bundle + QStringLiteral("/Info.plist"), info, format);
    return bundle;
}

QString SimulatorHome::dataContainerPath(const QString& device, const QString& containerUID) const
{
    return devicesPath() + u'/' + device + QStringLiteral("/data/Containers/Data/Application/") + containerUID;
}

// Documents is made explicitly, because writing an empty set of files would create nothing and
// leave the container without it.
QString SimulatorHome::addDataContainer(const QString& device, const QString& containerUID, const Files& documents)
{
    const QString container = dataContainerPath(device, containerUID);
    TestSupport::makeDirectory(container + QStringLiteral("/Documents"));
    writeFiles(container + QStringLiteral("/Documents"), documents);
    return container;
}

// Replaces nothing else in the device. The map is free in form, so a test can supply entries from
// launchEntry or a malformed value.
void SimulatorHome::writeLaunchMap(const QString& device, const QVariant& map, Format format)
{
    writePropertyList(devicesPath() + u'/' + device + QStringLiteral("/data/Library/MobileInstallation/LastLaunchServicesMap.plist"),
                      map, format);
}

// Ties an application identifier to the container path given. The caller places the entry in the
// map that writeLaunchMap stores.
QVariantMap SimulatorHome::launchEntry(const QString& identifier, const QString& container)
{
    return {{QStringLiteral("CFBundleIdentifier"), identifier},
            {QStringLiteral("Container"), container},
            {QStringLiteral("Version"), QStringLiteral("1")}};
}

// The name becomes the directory name unchanged, so an extension such as .xcappdata has to be part
// of it. The description lies beside AppData and not among the documents.
QString SimulatorHome::addPackage(const QString& name, const QVariant& description, const Files& documents,
                                  Format format)
{
    const QString package = downloadsPath() + u'/' + name;
    writePropertyList(package + QStringLiteral("/AppDataInfo.plist"), description, format);
    TestSupport::makeDirectory(package + QStringLiteral("/AppData/Documents"));
    writeFiles(package + QStringLiteral("/AppData/Documents"), documents);
    return package;
}

QVariantMap SimulatorHome::packageInfo(const QString& identifier, const QString& version)
{
    return {{QStringLiteral("CFBundleIdentifier"), identifier},
            {QStringLiteral("XCExecutableVersion"), version},
            {QStringLiteral("DeviceName"), QStringLiteral("Ann's iPhone")}};
}

// A container's directory name says nothing about its owner; the identifier in this hidden file
// does. It may be an application's or, as in addAppGroup, a group's.
void SimulatorHome::writeContainerMetadata(const QString& containerDirectory, const QString& identifier, Format format)
{
    writePropertyList(containerDirectory + QStringLiteral("/.com.apple.mobile_container_manager.metadata.plist"),
                      QVariantMap{{QStringLiteral("MCMMetadataContentClass"), 2},
                                  {QStringLiteral("MCMMetadataIdentifier"), identifier},
                                  {QStringLiteral("MCMMetadataInfo"), QVariantMap{}},
                                  {QStringLiteral("MCMMetadataSchemaVersion"), 1}},
                      format);
}

QString SimulatorHome::appGroupPath(const QString& device, const QString& containerUID) const
{
    return devicesPath() + u'/' + device + QStringLiteral("/data/Containers/Shared/AppGroup/") + containerUID;
}

// The group is known by the metadata written here, while the directory is named by the container
// UID. That allows two devices to hold the same group under different names.
QString SimulatorHome::addAppGroup(const QString& device, const QString& containerUID, const QString& groupIdentifier)
{
    const QString container = appGroupPath(device, containerUID);
    TestSupport::makeDirectory(container + QStringLiteral("/Library/Preferences"));
    writeContainerMetadata(container, groupIdentifier);
    return container;
}

// An empty list still writes the groups key, with an empty array as its value. The application
// identifier is fixed and does not follow the test's own application.
QVariantMap SimulatorHome::entitlements(const QStringList& groups)
{
    return {{QStringLiteral("application-identifier"), QStringLiteral("TEAM.com.example.app")},
            {QStringLiteral("com.apple.security.application-groups"), groups},
            {QStringLiteral("get-task-allow"), true}};
}

// Pairs a label for failure messages with the contents of a file. The cases range from bytes that
// cannot be parsed to well-formed lists with the wrong kind of top level.
QList<std::pair<QString, QByteArray>> SimulatorHome::badPropertyLists()
{
    const QVariantMap sample = appInfo(QStringLiteral("com.example.app"), QStringLiteral("Example"));
    // The results are dereferenced unchecked, which relies on the writer accepting a map that
    // holds only strings.
    const QByteArray binary = *PropertyListWriter::data(sample, Format::Binary);
    const QByteArray xml = *PropertyListWriter::data(sample, Format::Xml);

    // Well-formed XML that is extreme only in depth: 100000 opening tags of 7 bytes and as many
    // closing tags of 8 make about 1.5 MB. Both loops must run equally often, or the case becomes
    // one of broken markup.
    QByteArray deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int level = 0; level < 100000; ++level)
        deep += "<array>";
    for (int level = 0; level < 100000; ++level)
        deep += "</array>";
    deep += "</plist>";

    // The string alone is 1024 bytes longer than the reader's maximum, so the size limit is
    // exceeded whatever the surrounding tags add.
    QByteArray huge = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>";
    huge += QByteArray(kHugeSize, 'x');
    huge += "</string></dict></plist>";

    // bplist00, object 0 = an array holding object 0, its offset table, the trailer.
    QByteArray selfArray = QByteArray("bplist00") + QByteArray::fromHex("a100") + QByteArray::fromHex("08")
        + QByteArray(6, '\0') + QByteArray::fromHex("0101") + QByteArray::fromHex("0000000000000001")
        + QByteArray::fromHex("0000000000000000") + QByteArray::fromHex("000000000000000a");
    // object 0 = a dictionary whose value for key object 1 ("a") is object 0.
    QByteArray selfDictionary = QByteArray("bplist00") + QByteArray::fromHex("d10100") + QByteArray::fromHex("5161")
        + QByteArray::fromHex("080b") + QByteArray(6, '\0') + QByteArray::fromHex("0101")
        + QByteArray::fromHex("0000000000000002") + QByteArray::fromHex("0000000000000000")
        + QByteArray::fromHex("000000000000000d");

    // The offsets in the two self-referencing lists count from the start of the data, so a byte
    // added to one of them means adjusting its offset table and trailer too. The last two entries
    // are valid property lists whose top level is not a dictionary.
    return {
        {QStringLiteral("corrupt"), QByteArray("bplist00\xff\xfe garbage \x01\x02\x03 that is no property list")},
        {QStringLiteral("text"), QByteArray("just some text\n")},
        {QStringLiteral("truncated binary"), binary.left(binary.size() / 2)},
        {QStringLiteral("truncated xml"), xml.left(xml.size() / 2)},
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("huge"), huge},
        {QStringLiteral("deeply nested"), deep},
        {QStringLiteral("self-referencing array"), selfArray},
        {QStringLiteral("self-referencing dictionary"), selfDictionary},
        {QStringLiteral("top-level array"), *PropertyListWriter::data(QVariantList{sample}, Format::Xml)},
        {QStringLiteral("top-level string"), *PropertyListWriter::data(QStringLiteral("com.example.app"), Format::Binary)},
    };
}

// Creates the missing parent directories first. A failed ASSERT leaves only this function: the
// calling helper goes on and still returns its path, though the test is marked as failed.
void SimulatorHome::writePropertyList(const QString& path, const QVariant& value, Format format)
{
    TestSupport::makeDirectory(QFileInfo(path).absolutePath());
    ASSERT_TRUE(PropertyListWriter::writeFile(value, path, format)) << path.toStdString();
}

// The keys are names relative to the directory. An empty map writes nothing.
void SimulatorHome::writeFiles(const QString& directory, const Files& files)
{
    for (auto file = files.begin(); file != files.end(); ++file)
        TestSupport::writeFile(directory + u'/' + file.key(), file.value());
}

// Call this after the last write to the path, since writing sets a new modification time.
void SimulatorHome::setModificationDate(const QString& path, const QDateTime& date)
{
    const qint64 milliseconds = date.toMSecsSinceEpoch();
    // Splits milliseconds into seconds and nanoseconds: 1500 ms gives 1 s and 500 * 1000000 =
    // 500000000 ns. The nanoseconds must lie between 0 and 999999999, which holds for dates from
    // 1970 on.
    const timespec time{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    // The first entry is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {time, time};
    // With AT_SYMLINK_NOFOLLOW a symbolic link gets the date itself and its target keeps its own.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}
