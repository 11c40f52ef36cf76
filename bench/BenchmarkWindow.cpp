#include "BenchmarkWindow.h"

#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "ViewController.h"

#include "MainThread.h"
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTableView>

void runUntil(const std::function<bool()>& condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

BenchmarkWindow::BenchmarkWindow()
{
    // Observed before the window's controller, so the clock starts as the notification arrives.
    NotificationCenter::defaultCenter()->addObserver(&m_context, kNotifyOrganizerListChanged, [this](const QVariant&) {
        m_notified.start();
        ++m_scans;
    });
    m_window.emplace();
    m_delegate.setViewController(m_window->viewController());
    m_delegate.connectMenuBar(m_window->menuBar());
    m_delegate.applicationDidFinishLaunching();
    // Queued behind the controller's own reactions to every scan: the window's updates are then done.
    NotificationCenter::defaultCenter()->addObserver(&m_context, kNotifyOrganizerListChanged, [this](const QVariant&) {
        MainThread::perform([this] { MainThread::perform([this] { finishSync(); }); });
    });
    m_window->show();
    runUntil([this] { return m_synced >= 1; });
}

void BenchmarkWindow::select(const QString& table, int row)
{
    m_window->findChild<QTableView*>(table)->selectRow(row);
    // The selection's notification queues the details' update; two passes run it and the paint it asks for.
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
}

void BenchmarkWindow::refreshAndWait()
{
    const int before = m_synced;
    organizer()->refreshAll();
    runUntil([&] { return m_synced > before; });
}

void BenchmarkWindow::finishSync()
{
    // The paint the updates asked for, done now instead of in a later pass.
    QCoreApplication::sendPostedEvents(&*m_window, QEvent::UpdateRequest);
    m_lastSyncMs = static_cast<double>(m_notified.nsecsElapsed()) / 1e6;
    ++m_synced;
}
