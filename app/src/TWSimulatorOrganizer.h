#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TWSimulatorApplication;
class TWSimulatorDevice;

// The sorted list of simulator devices that the window shows.
//
// A refresh runs on the worker thread (TWAppGlobal::worker), builds a whole
// new list, replaces the published one in one step and then posts
// kNotifyOrganizerListChanged on the main thread. Readers on any thread get
// either the old or the new list, and a list they took stays valid while they
// hold it. The organizer lives in a std::shared_ptr (a queued scan keeps only
// a weak reference and is dropped when the organizer is gone).
class TWSimulatorOrganizer : public std::enable_shared_from_this<TWSimulatorOrganizer> {
public:
    using DeviceList = std::vector<std::shared_ptr<TWSimulatorDevice>>;

    TWSimulatorOrganizer() = default;

    // Queues getSim on the worker thread and returns at once; nothing happens without a worker thread.
    void refreshAll();
    // Lists the devices base directory, builds and sorts the devices, publishes them. Worker thread.
    void getSim();
    // Lists the devices that `xcrun simctl list devices` names, in its order, and publishes them.
    void getSimXCRun();
    // Posts kNotifyOrganizerListChanged. Main thread.
    void notifyChange();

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

    // The simulator's command-line tool that getSimXCRun runs; set it before a listing starts.
    const QString& xcrunPath() const { return m_xcrunPath; }
    void setXCRunPath(const QString& path) { m_xcrunPath = path; }

private:
    // Replaces the list and asks the main thread to announce it.
    void publish(DeviceList devices);

    mutable std::mutex m_lock;
    std::shared_ptr<const DeviceList> m_devices;
    QString m_xcrunPath = QStringLiteral("/usr/bin/xcrun");
};
