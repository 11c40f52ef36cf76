#pragma once

#include "TWDownloadPackages.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <compare>
#include <memory>
#include <optional>
#include <vector>

class TWSimulatorAppGroup;
class TWSimulatorDataContainer;
class TWSimulatorDevice;

// One application installed in a simulated device: a bundle container under
// the device's applicationBundlePath, holding the bundle with its Info.plist.
//
// Built whole by its device's scan on the worker thread: the bundle, the
// decoded icon, the entitlements' app groups, the data container with its
// counts, and both lists of downloaded packages (by recorded identifier and
// by file name). Once published nothing is read from disk again and nothing
// changes, except which of the two package lists downloadContainers answers
// (findDownloadContainers switches it, atomically), so the window on the main
// thread only reads what the scan found.
class TWSimulatorApplication {
public:
    using DataContainerList = std::vector<std::shared_ptr<TWSimulatorDataContainer>>;
    using DownloadContainerMap = TWDownloadPackages;
    using AppGroupList = std::vector<std::shared_ptr<const TWSimulatorAppGroup>>;
    using AppGroupMap = QHash<QString, std::shared_ptr<const TWSimulatorAppGroup>>;

    // Icon files larger than this are not read.
    static constexpr qint64 kMaximumIconFileSize = 4 * 1024 * 1024;

    // The application in that bundle container; always an application, also when its bundle cannot be read.
    static std::shared_ptr<TWSimulatorApplication> applicationFor(const std::shared_ptr<TWSimulatorDevice>& device,
                                                                  const QString& bundleUID);
    // Application identifier → the packages in the Downloads folder whose description records it,
    // in listing order; empty without a folder.
    static DownloadContainerMap allDownloadContainers(const std::optional<QString>& downloads);
    // Whether an entry of the Downloads folder is read as a package.
    static bool isPackageName(const QString& name);

    TWSimulatorApplication(const std::shared_ptr<TWSimulatorDevice>& device, QString bundleUID);

    // This application's bundle as read (description, icon, entitled groups) in that device, not yet
    // tied to its containers, groups or packages; nothing is read from disk.
    std::shared_ptr<TWSimulatorApplication> copyForDevice(const std::shared_ptr<TWSimulatorDevice>& device) const;

    // The device the application is installed in; null once nothing holds that device any more.
    std::shared_ptr<TWSimulatorDevice> device() const { return m_device.lock(); }
    const QString& bundleUID() const { return m_bundleUID; }
    const std::optional<QVariantMap>& info() const { return m_info; }
    void setInfo(std::optional<QVariantMap> info) { m_info = std::move(info); }
    const std::optional<QString>& bundleDirectory() const { return m_bundleDirectory; }
    void setBundleDirectory(std::optional<QString> bundleDirectory) { m_bundleDirectory = std::move(bundleDirectory); }
    std::shared_ptr<TWSimulatorDataContainer> lastDataContainer() const { return m_lastDataContainer; }
    // The packages by recorded identifier; after findDownloadContainers, those by file name.
    std::optional<DataContainerList> downloadContainers() const;
    void setDownloadContainers(std::optional<DataContainerList> downloadContainers);

    // "CFBundleIdentifier", else "None": the key to data containers, packages and the window's selection.
    QString appIdentifier() const;
    const QString& appBundleUID() const { return m_bundleUID; }
    // "CFBundleDisplayName", else "CFBundleName"; absent without both.
    std::optional<QString> applicationName() const;
    std::optional<QString> displayName() const { return applicationName(); }
    QString version() const;
    QString build() const;
    // The text value of Info.plist for the key, else the fallback.
    QString infoForKey(const QString& key, const QString& missing) const;

    // The bundle directory; the bundle container itself when no entry of it was found.
    QString bundlePath() const;
    QString infofile() const;
    // The first decodable icon file of the icon sets under that key of Info.plist, read from disk on every
    // call (by the scan; the window uses icon); the files after it are not read.
    std::optional<QImage> firstIconForInfo(const QString& key) const;
    // The first iPad icon, else the first icon, else the "missing" image resource (null when absent),
    // as the scan decoded it.
    const QImage& icon() const { return m_icon; }

    // The data container the scan found (lastDataContainer); no disk access.
    std::shared_ptr<TWSimulatorDataContainer> dataContainer() const { return m_lastDataContainer; }
    void noticeDataContainer(std::shared_ptr<TWSimulatorDataContainer> container);
    // The list order: with data first, most recently modified first (undated last);
    // without data by name ascending (unnamed last).
    std::weak_ordering compareToApplication(const TWSimulatorApplication& application) const;

    // Takes this application's list from allDownloadContainers (keeps the current one when there is
    // none), and picks out its packages by TWPackageNameRule.
    void noticeDownloadContainers(const DownloadContainerMap& containers);
    // The application's packages by TWPackageNameRule, as the scan found them: what the window lists
    // once the application is selected and what tarnwick-inventory prints. No disk access.
    const DataContainerList& namedDownloadContainers() const { return m_downloadContainersByName; }
    // From now on downloadContainers answers namedDownloadContainers, which it returns.
    std::optional<DataContainerList> findDownloadContainers();

    // The group identifiers of the bundle's entitlements, in their order.
    const QStringList& appGroupIdentifiers() const { return m_appGroupIdentifiers; }
    // The app-group containers of the device that the entitlements list, in the entitlements' order;
    // groups without a container on the device are left out.
    const AppGroupList& appGroups() const { return m_appGroups; }
    // Takes the device's app-group containers (group identifier → container) for the entitled groups.
    void noticeAppGroups(const AppGroupMap& containers);

private:
    void readBundle();
    QImage readIcon() const;

    std::weak_ptr<TWSimulatorDevice> m_device;
    QString m_bundleUID;
    std::optional<QVariantMap> m_info;
    std::optional<QString> m_bundleDirectory;
    // The device's applicationBundlePath when the application was read.
    QString m_applicationBundlePath;

    QImage m_icon;
    QStringList m_appGroupIdentifiers;
    AppGroupList m_appGroups;
    std::shared_ptr<TWSimulatorDataContainer> m_lastDataContainer;
    std::optional<DataContainerList> m_downloadContainers;
    DataContainerList m_downloadContainersByName;
    std::atomic<bool> m_downloadsByName = false;
};
