// Times how the main window follows a rescan, over a generated home of 100
// devices × 40 applications (with a device, an application and a downloaded
// package selected): from kNotifyOrganizerListChanged to a window whose
// reloads, details and paint are done, against a plain repaint of the same
// window measured in the same run. While each refresh runs, a 1 ms heartbeat
// timer on the main thread records the longest gap between its beats, against
// the longest gap of the same heartbeat on an idle main thread. The synced
// window includes the paint its updates asked for. The same refresh is timed
// again with the filter active, and so is one keystroke in the filter field:
// from the key event to the narrowed tables painted, median and worst.
// `--home DIR` uses an existing home; the other arguments go to Google Benchmark.

#include "AppDelegate.h"
#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "MainWindow.h"
#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "ViewController.h"

#include "MainThread.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kDevices = 100;
constexpr int kApplications = 40;
constexpr int kPackages = 200;
constexpr double kFrameBudgetMs = 16.0;

const char* const kRepaintName = "Repaint";
const char* const kSyncName = "RescanToSyncedWindow";
const char* const kFilteredSyncName = "RescanToSyncedWindowFiltered";
const char* const kKeystrokeName = "FilterKeystrokeToPaintedTables";
const char* const kIdleName = "IdleHeartbeat";
// The filter the filtered runs start from; each keystroke then adds or removes one letter after it.
const char* const kFilter = "com.example.";
const char* const kTyped = "tidewater";

// A 1 ms timer on the main thread that remembers the longest gap between two beats.
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestGap = std::max(m_longestGap, now - m_lastBeat);
            m_lastBeat = now;
        });
    }

    void start()
    {
        m_clock.start();
        m_lastBeat = 0;
        m_longestGap = 0;
        m_timer.start();
    }

    // The longest gap in milliseconds, counting the time since the last beat.
    double stop()
    {
        m_timer.stop();
        m_longestGap = std::max(m_longestGap, m_clock.nsecsElapsed() - m_lastBeat);
        return double(m_longestGap) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    qint64 m_longestGap = 0;
};

// Runs the event loop until the condition holds.
void runUntil(const std::function<bool()>& condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// The running program: delegate, main window and the notification that ends a scan.
class RunningWindow {
public:
    RunningWindow()
    {
        // Observed before the window's controller, so the clock starts as the notification arrives.
        NotificationCenter::defaultCenter()->addObserver(&m_context, kNotifyOrganizerListChanged,
                                                         [this](const QVariant&) {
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
        select(QStringLiteral("simTableView"), 0);
        select(QStringLiteral("appTableView"), 0);
        select(QStringLiteral("downloadTableView"), 0);
    }

    MainWindow& window() { return *m_window; }
    QLineEdit& filterField() { return *m_window->findChild<QLineEdit*>(QStringLiteral("filterField")); }

    // One key pressed in the filter field, and the tables painted as they now are. Milliseconds.
    double typeInFilter(int key, const QString& text)
    {
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&filterField(), &press);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(&*m_window, QEvent::UpdateRequest);
        return double(clock.nsecsElapsed()) / 1e6;
    }
    std::shared_ptr<TWSimulatorOrganizer> organizer() const { return m_delegate.organizer(); }
    int scans() const { return m_scans; }
    int synced() const { return m_synced; }
    // Milliseconds from the last notification to the end of the window's update.
    double lastSyncMs() const { return m_lastSyncMs; }

private:
    void finishSync()
    {
        // The paint the updates asked for, done now instead of in a later pass.
        QCoreApplication::sendPostedEvents(&*m_window, QEvent::UpdateRequest);
        m_lastSyncMs = double(m_notified.nsecsElapsed()) / 1e6;
        ++m_synced;
    }

    void select(const QString& table, int row)
    {
        m_window->findChild<QTableView*>(table)->selectRow(row);
        for (int pass = 0; pass < 10; ++pass)
            QCoreApplication::processEvents();
    }

    QObject m_context;
    AppDelegate m_delegate;
    std::optional<MainWindow> m_window;
    QElapsedTimer m_notified;
    int m_scans = 0;
    int m_synced = 0;
    double m_lastSyncMs = 0;
};

void registerBenchmarks(RunningWindow& running)
{
    benchmark::RegisterBenchmark(kRepaintName, [&running](benchmark::State& state) {
        for (auto _ : state)
            running.window().repaint();
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    for (const char* name : {kSyncName, kFilteredSyncName}) {
        const bool filtered = name == kFilteredSyncName;
        benchmark::RegisterBenchmark(name, [&running, filtered](benchmark::State& state) {
            running.window().viewController()->setFilterText(filtered ? QString::fromLatin1(kFilter) : QString());
            Heartbeat heartbeat;
            double longestStall = 0;
            double scanMs = 0;
            for (auto _ : state) {
                const int synced = running.synced();
                QElapsedTimer refresh;
                heartbeat.start();
                refresh.start();
                running.organizer()->refreshAll();
                runUntil([&] { return running.synced() > synced; });
                longestStall = std::max(longestStall, heartbeat.stop());
                scanMs = double(refresh.nsecsElapsed()) / 1e6 - running.lastSyncMs();
                state.SetIterationTime(running.lastSyncMs() / 1e3);
            }
            state.counters["stall_ms"] = longestStall;
            state.counters["scan_ms"] = scanMs;
            state.counters["devices"] = double(running.organizer()->count());
            running.window().viewController()->setFilterText(QString());
        })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    }

    benchmark::RegisterBenchmark(kKeystrokeName, [&running](benchmark::State& state) {
        running.window().viewController()->setFilterText(QString::fromLatin1(kFilter));
        running.filterField().end(false);
        const QString typed = QString::fromLatin1(kTyped);
        qsizetype position = 0;
        bool adding = true;
        std::vector<double> times;
        for (auto _ : state) {
            // Type the word letter by letter, then take it back one backspace at a time.
            const double ms = adding ? running.typeInFilter(Qt::Key_A, typed.mid(position, 1))
                                     : running.typeInFilter(Qt::Key_Backspace, QString());
            position += adding ? 1 : -1;
            if (position == typed.size() || position == 0)
                adding = !adding;
            times.push_back(ms);
            state.SetIterationTime(ms / 1e3);
        }
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["worst_ms"] = times.back();
        state.counters["shown_devices"] =
            double(running.window().findChild<QTableView*>(QStringLiteral("simTableView"))->model()->rowCount());
        running.window().viewController()->setFilterText(QString());
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(90);

    benchmark::RegisterBenchmark(kIdleName, [](benchmark::State& state) {
        Heartbeat heartbeat;
        double longestStall = 0;
        for (auto _ : state) {
            heartbeat.start();
            QElapsedTimer idle;
            idle.start();
            runUntil([&] { return idle.elapsed() >= 200; });
            longestStall = std::max(longestStall, heartbeat.stop());
        }
        state.counters["stall_ms"] = longestStall;
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

void printSummary(const BenchmarkSamples& reporter, const BenchmarkHome& home)
{
    home.printDescription();
    const std::optional<double> sync = reporter.medianTime(kSyncName);
    const std::optional<double> repaint = reporter.medianTime(kRepaintName);
    if (sync && repaint)
        std::printf("Notification to synced window: median %.2f ms; plain repaint median %.2f ms; ratio %.2f\n", *sync,
                    *repaint, *sync / *repaint);
    if (const std::optional<double> scan = reporter.medianCounter(kSyncName, "scan_ms"))
        std::printf("Scan on the worker thread (refresh to notification): median %.1f ms\n", *scan);
    const std::optional<double> idle = reporter.maximumCounter(kIdleName, "stall_ms");
    for (const char* name : {kSyncName, kFilteredSyncName}) {
        const std::optional<double> stall = reporter.maximumCounter(name, "stall_ms");
        const std::optional<double> typical = reporter.medianCounter(name, "stall_ms");
        if (stall && typical && idle)
            std::printf("Longest main-thread stall during a refresh%s: %.2f ms, median of the repetitions' longest %.2f ms "
                        "(idle heartbeat %.2f ms; ratio %.2f; budget %.0f ms: %s)\n",
                        name == kFilteredSyncName ? " with the filter active" : "", *stall, *typical, *idle,
                        *stall / *idle, kFrameBudgetMs, *stall <= kFrameBudgetMs ? "met" : "missed");
    }
    const std::optional<double> keystroke = reporter.medianCounter(kKeystrokeName, "median_ms");
    const std::optional<double> worst = reporter.maximumCounter(kKeystrokeName, "worst_ms");
    if (keystroke && worst && repaint)
        std::printf("Filter keystroke to painted tables (filter \"%s\"): median %.2f ms, worst %.2f ms "
                    "(plain repaint median %.2f ms; ratio %.2f; budget %.0f ms: %s)\n",
                    kFilter, *keystroke, *worst, *repaint, *keystroke / *repaint, kFrameBudgetMs,
                    *worst <= kFrameBudgetMs ? "met" : "missed");
}

}

int main(int argc, char** argv)
{
    BenchmarkHome home(argc, argv);
    if (!home.isValid()) {
        std::fprintf(stderr, "bench-window-sync: cannot create a temporary directory\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (!home.generate(kDevices, kApplications, kPackages)) {
        std::fprintf(stderr, "bench-window-sync: make-sample-home failed\n");
        return 1;
    }

    if (!BenchmarkHome::initializeBenchmark(argc, argv, {"--benchmark_repetitions=5"}))
        return 1;

    RunningWindow running;
    registerBenchmarks(running);
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, home);
    return 0;
}
