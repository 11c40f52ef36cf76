#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class TWDocumentsSurveys;
class TWSimulatorAppGroup;
class TWSimulatorApplication;
class TWSimulatorDataContainer;

// User-defaults keys of the grant to read the devices directory: the bookmark
// bytes, and the chosen directory's path (shown in the preferences only).
inline const QString kSimulatorDeviceDirectorySecureBookmark = QStringLiteral("kSimulatorDeviceDirectorySecureBookmark");
inline const QString kSimulatorDeviceDirectory = QStringLiteral("kSimulatorDeviceDirectory");

// One simulated device: a directory under the devices base directory, named
// by the device's identifier, described by its device.plist.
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

    // ~/Library/Developer/CoreSimulator/Devices of the real home, also when the
    // home lies inside this application's sandbox container.
    static QString guessBasePath();
    // The base directory of every device path; guessBasePath, computed anew on each call.
    static QString basePath();
    // Whether the base directory is unreadable, so that the user must grant access.
    // The first call in a run also resolves and starts using the stored grant.
    // Main thread only.
    static bool requiresAccessAuthorization();
    // The device of that directory with its applications; null when its description cannot be read.
    static std::shared_ptr<TWSimulatorDevice> deviceForIdentifier(const QString& identifier);

    explicit TWSimulatorDevice(QString identifier);

    const QString& identifier() const { return m_identifier; }
    const std::optional<QString>& name() const { return m_name; }
    void setName(std::optional<QString> name) { m_name = std::move(name); }
    // Absent when the device has no application bundle containers.
    const std::optional<ApplicationList>& applications() const { return m_applications; }
    void setApplications(std::optional<ApplicationList> applications) { m_applications = std::move(applications); }
    const QVariantMap& info() const { return m_info; }
    void setInfo(QVariantMap info) { m_info = std::move(info); }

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
    // The runtime as a version text: "…SimRuntime.iOS-9-3" reads "9.3"; else "Unknown".
    QString deviceRunTime() const;
    // The last dot-separated piece of a text value of the description; the fallback when there is none.
    QString lastElemForKey(const QString& key, const QString& missing) const;
    bool isIphone() const;
    bool isSameDevice(const std::shared_ptr<const TWSimulatorDevice>& device) const;
    // The list order: greater runtime text first, then more applications, then name
    // ascending (unnamed devices last).
    std::weak_ordering compareToDevice(const TWSimulatorDevice& device) const;
    std::size_t countOfApplications() const;

    // Reads the description and scans the applications, their data containers
    // and downloaded packages; false when the description cannot be read.
    bool findApps();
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
    QString m_identifier;
    std::optional<QString> m_name;
    std::optional<ApplicationList> m_applications;
    QVariantMap m_info;
};
