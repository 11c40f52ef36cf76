#include "TWAppContext.h"

#include "TWSimulatorOrganizer.h"

#include "QueuedCallThread.h"

namespace {

TWAppContext* g_current = nullptr;

}

TWAppContext::TWAppContext(TWLocations locations)
    : m_locations(std::move(locations))
    , m_deviceAccess(m_locations.devicesDirectory())
    , m_previous(g_current)
{
    g_current = this;
}

TWAppContext::~TWAppContext()
{
    if (g_current == this)
        g_current = m_previous;
}

void TWAppContext::setupWorkerThread()
{
    m_worker = std::make_unique<QueuedCallThread>(QStringLiteral("Worker"));
    m_worker->start();
}

void TWAppContext::createOrganizer()
{
    m_organizer = std::make_shared<TWSimulatorOrganizer>(m_worker.get(), m_locations);
}

TWAppContext* TWAppContext::current()
{
    return g_current;
}
