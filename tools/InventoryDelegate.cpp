/*
 * Starts the worker thread and builds the organizer on it; setupWorkerThread() must run first,
 * because createOrganizer() passes on the worker's raw pointer.
 */
#include "InventoryDelegate.h"

InventoryDelegate::~InventoryDelegate() = default;

void InventoryDelegate::setupWorkerThread()
{
    m_worker = std::make_unique<QueuedCallThread>(QStringLiteral("Worker"));
    m_worker->start();
    installOnApplication();
}

void InventoryDelegate::createOrganizer()
{
    m_organizer = std::make_shared<TWSimulatorOrganizer>(m_worker.get(), TWDeviceSet::standardDeviceSets());
}
