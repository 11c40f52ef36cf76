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

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "BenchmarkWindow.h"
#include "Heartbeat.h"
#include "TWSimulatorOrganizer.h"
#include "ViewController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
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
// The filter the filtered runs start from; each keystroke then adds or removes one letter after it.
const char* const kFilter = "com.example.";
const char* const kTyped = "tidewater";

QLineEdit& filterField(BenchmarkWindow& running)
{
    return *running.window().findChild<QLineEdit*>(QStringLiteral("filterField"));
}

// One key pressed in the filter field, and the tables painted as they now are. Milliseconds.
double typeInFilter(BenchmarkWindow& running, int key, const QString& text)
{
    QElapsedTimer clock;
    clock.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&filterField(running), &press);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(&running.window(), QEvent::UpdateRequest);
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void registerBenchmarks(BenchmarkWindow& running)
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
                scanMs = static_cast<double>(refresh.nsecsElapsed()) / 1e6 - running.lastSyncMs();
                state.SetIterationTime(running.lastSyncMs() / 1e3);
            }
            state.counters["stall_ms"] = longestStall;
            state.counters["scan_ms"] = scanMs;
            state.counters["devices"] = static_cast<double>(running.organizer()->count());
            running.window().viewController()->setFilterText(QString());
        })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
    }

    benchmark::RegisterBenchmark(kKeystrokeName, [&running](benchmark::State& state) {
        running.window().viewController()->setFilterText(QString::fromLatin1(kFilter));
        filterField(running).end(false);
        const QString typed = QString::fromLatin1(kTyped);
        qsizetype position = 0;
        bool adding = true;
        std::vector<double> times;
        for (auto _ : state) {
            // Type the word letter by letter, then take it back one backspace at a time.
            const double ms = adding ? typeInFilter(running, Qt::Key_A, typed.mid(position, 1))
                                     : typeInFilter(running, Qt::Key_Backspace, QString());
            position += adding ? 1 : -1;
            if (position == typed.size() || position == 0)
                adding = !adding;
            times.push_back(ms);
            state.SetIterationTime(ms / 1e3);
        }
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["worst_ms"] = times.back();
        state.counters["shown_devices"] = static_cast<double>(
            running.window().findChild<QTableView*>(QStringLiteral("simTableView"))->model()->rowCount());
        running.window().viewController()->setFilterText(QString());
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(90);

    registerIdleHeartbeat();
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
    const std::optional<double> idle = reporter.maximumCounter(kIdleHeartbeatName, "stall_ms");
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
    return runWindowBenchmark(argc, argv, {"bench-window-sync", kDevices, kApplications, kPackages,
                                           "--benchmark_repetitions=5"},
                              [](BenchmarkWindow& running, const BenchmarkHome& home) {
                                  running.select(QStringLiteral("simTableView"), 0);
                                  running.select(QStringLiteral("appTableView"), 0);
                                  running.select(QStringLiteral("downloadTableView"), 0);
                                  registerBenchmarks(running);
                                  BenchmarkSamples reporter;
                                  benchmark::RunSpecifiedBenchmarks(&reporter);
                                  benchmark::Shutdown();
                                  printSummary(reporter, home);
                                  return 0;
                              });
}
