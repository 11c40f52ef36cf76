#include "TWSimulatorOrganizer.h"

#include "DXLCLLogFile.h"
#include "DXTaskRunner.h"
#include "FileManager.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QueuedCallThread.h"
#include "TWAppGlobal.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"

#include <QRegularExpression>

#include <algorithm>

void TWSimulatorOrganizer::refreshAll()
{
    QueuedCallThread* worker = TWAppGlobal::worker();
    if (!worker)
        return;
    worker->perform([organizer = weak_from_this()] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock())
            self->getSim();
    });
}

void TWSimulatorOrganizer::getSim()
{
    const QString base = TWSimulatorDevice::basePath();
    DXLogInfo("Refresh Start %@", base);
    const QStringList identifiers = FileManager::contentsOfDirectory(base);
    DeviceList devices;
    for (const QString& identifier : identifiers) {
        if (std::shared_ptr<TWSimulatorDevice> device = TWSimulatorDevice::deviceForIdentifier(identifier))
            devices.push_back(std::move(device));
    }
    DXLogInfo("Refresh Done Found %@", identifiers.size());
    std::stable_sort(devices.begin(), devices.end(),
                     [](const auto& a, const auto& b) { return a->compareToDevice(*b) < 0; });
    publish(std::move(devices));
}

void TWSimulatorOrganizer::getSimXCRun()
{
    const std::shared_ptr<DXTaskRunner> runner = DXTaskRunner::runTask(
        m_xcrunPath, {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices")});
    const QStringList lines = runner->standardOutput().value_or(QString()).split(u'\n');
    // A device line: indented name, then the UID in parentheses, then its state.
    static const QRegularExpression deviceLine(QStringLiteral(" +([A-Za-z0-9 ]+) \\(([-0-9A-Z]+)\\)"));
    DeviceList devices;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("-- ")))
            continue;
        const QRegularExpressionMatch match = deviceLine.match(line);
        if (!match.hasMatch())
            continue;
        if (std::shared_ptr<TWSimulatorDevice> device = TWSimulatorDevice::deviceForIdentifier(match.captured(2)))
            devices.push_back(std::move(device));
    }
    publish(std::move(devices));
}

void TWSimulatorOrganizer::publish(DeviceList devices)
{
    setDevices(std::make_shared<const DeviceList>(std::move(devices)));
    MainThread::perform([organizer = weak_from_this()] {
        if (const std::shared_ptr<TWSimulatorOrganizer> self = organizer.lock())
            self->notifyChange();
    });
}

void TWSimulatorOrganizer::notifyChange()
{
    NotificationCenter::defaultCenter()->postNotificationName(kNotifyOrganizerListChanged);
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
