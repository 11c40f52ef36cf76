/*
 * Reads simulated devices from disk, publishes them as one shared list and can keep that list
 * current by following the disk. A scan collects devices, packages and directories; publish stores
 * them under m_lock, then goes to the main thread to update the watcher and post the change. While
 * following, file events become refresh units, and rescanUnits, queued on the worker, reads what
 * they name and reuses the other published devices. Readers take a shared pointer to the current
 * list, so a later publish does not alter the one they hold. The caches behind directoriesToFollow
 * are outside the lock, so calls that publish must not overlap.
 */
#include "TWSimulatorOrganizer.h"

#include "DXLCLLogFile.h"
#include "DXTaskRunner.h"
#include "FileManager.h"
#include "FileSystemChecks.h"
#include "Formatter.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QueuedCallThread.h"
#include "TWLiveRefresh.h"
#include "TWNotifications.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "UserDefaults.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// One entry of a set's directory, to be read as a device.
struct DeviceEntry {
    // Index into the scan's deviceSets, not into m_deviceSets: the scan may have left out some
    // sets, so the two can differ.
    qsizetype set;
    QString identifier;
};

// The sort is stable, so devices that compareToDevice finds equal keep the order in which they
// arrive. Callers therefore supply them in listing order.
void sortDevices(TWSimulatorOrganizer::DeviceList& devices, TWSimulatorDevice::BootedDevices booted)
{
    std::stable_sort(devices.begin(), devices.end(),
                     [booted](const auto& a, const auto& b) { return a->compareToDevice(*b, booted) < 0; });
}

void appendDirectoriesToWatch(const TWSimulatorOrganizer::DeviceList& devices, QStringList& directories)
{
    for (const auto& device : devices)
        directories += device->directoriesToWatch();
}

// Drops the devices the simulator is deleting, naming each in the log.
void dropDeletedDevices(TWSimulatorOrganizer::DeviceList& devices)
{
    std::erase_if(devices, [](const std::shared_ptr<TWSimulatorDevice>& device) {
        if (!device->isDeleted())
            return false;
        // A device without a name is logged as "-"; its path still tells which one was skipped.
        DXLogInfo("Refresh Skip Deleted Device %@ %@", device->deviceName().value_or(QStringLiteral("-")), device->path());
        return true;
    });
}

// The folders between a device directory and its containers, below the device directory.
const QStringList kFoldersAboveContainers = {
    QStringLiteral("data"),
    QStringLiteral("data/Containers"),
    QStringLiteral("data/Containers/Bundle"),
    QStringLiteral("data/Containers/Bundle/Application"),
    QStringLiteral("data/Containers/Data"),
    QStringLiteral("data/Containers/Data/Application"),
    QStringLiteral("data/Containers/Shared"),
    QStringLiteral("data/Containers/Shared/AppGroup"),
    QStringLiteral("data/Library"),
    QStringLiteral("data/Library/MobileInstallation"),
};

// Compares by content, not by pointer, because each reading of Downloads builds new package
// objects. The packages under one identifier must also come in the same order, and the folders
// that could not be read must match, since those are followed too.
bool samePackages(const TWSimulatorApplication::DownloadContainerMap& a,
                  const TWSimulatorApplication::DownloadContainerMap& b)
{
    // With equal sizes, finding each key of a in b is enough: b then has no room for a key that a
    // lacks.
    if (a.size() != b.size() || a.unreadFolders() != b.unreadFolders())
        return false;
    for (auto entry = a.cbegin(); entry != a.cend(); ++entry) {
        const auto other = b.constFind(entry.key());
        if (other == b.cend() || other->size() != entry->size())
            return false;
        for (std::size_t index = 0; index < entry->size(); ++index) {
            if (!(*(*entry)[index] == *(*other)[index]))
                return false;
        }
    }
    return true;
}

}

// The sets are taken from the member because the parameter has been moved from by then. Members
// are initialised in declaration order, so m_locations has to be declared before m_deviceSets.
TWSimulatorOrganizer::TWSimulatorOrganizer(QueuedCallThread* worker, TWLocations locations)
    : m_worker(worker)
    , m_locations(std::move(locations))
    , m_deviceSets(m_locations.deviceSets())
{
}

// Off the main thread the pointer is released first, or the unique_ptr would delete the object
// right here; deleteLater leaves the deletion to the event loop of the object's own thread. On the
// main thread the member's ordinary destruction does the work.
TWSimulatorOrganizer::~TWSimulatorOrganizer()
{
    // The last holder may be a scan on the worker; the watcher's timers belong to the main thread.
    if (m_liveRefresh && !MainThread::isMainThread())
        m_liveRefresh.release()->deleteLater();
}

// Only queues the scan and returns; the result arrives through publish. The job holds a weak
// reference, so a waiting refresh does not keep the organizer alive and does nothing once it is
// gone.
void TWSimulatorOrganizer::refreshAll()
{
    if (!m_worker)
        return;
    m_worker->perform([organizer = weak_from_this()] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock())
            self->getSim();
    });
}

// Scans and publishes on the calling thread, so it blocks until every device is read. refreshAll
// and rescanUnits reach it from the worker.
void TWSimulatorOrganizer::getSim()
{
    publish(scan(ScanMode::Concurrent));
}

// The main set is listed even when its directory does not exist; the others need both the
// preference and a directory on disk. The answer can change between scans, which is why each scan
// keeps its own list.
QList<TWDeviceSet> TWSimulatorOrganizer::listedDeviceSets() const
{
    const bool showsAdditional = TWDeviceSet::showsAdditionalDeviceSets();
    QList<TWDeviceSet> listed;
    for (const TWDeviceSet& deviceSet : m_deviceSets) {
        if (deviceSet.isMainSet() || (showsAdditional && FileManager::fileExists(deviceSet.path())))
            listed.append(deviceSet);
    }
    return listed;
}

// Reads everything anew without touching the published state: first the listings of all sets, then
// Downloads once, then the devices, and last the grouping, filtering and sorting per set. The mode
// changes only how the devices are read, not their order.
TWSimulatorOrganizer::Scan TWSimulatorOrganizer::scan(ScanMode mode) const
{
    Scan result;
    result.deviceSets = listedDeviceSets();
    // One flat list over all sets, so that a concurrent read spreads over all devices at once
    // instead of set by set.
    std::vector<DeviceEntry> entries;
    for (qsizetype set = 0; set < result.deviceSets.size(); ++set) {
        const QString& path = result.deviceSets[set].path();
        DXLogInfo("Refresh Start %@", path);
        const QStringList identifiers = FileManager::contentsOfDirectory(path);
        // Any name in the directory is entered, device or not. One without a readable description
        // yields null and is dropped when the sets are grouped.
        for (const QString& identifier : identifiers)
            entries.push_back({set, identifier});
        DXLogInfo("Refresh Done Found %@", identifiers.size());
        result.directoriesToWatch.append(path);
    }

    // One reading of Downloads serves every device: the packages are tied to
    // applications by the identifier they record, which no device changes.
    const std::optional<QString>& downloadsDirectory = m_locations.downloads();
    const TWSimulatorApplication::DownloadContainerMap downloads =
        TWSimulatorApplication::allDownloadContainers(downloadsDirectory);
    // A missing Downloads folder is left out of the directories to watch.
    if (downloadsDirectory && FileManager::fileExists(*downloadsDirectory))
        result.directoriesToWatch.append(*downloadsDirectory);

    const QList<TWDeviceSet>& sets = result.deviceSets;
    // The sets and packages are captured by reference and shared by all readers. That works
    // because both are left unmodified during the reads, and the reads finish before this function
    // goes on.
    const auto readDevice = [&sets, &downloads](const DeviceEntry& entry) {
        // A device's files lie on one file system or a few.
        const FileSystemChecks checks;
        return TWSimulatorDevice::deviceForIdentifier(entry.identifier, sets[entry.set], downloads);
    };
    DeviceList read;
    if (mode == ScanMode::Concurrent) {
        // Blocks until all entries are read and keeps the input order, so read[i] belongs to
        // entries[i]. The grouping below depends on that pairing, nulls included.
        read = QtConcurrent::blockingMapped<DeviceList>(entries, readDevice);
    } else {
        for (const DeviceEntry& entry : entries)
            read.push_back(readDevice(entry));
    }

    // Each set in device order, the sets in their own order.
    const auto booted = listsBootedDevicesFirst() ? TWSimulatorDevice::BootedDevices::First
                                                  : TWSimulatorDevice::BootedDevices::InPlace;
    // With sets 0 and 1 and the entries 0:A, 0:B, 1:C, where B could not be read, the first pass
    // takes A and the second C. Sorting inside the pass keeps a device from moving into another
    // set's section.
    for (qsizetype set = 0; set < sets.size(); ++set) {
        DeviceList devices;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].set == set && read[index])
                devices.push_back(read[index]);
        }
        // Done before the directories are collected, so a device being deleted is not watched
        // either.
        dropDeletedDevices(devices);
        sortDevices(devices, booted);
        appendDirectoriesToWatch(devices, result.directoriesToWatch);
        result.devices.insert(result.devices.end(), devices.begin(), devices.end());
    }
    result.downloads = downloads;
    return result;
}

// Takes the identifiers from the text simctl prints instead of from the directory listing, then
// reads each device from its directory as a scan does. It covers the main set alone, keeps
// simctl's order without sorting, and waits for the tool to finish.
void TWSimulatorOrganizer::getSimXCRun()
{
    const std::shared_ptr<DXTaskRunner> runner = DXTaskRunner::runTask(
        m_xcrunPath, {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices")});
    // Absent output becomes an empty text; its single empty line matches no device.
    const QStringList lines = runner->standardOutput().value_or(QString()).split(u'\n');
    // A device line: indented name, then the UID in parentheses, then its state.
    static const QRegularExpression deviceLine(QStringLiteral(" +([A-Za-z0-9 ]+) \\(([-0-9A-Z]+)\\)"));
    const TWDeviceSet mainSet = m_deviceSets.first();
    Scan result;
    result.deviceSets = {mainSet};
    const TWSimulatorApplication::DownloadContainerMap downloads =
        TWSimulatorApplication::allDownloadContainers(m_locations.downloads());
    for (const QString& line : lines) {
        // Lines such as "-- iOS 17.0 --" head a group of devices and name none themselves.
        if (line.startsWith(QStringLiteral("-- ")))
            continue;
        // For "    iPhone 15 (AB12-CD34) (Shutdown)" the first capture is "iPhone 15" and the
        // second "AB12-CD34". The state cannot be taken for the identifier, because the second
        // group admits no lower-case letters.
        const QRegularExpressionMatch match = deviceLine.match(line);
        if (!match.hasMatch())
            continue;
        // Null means the set has no readable description for that identifier; the device is then
        // left out.
        if (std::shared_ptr<TWSimulatorDevice> device =
                TWSimulatorDevice::deviceForIdentifier(match.captured(2), mainSet, downloads))
            result.devices.push_back(std::move(device));
    }
    dropDeletedDevices(result.devices);
    appendDirectoriesToWatch(result.devices, result.directoriesToWatch);
    result.downloads = downloads;
    publish(std::move(result));
}

// Replaces the published state with this scan, which it consumes. The sets, packages and
// directories go in under one lock and the device list under a second, so a reader in between can
// meet new sets with the old devices.
void TWSimulatorOrganizer::publish(Scan scan)
{
    // Must come before the moves below, because directoriesToFollow reads the scan's sets,
    // packages and devices. When not following, the shorter list gathered by the scan is enough.
    QStringList directories = m_followsDisk ? directoriesToFollow(scan) : std::move(scan.directoriesToWatch);
    bool directoriesChanged = false;
    {
        std::lock_guard locker(m_lock);
        m_publishedDeviceSets = std::move(scan.deviceSets);
        m_publishedDownloads = std::move(scan.downloads);
        // An unchanged list is not handed to the watcher again; the notification further down is
        // posted regardless.
        directoriesChanged = directories != m_publishedDirectories;
        if (directoriesChanged)
            m_publishedDirectories = std::move(directories);
    }
    setDevices(std::make_shared<const DeviceList>(std::move(scan.devices)));
    // The watcher is used on the main thread. It gets its new directories before the observers are
    // told, so they run with the watches already requested.
    MainThread::perform([organizer = weak_from_this(), directoriesChanged] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock()) {
            if (directoriesChanged)
                self->watchPublishedDirectories();
            self->notifyChange();
        }
    });
}

// Sorts a device's directories into four groups, which joinedDirectories later interleaves across
// devices. Apart from the existence checks on the upper folders, it uses what the device recorded
// when it was scanned.
TWSimulatorOrganizer::DeviceDirectories TWSimulatorOrganizer::directoriesOfDevice(const TWSimulatorDevice& device)
{
    DeviceDirectories directories;
    const QString path = device.path();
    directories.device.append(path);
    for (const QString& folder : kFoldersAboveContainers) {
        // Folders that do not exist yet are left out. Their parent is in the list if it exists, so
        // their creation still happens inside a followed directory.
        if (const QString directory = Formatter::format("%@/%@", path, folder); FileManager::fileExists(directory))
            directories.device.append(directory);
    }
    const QString bundles = device.applicationBundlePath();
    // Takes the container folder of each application and, when the bundle directory is known, the
    // bundle inside it. A device without bundle containers has no application list and adds
    // nothing here.
    for (const auto& application : device.applications().value_or(TWSimulatorDevice::ApplicationList())) {
        directories.bundles.append(Formatter::format("%@/%@", bundles, application->bundleUID()));
        if (application->bundleDirectory())
            directories.bundles.append(application->bundlePath());
    }
    for (const auto& group : device.scannedAppGroups())
        directories.bundles.append(group->directory());
    // Dropping the last path piece gives the container: "/c/X/Documents" adds "/c/X" and then
    // "/c/X/Documents".
    for (const QString& documents : device.surveyedFolders())
        directories.containers << documents.section(u'/', 0, -2) << documents;
    directories.subfolders = device.surveyedSubfolders();
    return directories;
}

// Builds the full list of directories for a scan, reusing earlier work. A published device is only
// read, so the same pointer means the same directories and its cached entry holds; only new device
// objects are examined on disk. The caches m_deviceDirectories and m_followed are updated without
// a lock, so two calls must not run at once.
QStringList TWSimulatorOrganizer::directoriesToFollow(const Scan& scan)
{
    FollowedDirectories next;
    for (const TWDeviceSet& deviceSet : scan.deviceSets)
        next.main.append(deviceSet.path());
    if (const std::optional<QString>& downloads = m_locations.downloads(); downloads && FileManager::fileExists(*downloads))
        next.main.append(*downloads);
    for (const TWSimulatorApplication::DataContainerList& packages : scan.downloads) {
        for (const auto& package : packages) {
            // For a container directory "/d/P/Q" this adds "/d/P", "/d/P/Q" and
            // "/d/P/Q/Documents".
            const QString& appData = package->containerDirectory();
            next.packages << appData.section(u'/', 0, -2) << appData << appData + QStringLiteral("/Documents");
        }
    }
    // A package still being written becomes one by changes inside it.
    next.packages += scan.downloads.unreadFolders();
    // A rescan of one unit mostly leaves every folder as it was: then the list is the one made before.
    bool unchanged = next.main == m_followed.main && next.packages == m_followed.packages
                     && scan.devices.size() == m_followed.devices.size();
    std::unordered_map<std::shared_ptr<const TWSimulatorDevice>, DeviceDirectories> known;
    for (std::size_t index = 0; index < scan.devices.size(); ++index) {
        const std::shared_ptr<TWSimulatorDevice>& device = scan.devices[index];
        const auto found = m_deviceDirectories.find(device);
        const bool seen = found != m_deviceDirectories.end();
        DeviceDirectories directories = seen ? found->second : directoriesOfDevice(*device);
        // The index is valid because unchanged can still be true only if both lists have the same
        // length. A different device at this place is accepted only if it is a new object with the
        // same directories as the one it replaces. One already known has moved here from another
        // place, which changes the order of the joined list.
        if (unchanged && m_followed.devices[index] != device) {
            const auto before = m_deviceDirectories.find(m_followed.devices[index]);
            unchanged = !seen && before != m_deviceDirectories.end() && before->second == directories;
        }
        known.emplace(device, std::move(directories));
        next.devices.push_back(device);
    }
    // Replacing the whole map drops the entries of devices no longer listed. The keys own their
    // devices, so merely adding to it would keep the old ones alive.
    m_deviceDirectories = std::move(known);
    if (unchanged) {
        // The old joined list stays valid, but the devices must still be replaced: the next call
        // looks them up in m_deviceDirectories, which now knows only the new objects.
        m_followed.devices = std::move(next.devices);
        return m_followed.list;
    }
    next.list = joinedDirectories(next, m_deviceDirectories);
    m_followed = std::move(next);
    return m_followed.list;
}

// Joins the groups level by level rather than device by device. With devices A and B the order is
// main folders, A's and B's own folders, packages, A's and B's bundles, then their containers,
// then their subfolders. No device's deep folders thus come before another's upper ones.
QStringList TWSimulatorOrganizer::joinedDirectories(
    const FollowedDirectories& followed,
    const std::unordered_map<std::shared_ptr<const TWSimulatorDevice>, DeviceDirectories>& directories)
{
    // Lookup by at() throws for an unknown device, so the map must hold every followed device;
    // directoriesToFollow fills it first.
    const auto of = [&directories](const std::shared_ptr<const TWSimulatorDevice>& device) -> const DeviceDirectories& {
        return directories.at(device);
    };
    qsizetype count = followed.main.size() + followed.packages.size();
    for (const auto& device : followed.devices) {
        const DeviceDirectories& each = of(device);
        count += each.device.size() + each.bundles.size() + each.containers.size() + each.subfolders.size();
    }
    QStringList list;
    list.reserve(count);
    list += followed.main;
    for (const auto& device : followed.devices)
        list += of(device).device;
    list += followed.packages;
    for (const auto& device : followed.devices)
        list += of(device).bundles;
    for (const auto& device : followed.devices)
        list += of(device).containers;
    for (const auto& device : followed.devices)
        list += of(device).subfolders;
    return list;
}

void TWSimulatorOrganizer::notifyChange()
{
    NotificationCenter::defaultCenter()->postNotificationName(kNotifyOrganizerListChanged);
}

// Turning it on starts the watcher with the directories already published and then lets the worker
// work out the full list. Asking for the current state again does nothing, so a running watcher is
// not rebuilt.
void TWSimulatorOrganizer::setFollowsDisk(bool follows)
{
    if (follows == followsDisk())
        return;
    m_followsDisk = follows;
    if (!follows) {
        // Destroys the watcher along with its pending state. Rescans already queued on the worker
        // still run; finishRescan allows for the missing object.
        m_liveRefresh.reset();
        return;
    }
    // Turns a file event into the unit to read again, judged by the sets published at that moment.
    // It gives no unit once the organizer is gone. Both callbacks hold weak references, since the
    // organizer owns the object that stores them and a strong one would form a cycle.
    const auto unitOfChange = [organizer = weak_from_this()](const DirectoryWatcher::Event& event) {
        const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock();
        if (!self)
            return std::optional<TWRefreshUnit>();
        return TWRefreshUnit::forChange(event, self->publishedDeviceSets(), self->m_locations.downloads());
    };
    const auto rescan = [organizer = weak_from_this()](const QSet<TWRefreshUnit>& units) {
        const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock();
        if (!self || !self->m_worker)
            return;
        // The job captures the weak reference rather than self, so units waiting in the queue do
        // not prolong the organizer's life.
        self->m_worker->perform([organizer, units] {
            if (const std::shared_ptr<TWSimulatorOrganizer> worker = organizer.lock())
                worker->rescanUnits(units);
        });
    };
    m_liveRefresh = std::make_unique<TWLiveRefresh>(unitOfChange, rescan);
    // The live refresh object is both sender and context, so the connection ends when following is
    // turned off.
    QObject::connect(m_liveRefresh.get(), &TWLiveRefresh::coverageChanged, m_liveRefresh.get(), [] {
        NotificationCenter::defaultCenter()->postNotificationName(kNotifyWatchCoverageChanged);
    });
    // Set before the first directories are handed over, so that they are already subject to the
    // limit.
    m_liveRefresh->watcher().setWatchLimit(m_watchLimit);
    watchPublishedDirectories();
    if (!m_worker)
        return;
    // The list published so far named only its main folders: the worker names them all.
    m_worker->perform([organizer = weak_from_this()] {
        // Without a published list there is nothing to name yet; the first publish will do it, as
        // m_followsDisk is already set.
        const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock();
        const std::shared_ptr<const DeviceList> list = self ? self->devices() : nullptr;
        if (!list)
            return;
        Scan published;
        published.devices = *list;
        {
            std::lock_guard locker(self->m_lock);
            published.deviceSets = self->m_publishedDeviceSets;
            published.downloads = self->m_publishedDownloads;
        }
        // Computed outside the lock because it examines folders on disk, and readers of the device
        // list would have to wait for it. It runs on the worker, so it takes its turn with the
        // scans queued there that use the same caches.
        QStringList directories = self->directoriesToFollow(published);
        {
            std::lock_guard locker(self->m_lock);
            self->m_publishedDirectories = std::move(directories);
        }
        MainThread::perform([organizer] {
            if (const std::shared_ptr<TWSimulatorOrganizer> main = organizer.lock())
                main->watchPublishedDirectories();
        });
    });
}

std::size_t TWSimulatorOrganizer::watchedDirectoryCount() const
{
    return m_liveRefresh ? m_liveRefresh->watchedCount() : 0;
}

std::size_t TWSimulatorOrganizer::neededDirectoryCount() const
{
    return m_liveRefresh ? m_liveRefresh->neededCount() : 0;
}

// Tells the live refresh, on the main thread, that the rescan is over. The pointer is checked
// there and not before queueing, because following may be turned off in the meantime.
void TWSimulatorOrganizer::finishRescan()
{
    MainThread::perform([organizer = weak_from_this()] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock(); self && self->m_liveRefresh)
            self->m_liveRefresh->rescanDone();
    });
}

// Brings the published list up to date by reading only what the units name: packages first, then
// set listings and whole devices, then single data containers. Devices left alone keep their
// object, so comparing pointers shows what changed. Each path out ends in finishRescan.
void TWSimulatorOrganizer::rescanUnits(const QSet<TWRefreshUnit>& units)
{
    const std::shared_ptr<const DeviceList> previous = devices();
    // Without a list to build on, or when the change cannot be narrowed down, a full scan replaces
    // the partial one.
    if (!previous || units.contains(TWRefreshUnit::everything())) {
        getSim();
        finishRescan();
        return;
    }
    Scan next;
    next.deviceSets = publishedDeviceSets();
    {
        std::lock_guard locker(m_lock);
        // Starts from the packages already published, so devices read again below have packages
        // even when no package unit came in.
        next.downloads = m_publishedDownloads;
    }
    bool packagesChanged = false;
    if (units.contains(TWRefreshUnit{TWRefreshUnit::Kind::Packages, {}, {}, {}})) {
        TWSimulatorApplication::DownloadContainerMap downloads =
            TWSimulatorApplication::allDownloadContainers(m_locations.downloads());
        // If the new reading has the same content, the old map is kept and the devices need no new
        // package ties.
        if (!samePackages(downloads, next.downloads)) {
            next.downloads = std::move(downloads);
            packagesChanged = true;
        }
    }
    bool changed = packagesChanged;

    // The devices by set and directory name; those read in this pass are not patched again.
    QHash<QString, QHash<QString, std::shared_ptr<TWSimulatorDevice>>> bySet;
    for (const std::shared_ptr<TWSimulatorDevice>& device : *previous)
        bySet[device->deviceSetPath()].insert(device->identifier(), device);
    QSet<QString> readAgain;
    // The sets whose devices came, went or were read again: they are sorted anew.
    QSet<QString> regrouped;
    const auto key = [](const QString& setPath, const QString& identifier) { return setPath + u'/' + identifier; };
    // Reads one device whole and replaces, adds or removes its entry. A device that is unreadable
    // or being deleted is removed, and counts as a change only if it was listed. It is marked as
    // read in every case, so a second unit for it causes no further read.
    const auto readDevice = [&](const TWDeviceSet& deviceSet, const QString& identifier) {
        std::shared_ptr<TWSimulatorDevice> device =
            TWSimulatorDevice::deviceForIdentifier(identifier, deviceSet, next.downloads);
        readAgain.insert(key(deviceSet.path(), identifier));
        regrouped.insert(deviceSet.path());
        QHash<QString, std::shared_ptr<TWSimulatorDevice>>& devices = bySet[deviceSet.path()];
        const bool wasListed = devices.contains(identifier);
        if (device && !device->isDeleted()) {
            devices.insert(identifier, std::move(device));
            changed = true;
        } else if (wasListed) {
            devices.remove(identifier);
            changed = true;
        }
    };
    QHash<QString, QSet<QString>> containersByDevice;
    for (const TWDeviceSet& deviceSet : next.deviceSets) {
        const QString& setPath = deviceSet.path();
        // A listing unit only compares names: devices whose directory has gone are dropped, and
        // names not yet listed are read. A device present on both sides is not read again for this
        // unit.
        if (units.contains(TWRefreshUnit{TWRefreshUnit::Kind::Listing, setPath, {}, {}})) {
            const QStringList identifiers = FileManager::contentsOfDirectory(setPath);
            const QSet<QString> listed(identifiers.begin(), identifiers.end());
            QHash<QString, std::shared_ptr<TWSimulatorDevice>>& devices = bySet[setPath];
            for (auto device = devices.begin(); device != devices.end();) {
                if (listed.contains(device.key())) {
                    ++device;
                } else {
                    device = devices.erase(device);
                    changed = true;
                    regrouped.insert(setPath);
                }
            }
            for (const QString& identifier : identifiers) {
                if (!devices.contains(identifier))
                    readDevice(deviceSet, identifier);
            }
        }
        for (const TWRefreshUnit& unit : units) {
            // Skips units of other sets and devices already read, for instance one the listing
            // above has just found.
            if (unit.setPath != setPath || readAgain.contains(key(setPath, unit.device)))
                continue;
            if (unit.kind == TWRefreshUnit::Kind::Device)
                readDevice(deviceSet, unit.device);
            else if (unit.kind == TWRefreshUnit::Kind::DataContainer)
                containersByDevice[key(setPath, unit.device)].insert(unit.container);
        }
    }

    // Gives the device to publish: the same object if nothing about it changed, else a new one.
    // Published devices may be in use by readers, so they are replaced and not modified.
    const auto patched = [&](const std::shared_ptr<TWSimulatorDevice>& device) {
        const QString deviceKey = key(device->deviceSetPath(), device->identifier());
        // Checked again here because the units come in no fixed order: a container may have been
        // noted before its device was read whole, and that reading already covers it.
        if (readAgain.contains(deviceKey))
            return device;
        const auto containers = containersByDevice.constFind(deviceKey);
        std::shared_ptr<TWSimulatorDevice> rescanned =
            containers != containersByDevice.cend() ? device->withDataContainersRescanned(*containers, next.downloads) : device;
        // A device rebuilt for its containers has already received the new packages; only one that
        // is still the old object needs them tied now.
        if (packagesChanged && rescanned == device)
            rescanned = device->withDownloads(next.downloads);
        changed = changed || rescanned != device;
        return rescanned;
    };
    for (const TWDeviceSet& deviceSet : next.deviceSets) {
        DeviceList devices;
        if (regrouped.contains(deviceSet.path())) {
            // A hash gives its values in no dependable order, hence the sort by identifier before
            // the stable sort.
            for (const std::shared_ptr<TWSimulatorDevice>& device : bySet.value(deviceSet.path()))
                devices.push_back(patched(device));
            // Listing order first, as a scan meets them, so that equal devices keep that order.
            std::sort(devices.begin(), devices.end(),
                      [](const auto& a, const auto& b) { return a->identifier() < b->identifier(); });
            sortDevices(devices, listsBootedDevicesFirst() ? TWSimulatorDevice::BootedDevices::First
                                                           : TWSimulatorDevice::BootedDevices::InPlace);
        } else {
            // The same devices with the same descriptions and applications: the order stays.
            for (const std::shared_ptr<TWSimulatorDevice>& device : *previous) {
                if (device->deviceSetPath() == deviceSet.path())
                    devices.push_back(patched(device));
            }
        }
        next.devices.insert(next.devices.end(), devices.begin(), devices.end());
    }
    // When nothing changed, nothing is published, so observers get no notification and the watches
    // stay as they are.
    if (changed)
        publish(std::move(next));
    finishRescan();
}

QStringList TWSimulatorOrganizer::watchedDirectories() const
{
    return m_liveRefresh ? m_liveRefresh->watchedDirectories() : QStringList();
}

// The limit is remembered even while not following, and setFollowsDisk passes it on later. A
// running watcher gets its directories again so that the new limit is applied to them.
void TWSimulatorOrganizer::setWatchLimit(std::optional<std::size_t> limit)
{
    m_watchLimit = limit;
    if (m_liveRefresh) {
        m_liveRefresh->watcher().setWatchLimit(limit);
        watchPublishedDirectories();
    }
}

// Copies the list under the lock and hands it over after releasing it, so setting up watches does
// not hold up the worker or readers.
void TWSimulatorOrganizer::watchPublishedDirectories()
{
    if (!m_liveRefresh)
        return;
    QStringList directories;
    {
        std::lock_guard locker(m_lock);
        directories = m_publishedDirectories;
    }
    m_liveRefresh->watchDirectories(directories);
}

// A preference that was never set counts as yes, which is why validity is tested before the value:
// an invalid variant would convert to false.
bool TWSimulatorOrganizer::listsBootedDevicesFirst()
{
    const QVariant first = UserDefaults::standardUserDefaults().objectForKey(kBootedDevicesFirst);
    return !first.isValid() || first.toBool();
}

// Zero both for an empty list and before the first publish, when there is no list at all.
std::size_t TWSimulatorOrganizer::count() const
{
    const std::shared_ptr<const DeviceList> list = devices();
    return list ? list->size() : 0;
}

// Takes its own look at the list, which may have been replaced since the caller asked for count().
// An index that no longer fits gives null instead of reading past the end.
std::shared_ptr<TWSimulatorDevice> TWSimulatorOrganizer::deviceAtIndex(std::size_t index) const
{
    const std::shared_ptr<const DeviceList> list = devices();
    if (!list || index >= list->size())
        return nullptr;
    return (*list)[index];
}

std::optional<QString> TWSimulatorOrganizer::deviceNameAtIndex(std::size_t index) const
{
    if (const std::shared_ptr<TWSimulatorDevice> device = deviceAtIndex(index))
        return device->deviceName();
    return std::nullopt;
}

// Matches the identifier recorded in the device's description, not its directory name, and returns
// the first match in list order.
std::shared_ptr<TWSimulatorDevice> TWSimulatorOrganizer::deviceForUID(const std::optional<QString>& deviceUID) const
{
    const std::shared_ptr<const DeviceList> list = devices();
    if (!list || !deviceUID)
        return nullptr;
    const auto found = std::find_if(list->begin(), list->end(),
                                    [&](const auto& device) { return device->deviceUID() == *deviceUID; });
    return found == list->end() ? nullptr : *found;
}

std::shared_ptr<TWSimulatorApplication>
TWSimulatorOrganizer::applicationForIdentifier(const std::optional<QString>& identifier,
                                               const std::optional<QString>& deviceUID) const
{
    const std::shared_ptr<TWSimulatorDevice> device = deviceForUID(deviceUID);
    return device ? device->applicationForIdentifier(identifier) : nullptr;
}

// The lock covers just the copying of the pointer. The caller can then go through the list without
// it, and the list lives as long as the caller holds it.
std::shared_ptr<const TWSimulatorOrganizer::DeviceList> TWSimulatorOrganizer::devices() const
{
    std::lock_guard locker(m_lock);
    return m_devices;
}

// After the swap the parameter owns the old list. If that was the last reference, destroying its
// devices takes place without blocking anyone who waits for m_lock.
void TWSimulatorOrganizer::setDevices(std::shared_ptr<const DeviceList> devices)
{
    {
        std::lock_guard locker(m_lock);
        m_devices.swap(devices);
    }
    // The replaced list is released here, outside the lock.
}

// Returns a copy made under the lock, so the worker may publish new sets while the caller uses it.
QList<TWDeviceSet> TWSimulatorOrganizer::publishedDeviceSets() const
{
    std::lock_guard locker(m_lock);
    return m_publishedDeviceSets;
}
