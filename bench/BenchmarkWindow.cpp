/*
 * Runs the real program inside a benchmark process and measures how long its window takes to
 * follow a scan. runWindowBenchmark prepares the home, the application and the flags, then builds
 * a BenchmarkWindow, whose constructor returns only after a first sync. Each list notification
 * restarts a clock; once the window's updates are through, finishSync reads it and raises
 * m_synced, the counter that the waiting calls watch while they process events.
 */
#include "BenchmarkWindow.h"

#include "BenchmarkHome.h"
#include "Heartbeat.h"

#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "ViewController.h"

#include "MainThread.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

void runUntil(const std::function<bool()>& condition)
{
    // The condition is tested before each pass, so one that already holds returns without
    // processing events; there is no timeout, so it has to come true through events or elapsed
    // time.
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void registerIdleHeartbeat()
{
    benchmark::RegisterBenchmark(kIdleHeartbeatName, [](benchmark::State& state) {
        Heartbeat heartbeat;
        double longestStall = 0;
        for (auto _ : state) {
            heartbeat.start();
            QElapsedTimer idle;
            idle.start();
            runUntil([&] { return idle.elapsed() >= 200; });
            // The worst gap over the iterations counts, so gaps of 6, 9 and 7 report 9.
            longestStall = std::max(longestStall, heartbeat.stop());
        }
        state.counters["stall_ms"] = longestStall;
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

int runWindowBenchmark(int argc, char** argv, const WindowBenchmarkSetup& setup,
                       const std::function<int(BenchmarkWindow&, const BenchmarkHome&)>& run)
{
    // Declared first, so HOME is changed before Qt starts and a temporary home outlives the
    // application and the window.
    BenchmarkHome home(argc, argv);
    if (!home.isValid()) {
        std::fprintf(stderr, "%s: cannot create a temporary directory\n", setup.program);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!home.generate(setup.devices, setup.applications, setup.packages)) {
        std::fprintf(stderr, "%s: make-sample-home failed\n", setup.program);
        return 1;
    }
    if (!BenchmarkHome::initializeBenchmark(argc, argv, {setup.repetitionsFlag}))
        return 1;
    BenchmarkWindow running;
    return run(running, home);
}

BenchmarkWindow::BenchmarkWindow()
    : m_delegate(TWLocations::fromEnvironment())
{
    // Observed before the window's controller, so the clock starts as the notification arrives.
    NotificationCenter::defaultCenter()->addObserver(&m_context, kNotifyOrganizerListChanged, [this](const QVariant&) {
        m_notified.start();
        ++m_scans;
    });
    // Held in an optional because the window may be built only after the observer above is
    // registered.
    m_window.emplace(m_delegate.context());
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
    // With one sync done so far, the wait below ends when the count reaches two.
    const int before = m_synced;
    organizer()->refreshAll();
    runUntil([&] { return m_synced > before; });
}

void BenchmarkWindow::finishSync()
{
    // The paint the updates asked for, done now instead of in a later pass.
    QCoreApplication::sendPostedEvents(&*m_window, QEvent::UpdateRequest);
    // Nanoseconds to milliseconds with the fraction kept: 2,500,000 becomes 2.5.
    m_lastSyncMs = static_cast<double>(m_notified.nsecsElapsed()) / 1e6;
    ++m_synced;
}
