#pragma once

#include "TWDeviceAccess.h"
#include "TWLocations.h"

#include <memory>

class QueuedCallThread;
class TWSimulatorOrganizer;

// What a start-up object (the application delegate, the inventory tool, a
// test) makes for the whole run and hands to everything it creates: the
// locations, the access grant, the "Worker" thread and the one organizer.
// The worker and the organizer come in the start-up order: until
// setupWorkerThread and createOrganizer ran they are null.
//
// While it lives, the most recently made context is the one TWAppGlobal's
// class-level accessors answer for. Main thread only.
class TWAppContext {
public:
    explicit TWAppContext(TWLocations locations);
    ~TWAppContext();
    TWAppContext(const TWAppContext&) = delete;
    TWAppContext& operator=(const TWAppContext&) = delete;

    const TWLocations& locations() const { return m_locations; }
    TWDeviceAccess& deviceAccess() { return m_deviceAccess; }
    // The thread named "Worker" that runs the scans; null before setupWorkerThread.
    QueuedCallThread* worker() const { return m_worker.get(); }
    // The organizer; null before createOrganizer.
    const std::shared_ptr<TWSimulatorOrganizer>& organizer() const { return m_organizer; }

    // Creates and starts the worker thread.
    void setupWorkerThread();
    // Creates the organizer on the worker and the locations' device sets; it scans nothing yet.
    void createOrganizer();

    // The context TWAppGlobal answers for; null when none lives.
    static TWAppContext* current();

private:
    const TWLocations m_locations;
    TWDeviceAccess m_deviceAccess;
    std::unique_ptr<QueuedCallThread> m_worker;
    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
    TWAppContext* const m_previous;
};
