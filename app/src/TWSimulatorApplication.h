#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>

#include <compare>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TWSimulatorDataContainer;
class TWSimulatorDevice;

// One application installed in a simulated device: a bundle container under
// the device's applicationBundlePath, holding the bundle with its Info.plist.
//
// Built by its device's scan on the worker thread. Once published, only the
// remembered data container and download packages change, through
// dataContainer and findDownloadContainers, which the window calls on the
// main thread; those two fields are guarded so that a reader never sees half
// an update.
class TWSimulatorApplication {
public:
    using DataContainerList = std::vector<std::shared_ptr<TWSimulatorDataContainer>>;
    using DownloadContainerMap = QHash<QString, DataContainerList>;

    // The application in that bundle container; always an application, also when its bundle cannot be read.
    static std::shared_ptr<TWSimulatorApplication> applicationFor(const std::shared_ptr<TWSimulatorDevice>& device,
                                                                  const QString& bundleUID);
    // The user's Downloads folder; absent when the platform names none.
    static std::optional<QString> downloadContainerDirectory();
    // Application identifier → the packages in Downloads whose description records it, in listing order.
    static DownloadContainerMap allDownloadContainers();

    TWSimulatorApplication(const std::shared_ptr<TWSimulatorDevice>& device, QString bundleUID);

    // The device the application is installed in; null once nothing holds that device any more.
    std::shared_ptr<TWSimulatorDevice> device() const { return m_device.lock(); }
    const QString& bundleUID() const { return m_bundleUID; }
    const std::optional<QVariantMap>& info() const { return m_info; }
    void setInfo(std::optional<QVariantMap> info) { m_info = std::move(info); }
    const std::optional<QString>& bundleDirectory() const { return m_bundleDirectory; }
    void setBundleDirectory(std::optional<QString> bundleDirectory) { m_bundleDirectory = std::move(bundleDirectory); }
    std::shared_ptr<TWSimulatorDataContainer> lastDataContainer() const;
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
    // The loadable icon files of the icon sets under that key of Info.plist, read anew on every call.
    QList<QImage> iconsForInfo(const QString& key) const;
    // The first iPad icon, else the first icon, else the "missing" image resource (null when absent).
    QImage icon() const;

    // Looks the data container up on disk again, remembers it (also when there is none) and returns it.
    std::shared_ptr<TWSimulatorDataContainer> dataContainer();
    void noticeDataContainer(std::shared_ptr<TWSimulatorDataContainer> container);
    // The list order: with data first, most recently modified first (undated last);
    // without data by name ascending (unnamed last).
    std::weak_ordering compareToApplication(const TWSimulatorApplication& application) const;

    // Takes this application's list from allDownloadContainers; keeps the current one when there is none.
    void noticeDownloadContainers(const DownloadContainerMap& containers);
    // Rescans Downloads for packages whose file name begins with the identifier; remembers and returns them.
    std::optional<DataContainerList> findDownloadContainers();

private:
    void readBundle();

    std::weak_ptr<TWSimulatorDevice> m_device;
    QString m_bundleUID;
    std::optional<QVariantMap> m_info;
    std::optional<QString> m_bundleDirectory;
    // The device's applicationBundlePath when the application was read.
    QString m_applicationBundlePath;

    mutable std::mutex m_lock;
    std::shared_ptr<TWSimulatorDataContainer> m_lastDataContainer;
    std::optional<DataContainerList> m_downloadContainers;
};
