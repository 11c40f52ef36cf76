/*
 * Creates the worker before the organizer that receives its pointer, then starts the thread and
 * installs the finished delegate.
 */
#include "TestApplicationDelegate.h"

TestApplicationDelegate::TestApplicationDelegate()
    : m_worker(std::make_unique<QueuedCallThread>(QStringLiteral("Worker")))
    , m_organizer(std::make_shared<TWSimulatorOrganizer>(m_worker.get(), TWDeviceSet::standardDeviceSets()))
{
    m_worker->start();
    installOnApplication();
}

TestApplicationDelegate::~TestApplicationDelegate() = default;
