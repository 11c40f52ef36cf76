#pragma once

#include "FileManager.h"
#include "TWDeviceSet.h"
#include "TWRuntime.h"
#include "TWDocumentsSurveys.h"
#include "TWSimulatorApplication.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class TWSimulatorAppGroup;
class TWSimulatorDataContainer;

// One simulated device: a directory of a device set (the devices base
// directory, or the Previews or test-clone set), named by the device's
// identifier, described by its device.plist. Its paths are built from its own
// set's directory.
//
// A device is built whole on the worker thread by deviceForIdentifier (which
// reads the description and scans the applications) and only read once the
// organizer has published it. It lives in a std::shared_ptr, because its
// applications refer back to it.
class TWSimulatorDevice : public std::enable_shared_from_this<TWSimulatorDevice> {
public:
    using ApplicationList = std::vector<std::shared_ptr<TWSimulatorApplication>>;
    using DataContainerMap = QHash<QString, std::shared_ptr<TWSimulatorDataContainer>>;
    using AppGroupMap = QHash<QString, std::shared_ptr<const TWSimulatorAppGroup>>;

    // The device of that directory of the set with its applications, given the
    // Downloads packages a refresh read once for all its devices; null when its
    // description cannot be read.
    static std::shared_ptr<TWSimulatorDevice>
    deviceForIdentifier(const QString& identifier, const TWDeviceSet& deviceSet,
                        const TWSimulatorApplication::DownloadContainerMap& downloads);

    TWSimulatorDevice(QString identifier, TWDeviceSet deviceSet);

    const QString& identifier() const { return m_identifier; }
    const std::optional<QString>& name() const { return m_name; }
    void setName(std::optional<QString> name) { m_name = std::move(name); }
    // Absent when the device has no application bundle containers.
    const std::optional<ApplicationList>& applications() const { return m_applications; }
    void setApplications(std::optional<ApplicationList> applications) { m_applications = std::move(applications); }
    const QVariantMap& info() const { return m_info; }
    void setInfo(QVariantMap info) { m_info = std::move(info); }

    const TWDeviceSet& deviceSet() const { return m_deviceSet; }
    // "devices", "previews" or "tests".
    const QString& deviceSetName() const { return m_deviceSet.name(); }
    const QString& deviceSetPath() const { return m_deviceSet.path(); }

    QString path() const;
    QString applicationBundlePath() const;
    QString applicationDataContainerPath() const;
    QString applicationLaunchMapPath() const;
    // One directory per app-group container.
    QString appGroupContainerPath() const;

    // "UDID" of the description, else "None".
    QString deviceUID() const;
    const std::optional<QString>& deviceName() const { return m_name; }
    // The last dot-separated piece of "deviceType", else "None".
    QString deviceType() const;
    // The runtime of the description's "runtime" value.
    TWRuntime runtime() const;
    // The runtime as people read it: "…SimRuntime.iOS-9-3" reads "9.3", "…watchOS-10-0"
    // "watchOS 10.0", "…xrOS-1-0" "visionOS 1.0"; else "Unknown".
    QString deviceRunTime() const;
    // The last dot-separated piece of a text value of the description; the fallback when there is none.
    QString lastElemForKey(const QString& key, const QString& missing) const;
    // The description's "state" integer: 0 Creating, 1 Shutdown, 2 Booting, 3 Booted, 4 Shutting Down.
    std::optional<int> state() const;
    // The name of a known state; absent for a missing or unknown one.
    std::optional<QString> stateName() const;
    bool isBooted() const;
    bool isIphone() const;
    bool isSameDevice(const std::shared_ptr<const TWSimulatorDevice>& device) const;
    enum class BootedDevices { InPlace, First };
    // The list order: booted devices first when asked to; then by runtime platform (iOS,
    // watchOS, tvOS, visionOS, others) with the newer version first (compared as version
    // numbers: 9.3 < 10.3 < 26.0), then more applications, then name ascending (unnamed
    // devices last).
    std::weak_ordering compareToDevice(const TWSimulatorDevice& device,
                                       BootedDevices booted = BootedDevices::InPlace) const;
    std::size_t countOfApplications() const;

    // Whether the description says the simulator is deleting the device ("isDeleted" true).
    bool isDeleted() const;

    // Reads the description and scans the applications, their data containers
    // and downloaded packages (from the Downloads snapshot of the refresh);
    // false when the description cannot be read. A deleted device's
    // applications are not scanned.
    bool findApps(const TWSimulatorApplication::DownloadContainerMap& downloads);

    // The device as a fresh scan would read it after changes in these
    // containers of its data-container folder (directory names; the
    // folder's listing is read again too): only they are read, the rest is
    // taken from this scan. This device itself when nothing shown changed.
    std::shared_ptr<TWSimulatorDevice> withDataContainersRescanned(const QSet<QString>& containers,
                                                                   const TWSimulatorApplication::DownloadContainerMap& downloads);
    // The device with these Downloads packages instead of its own; nothing else is read.
    std::shared_ptr<TWSimulatorDevice> withDownloads(const TWSimulatorApplication::DownloadContainerMap& downloads) const;
    // The data containers and app-group containers the scan tied, and the Documents folders it surveyed.
    const DataContainerMap& scannedDataContainers() const { return m_dataContainers; }
    const AppGroupMap& scannedAppGroups() const { return m_appGroups; }
    QStringList surveyedFolders() const { return m_surveys.folders(); }
    // The folders at the top level of those Documents folders.
    QStringList surveyedSubfolders() const { return m_surveys.subfolders(); }
    // The directories whose changes can change this device as scanned: its own,
    // and its bundle and data-container folders when they existed at the scan.
    const QStringList& directoriesToWatch() const { return m_directoriesToWatch; }
    std::shared_ptr<TWSimulatorApplication> applicationAtIndex(std::size_t index) const;
    std::optional<QString> applicationNameAtIndex(std::size_t index) const;
    std::optional<QImage> applicationIconAtIndex(std::size_t index) const;
    // The first application whose identifier equals the text; null when none does.
    std::shared_ptr<TWSimulatorApplication> applicationForIdentifier(const std::optional<QString>& identifier) const;

    // Application identifier → data container, read from disk on every call. A
    // container is claimed by the map entry naming it, else by its Documents
    // marker, else by its metadata; an identifier takes the marker's container,
    // else the map's, else the metadata's (among several marked or several
    // metadata containers, the last in listing order).
    DataContainerMap appsDataContainers() const;
    // The same, surveying each Documents folder through surveys (at most once each).
    DataContainerMap appsDataContainers(TWDocumentsSurveys& surveys) const;
    // Group identifier → app-group container, by the containers' metadata (the
    // last in listing order for a repeated identifier); read from disk on every call.
    AppGroupMap appGroupContainers() const;

private:
    // Whether the container listed in folder under name is a symbolic link, which is skipped with a WARN
    // naming it; the listing's entry type answers, so no container is examined again by path.
    static bool isLinkedContainer(const QString& folder, const QString& name, FileManager::EntryType type);
    // The device directory, and the bundle and data-container folders that exist.
    void noteDirectoriesToWatch(const QString& bundlePath, bool bundlePathListed);
    // Ties the applications to this device's containers, groups and those packages, in list order.
    void attachApplications(ApplicationList applications, const TWSimulatorApplication::DownloadContainerMap& downloads);
    // A new device with this description and copies of these applications, tied to those readings.
    std::shared_ptr<TWSimulatorDevice> assembled(DataContainerMap containers, TWDocumentsSurveys surveys,
                                                 const TWSimulatorApplication::DownloadContainerMap& downloads) const;

    QString m_identifier;
    TWDeviceSet m_deviceSet;
    std::optional<QString> m_name;
    std::optional<ApplicationList> m_applications;
    QVariantMap m_info;
    QStringList m_directoriesToWatch;
    DataContainerMap m_dataContainers;
    AppGroupMap m_appGroups;
    TWDocumentsSurveys m_surveys;
};
