#pragma once

#include "QueuedCallThread.h"
#include "TWApplicationDelegate.h"
#include "TWSimulatorOrganizer.h"

#include <memory>

// The headless tool's application delegate: like the desktop one, it owns
// the "Worker" thread and the organizer for the whole run.
class InventoryDelegate : public TWApplicationDelegate {
public:
    InventoryDelegate() = default;
    ~InventoryDelegate() override;

    // Creates and starts the worker thread and makes this the application's delegate.
    void setupWorkerThread();
    void createOrganizer();

    QueuedCallThread* worker() const override { return m_worker.get(); }
    std::shared_ptr<TWSimulatorOrganizer> organizer() const override { return m_organizer; }

private:
    std::unique_ptr<QueuedCallThread> m_worker;
    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
};
