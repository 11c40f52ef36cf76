#pragma once

#include "QueuedCallThread.h"
#include "TWApplicationDelegate.h"
#include "TWSimulatorOrganizer.h"

#include <memory>

// A delegate as the application has one: a started "Worker" thread and an
// organizer, installed on the test's application object while it lives.
class TestApplicationDelegate : public TWApplicationDelegate {
public:
    TestApplicationDelegate();
    ~TestApplicationDelegate() override;

    QueuedCallThread* worker() const override { return m_worker.get(); }
    std::shared_ptr<TWSimulatorOrganizer> organizer() const override { return m_organizer; }

private:
    std::unique_ptr<QueuedCallThread> m_worker;
    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
};
