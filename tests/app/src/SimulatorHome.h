#pragma once

#include "PropertyListWriter.h"
#include "TWAppContext.h"
#include "TWLocations.h"
#include "TWSimulatorApplication.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <utility>

// A temporary user home for inventory tests: its locations (the device sets
// and Downloads inside it) are handed to what the test makes, and the log
// file and the user defaults live in it too. Builders write the simulator's
// on-disk layout with property lists in binary or XML form.
class SimulatorHome {
public:
    using Format = PropertyListWriter::Format;
    using Files = QMap<QString, QByteArray>;

    SimulatorHome();
    ~SimulatorHome();
    SimulatorHome(const SimulatorHome&) = delete;
    SimulatorHome& operator=(const SimulatorHome&) = delete;

    bool isValid() const { return m_directory.isValid(); }
    QString home() const { return m_directory.path(); }
    // The locations of a program running on this home.
    TWLocations locations() const { return TWLocations::forHome(home()); }
    // A start-up context on this home as the application makes one: the worker started, the organizer created.
    std::unique_ptr<TWAppContext> startContext() const;
    // The main device set of this home.
    TWDeviceSet devicesSet() const;
    // The device of that directory of the main set as a refresh reads it, with the packages now in Downloads.
    std::shared_ptr<TWSimulatorDevice> readDevice(const QString& identifier) const;
    // The packages now in Downloads, as a refresh reads them.
    TWSimulatorApplication::DownloadContainerMap downloads() const;
    QString devicesPath() const;
    // The Previews and test-clone device sets (not created by the constructor).
    QString previewsPath() const;
    QString testDevicesPath() const;
    QString downloadsPath() const;
    QString logPath() const;
    // The logged messages in order, each as "INFO Refresh Start …".
    QStringList logMessages() const;

    static QVariantMap deviceInfo(const QString& name, const QString& udid, const QString& runtime,
                                  const QString& deviceType = QStringLiteral("com.apple.CoreSimulator.SimDeviceType.iPhone-6s"));
    static QVariantMap appInfo(const QString& identifier, const QString& name, const QString& version = QStringLiteral("1.0"),
                               const QString& build = QStringLiteral("1"));

    // A device directory with device.plist; returns the device directory.
    QString addDevice(const QString& identifier, const QVariant& info, Format format = Format::Binary);
    // The same in another device set's directory.
    QString addDeviceInSet(const QString& setPath, const QString& identifier, const QVariant& info);
    // A bundle container holding a bundle directory with Info.plist; returns the bundle directory.
    QString addApplication(const QString& device, const QString& bundleUID, const QVariant& info,
                           const QString& bundleName = QStringLiteral("App.app"), Format format = Format::Binary);
    QString bundleContainerPath(const QString& device, const QString& bundleUID) const;
    // A data container whose Documents holds the files; returns the container directory.
    QString addDataContainer(const QString& device, const QString& containerUID, const Files& documents);
    QString dataContainerPath(const QString& device, const QString& containerUID) const;
    // LastLaunchServicesMap.plist with the given top level.
    void writeLaunchMap(const QString& device, const QVariant& map, Format format = Format::Binary);
    // A launch-services "User" entry.
    static QVariantMap launchEntry(const QString& identifier, const QString& container);
    // A package in Downloads with AppDataInfo.plist and AppData/Documents; returns the package directory.
    QString addPackage(const QString& name, const QVariant& description, const Files& documents,
                       Format format = Format::Binary);
    static QVariantMap packageInfo(const QString& identifier, const QString& version = QStringLiteral("2.1"));

    // The container manager's metadata in a container directory, naming its owner.
    static void writeContainerMetadata(const QString& containerDirectory, const QString& identifier,
                                       Format format = Format::Binary);
    // An app-group container with its metadata; returns the container directory.
    QString addAppGroup(const QString& device, const QString& containerUID, const QString& groupIdentifier);
    QString appGroupPath(const QString& device, const QString& containerUID) const;
    // The entitlements property list with these application groups.
    static QVariantMap entitlements(const QStringList& groups);

    // Named property-list files that no reader should accept as a dictionary: corrupt,
    // truncated, empty, huge, deeply nested, self-referencing and wrong-typed ones.
    static QList<std::pair<QString, QByteArray>> badPropertyLists();

    static void writePropertyList(const QString& path, const QVariant& value, Format format);
    static void writeFiles(const QString& directory, const Files& files);
    // Sets a file's or directory's modification time (a link itself, not its target).
    static void setModificationDate(const QString& path, const QDateTime& date);

private:
    QTemporaryDir m_directory;
};
