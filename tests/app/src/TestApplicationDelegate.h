#pragma once

#include "QueuedCallThread.h"
#include "TWApplicationDelegate.h"
#include "TWDeviceAccess.h"
#include "TWSimulatorOrganizer.h"

#include <memory>

// A delegate as the application has one: a started "Worker" thread, an
// access grant and an organizer on that worker and the home's device sets,
// installed on the test's application object while it lives.
class TestApplicationDelegate : public TWApplicationDelegate {
public:
    TestApplicationDelegate();
    ~TestApplicationDelegate() override;

    QueuedCallThread* worker() const override { return m_worker.get(); }
    std::shared_ptr<TWSimulatorOrganizer> organizer() const override { return m_organizer; }
    TWDeviceAccess* deviceAccess() const override { return &m_deviceAccess; }

private:
    std::unique_ptr<QueuedCallThread> m_worker;
    mutable TWDeviceAccess m_deviceAccess;
    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
};
