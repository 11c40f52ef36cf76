#include "TWSimulatorOrganizer.h"

#include "DXLCLLogFile.h"
#include "DXTaskRunner.h"
#include "FileManager.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QueuedCallThread.h"
#include "TWLiveRefresh.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"
#include "UserDefaults.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

// One entry of a set's directory, to be read as a device.
struct DeviceEntry {
    qsizetype set;
    QString identifier;
};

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

}

TWSimulatorOrganizer::TWSimulatorOrganizer(QueuedCallThread* worker, TWLocations locations)
    : m_worker(worker)
    , m_locations(std::move(locations))
    , m_deviceSets(m_locations.deviceSets())
{
}

TWSimulatorOrganizer::~TWSimulatorOrganizer()
{
    // The last holder may be a scan on the worker; the watcher's timers belong to the main thread.
    if (m_liveRefresh && !MainThread::isMainThread())
        m_liveRefresh.release()->deleteLater();
}

void TWSimulatorOrganizer::refreshAll()
{
    if (!m_worker)
        return;
    m_worker->perform([organizer = weak_from_this()] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock())
            self->getSim();
    });
}

void TWSimulatorOrganizer::getSim()
{
    publish(scan(ScanMode::Concurrent));
}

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

TWSimulatorOrganizer::Scan TWSimulatorOrganizer::scan(ScanMode mode) const
{
    Scan result;
    result.deviceSets = listedDeviceSets();
    std::vector<DeviceEntry> entries;
    for (qsizetype set = 0; set < result.deviceSets.size(); ++set) {
        const QString& path = result.deviceSets[set].path();
        DXLogInfo("Refresh Start %@", path);
        const QStringList identifiers = FileManager::contentsOfDirectory(path);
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
    if (downloadsDirectory && FileManager::fileExists(*downloadsDirectory))
        result.directoriesToWatch.append(*downloadsDirectory);

    const QList<TWDeviceSet>& sets = result.deviceSets;
    const auto readDevice = [&sets, &downloads](const DeviceEntry& entry) {
        return TWSimulatorDevice::deviceForIdentifier(entry.identifier, sets[entry.set], downloads);
    };
    DeviceList read;
    if (mode == ScanMode::Concurrent) {
        read = QtConcurrent::blockingMapped<DeviceList>(entries, readDevice);
    } else {
        for (const DeviceEntry& entry : entries)
            read.push_back(readDevice(entry));
    }

    // Each set in device order, the sets in their own order.
    const auto booted = listsBootedDevicesFirst() ? TWSimulatorDevice::BootedDevices::First
                                                  : TWSimulatorDevice::BootedDevices::InPlace;
    for (qsizetype set = 0; set < sets.size(); ++set) {
        DeviceList devices;
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].set == set && read[index])
                devices.push_back(read[index]);
        }
        sortDevices(devices, booted);
        appendDirectoriesToWatch(devices, result.directoriesToWatch);
        result.devices.insert(result.devices.end(), devices.begin(), devices.end());
    }
    return result;
}

void TWSimulatorOrganizer::getSimXCRun()
{
    const std::shared_ptr<DXTaskRunner> runner = DXTaskRunner::runTask(
        m_xcrunPath, {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices")});
    const QStringList lines = runner->standardOutput().value_or(QString()).split(u'\n');
    // A device line: indented name, then the UID in parentheses, then its state.
    static const QRegularExpression deviceLine(QStringLiteral(" +([A-Za-z0-9 ]+) \\(([-0-9A-Z]+)\\)"));
    const TWDeviceSet mainSet = m_deviceSets.first();
    Scan result;
    result.deviceSets = {mainSet};
    const TWSimulatorApplication::DownloadContainerMap downloads =
        TWSimulatorApplication::allDownloadContainers(m_locations.downloads());
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("-- ")))
            continue;
        const QRegularExpressionMatch match = deviceLine.match(line);
        if (!match.hasMatch())
            continue;
        if (std::shared_ptr<TWSimulatorDevice> device =
                TWSimulatorDevice::deviceForIdentifier(match.captured(2), mainSet, downloads))
            result.devices.push_back(std::move(device));
    }
    appendDirectoriesToWatch(result.devices, result.directoriesToWatch);
    publish(std::move(result));
}

void TWSimulatorOrganizer::publish(Scan scan)
{
    {
        std::lock_guard locker(m_lock);
        m_publishedDeviceSets = std::move(scan.deviceSets);
        m_publishedDirectories = std::move(scan.directoriesToWatch);
    }
    setDevices(std::make_shared<const DeviceList>(std::move(scan.devices)));
    MainThread::perform([organizer = weak_from_this()] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock()) {
            self->watchPublishedDirectories();
            self->notifyChange();
        }
    });
}

void TWSimulatorOrganizer::notifyChange()
{
    NotificationCenter::defaultCenter()->postNotificationName(kNotifyOrganizerListChanged);
}

void TWSimulatorOrganizer::setFollowsDisk(bool follows)
{
    if (follows == followsDisk())
        return;
    if (!follows) {
        m_liveRefresh.reset();
        return;
    }
    m_liveRefresh = std::make_unique<TWLiveRefresh>([organizer = weak_from_this()] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock())
            self->refreshAll();
    });
    m_liveRefresh->watcher().setWatchLimit(m_watchLimit);
    watchPublishedDirectories();
}

QStringList TWSimulatorOrganizer::watchedDirectories() const
{
    return m_liveRefresh ? m_liveRefresh->watchedDirectories() : QStringList();
}

void TWSimulatorOrganizer::setWatchLimit(std::optional<std::size_t> limit)
{
    m_watchLimit = limit;
    if (m_liveRefresh)
        m_liveRefresh->watcher().setWatchLimit(limit);
}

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

bool TWSimulatorOrganizer::listsBootedDevicesFirst()
{
    const QVariant first = UserDefaults::standardUserDefaults().objectForKey(kBootedDevicesFirst);
    return !first.isValid() || first.toBool();
}

std::size_t TWSimulatorOrganizer::count() const
{
    const std::shared_ptr<const DeviceList> list = devices();
    return list ? list->size() : 0;
}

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

std::shared_ptr<const TWSimulatorOrganizer::DeviceList> TWSimulatorOrganizer::devices() const
{
    std::lock_guard locker(m_lock);
    return m_devices;
}

void TWSimulatorOrganizer::setDevices(std::shared_ptr<const DeviceList> devices)
{
    {
        std::lock_guard locker(m_lock);
        m_devices.swap(devices);
    }
    // The replaced list is released here, outside the lock.
}

QList<TWDeviceSet> TWSimulatorOrganizer::publishedDeviceSets() const
{
    std::lock_guard locker(m_lock);
    return m_publishedDeviceSets;
}
