#pragma once

#include "TWDeviceSet.h"
#include "TWLocations.h"
#include "TWRefreshUnit.h"
#include "TWSimulatorApplication.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class QueuedCallThread;
class TWLiveRefresh;

// User-defaults key (bool, default true): whether booted devices lead each device set's list.
inline const QString kBootedDevicesFirst = QStringLiteral("kBootedDevicesFirst");
class TWSimulatorApplication;
class TWSimulatorDevice;

// The sorted list of simulator devices that the window shows.
//
// The start-up context creates the one organizer with its worker thread and
// the locations (the device-set directories and Downloads). A refresh runs on that worker: Downloads is
// read once, the devices of every listed set are read side by side on the
// thread pool, each set is sorted on its own and the sets follow each other
// (main set first), the whole new list replaces the published one in one
// step, and then kNotifyOrganizerListChanged is posted on the main thread.
// Readers on any thread get either the old or the new list, and a list they
// took stays valid while they hold it. When it follows the disk, the
// directories of each published list are watched; each change is mapped to
// the smallest unit it can have altered (TWRefreshUnit), and only those
// units are read again: the next list shares every device, application and
// container that did not change with the one before, and nothing is
// published when nothing shown changed. A device the simulator is deleting
// ("isDeleted") is never listed. The organizer
// lives in a std::shared_ptr (a queued scan keeps only a weak reference and
// is dropped when the organizer is gone).
class TWSimulatorOrganizer : public std::enable_shared_from_this<TWSimulatorOrganizer> {
public:
    using DeviceList = std::vector<std::shared_ptr<TWSimulatorDevice>>;

    enum class ScanMode { Concurrent, Serial };

    // What one listing found.
    struct Scan {
        DeviceList devices;
        // The sets that were listed: the main set, then those of the others that exist and are shown.
        QList<TWDeviceSet> deviceSets;
        // The set directories, Downloads, and each device's directories.
        QStringList directoriesToWatch;
        // The Downloads packages the devices were given.
        TWSimulatorApplication::DownloadContainerMap downloads;
    };

    // The locations' device sets: the main set first ("devices"), then "previews" and "tests".
    TWSimulatorOrganizer(QueuedCallThread* worker, TWLocations locations);
    ~TWSimulatorOrganizer();
    TWSimulatorOrganizer(const TWSimulatorOrganizer&) = delete;
    TWSimulatorOrganizer& operator=(const TWSimulatorOrganizer&) = delete;

    QueuedCallThread* worker() const { return m_worker; }
    const TWLocations& locations() const { return m_locations; }
    const QList<TWDeviceSet>& deviceSets() const { return m_deviceSets; }

    // Queues getSim on the worker thread and returns at once; nothing happens without a worker thread.
    void refreshAll();
    // Lists the device sets, builds and sorts the devices, publishes them. Worker thread.
    void getSim();
    // Lists the devices that `xcrun simctl list devices` names, in its order, and publishes them.
    void getSimXCRun();
    // Posts kNotifyOrganizerListChanged. Main thread.
    void notifyChange();
    // The listing of getSim without publishing it; Serial reads one device after the other.
    Scan scan(ScanMode mode) const;
    // Reads again only these units of the published list, and publishes the result when anything
    // shown changed; a list as getSim would read it now. Worker thread.
    void rescanUnits(const QSet<TWRefreshUnit>& units);

    // Whether changes on disk ask for refreshes by themselves. Main thread.
    void setFollowsDisk(bool follows);
    bool followsDisk() const { return m_liveRefresh != nullptr; }
    // The directories watched now; empty when not following the disk. Main thread.
    QStringList watchedDirectories() const;
    // At most that many directories are watched, as if the system's limit were that low. Main thread.
    void setWatchLimit(std::optional<std::size_t> limit);
    // How many of the directories the published list needs watched are watched through notifications
    // (the rest is polled), and how many it needs; kNotifyWatchCoverageChanged tells a change. Main thread.
    std::size_t watchedDirectoryCount() const;
    std::size_t neededDirectoryCount() const;

    // Whether the user defaults ask for booted devices first (kBootedDevicesFirst).
    static bool listsBootedDevicesFirst();

    std::size_t count() const;
    std::shared_ptr<TWSimulatorDevice> deviceAtIndex(std::size_t index) const;
    std::optional<QString> deviceNameAtIndex(std::size_t index) const;
    // The first device whose deviceUID equals the text; null when none does.
    std::shared_ptr<TWSimulatorDevice> deviceForUID(const std::optional<QString>& deviceUID) const;
    std::shared_ptr<TWSimulatorApplication> applicationForIdentifier(const std::optional<QString>& identifier,
                                                                     const std::optional<QString>& deviceUID) const;

    // The published list; null until the first listing completed.
    std::shared_ptr<const DeviceList> devices() const;
    void setDevices(std::shared_ptr<const DeviceList> devices);
    // The sets the published list was read from; empty until the first listing completed.
    QList<TWDeviceSet> publishedDeviceSets() const;

    // The simulator's command-line tool that getSimXCRun runs; set it before a listing starts.
    const QString& xcrunPath() const { return m_xcrunPath; }
    void setXCRunPath(const QString& path) { m_xcrunPath = path; }

private:
    // The sets a listing reads now: the main set always, the others when shown and present.
    QList<TWDeviceSet> listedDeviceSets() const;
    // Replaces the list and asks the main thread to watch its directories and announce it.
    void publish(Scan scan);
    void watchPublishedDirectories();
    // The directories whose changes can alter what the list shows, those a user sees change most first.
    QStringList directoriesToFollow(const Scan& scan);
    // Tells the live refresh on the main thread that its batch is done.
    void finishRescan();

    QueuedCallThread* const m_worker;
    const TWLocations m_locations;
    const QList<TWDeviceSet> m_deviceSets;

    mutable std::mutex m_lock;
    std::shared_ptr<const DeviceList> m_devices;
    QList<TWDeviceSet> m_publishedDeviceSets;
    QStringList m_publishedDirectories;
    TWSimulatorApplication::DownloadContainerMap m_publishedDownloads;
    std::atomic<bool> m_followsDisk = false;
    // What a device's directories are to the user: its own and the folders above its containers,
    // then its bundles and app groups, then its data containers, last the folders in their Documents.
    struct DeviceDirectories {
        QStringList device;
        QStringList bundles;
        QStringList containers;
        QStringList subfolders;

        bool operator==(const DeviceDirectories& other) const = default;
    };
    // The parts of the last list of directories to follow, and the list.
    struct FollowedDirectories {
        // The set directories and Downloads.
        QStringList main;
        // Each package, its AppData and AppData/Documents.
        QStringList packages;
        std::vector<std::shared_ptr<const TWSimulatorDevice>> devices;
        QStringList list;
    };
    static DeviceDirectories directoriesOfDevice(const TWSimulatorDevice& device);
    // The directories in the order a user sees them change most: the main folders and each device's
    // own, the packages, the bundles and app groups, the data containers, the folders in Documents.
    static QStringList joinedDirectories(
        const FollowedDirectories& followed,
        const std::unordered_map<std::shared_ptr<const TWSimulatorDevice>, DeviceDirectories>& directories);
    // Worker only: each listed device's directories to follow, computed once per device object.
    std::unordered_map<std::shared_ptr<const TWSimulatorDevice>, DeviceDirectories> m_deviceDirectories;
    FollowedDirectories m_followed;
    QString m_xcrunPath = QStringLiteral("/usr/bin/xcrun");

    // Main thread only.
    std::unique_ptr<TWLiveRefresh> m_liveRefresh;
    std::optional<std::size_t> m_watchLimit;
};
