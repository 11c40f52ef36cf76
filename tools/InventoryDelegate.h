#pragma once

#include "QueuedCallThread.h"
#include "TWApplicationDelegate.h"
#include "TWDeviceAccess.h"
#include "TWSimulatorOrganizer.h"

#include <memory>

// The headless tool's application delegate: like the desktop one, it owns
// the "Worker" thread, the run's access grant and the organizer for the whole run.
class InventoryDelegate : public TWApplicationDelegate {
public:
    InventoryDelegate() = default;
    ~InventoryDelegate() override;

    // Creates and starts the worker thread and makes this the application's delegate.
    void setupWorkerThread();
    // The organizer on the worker and the user's device sets.
    void createOrganizer();

    QueuedCallThread* worker() const override { return m_worker.get(); }
    std::shared_ptr<TWSimulatorOrganizer> organizer() const override { return m_organizer; }
    TWDeviceAccess* deviceAccess() const override { return &m_deviceAccess; }

private:
    std::unique_ptr<QueuedCallThread> m_worker;
    mutable TWDeviceAccess m_deviceAccess;
    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
};
