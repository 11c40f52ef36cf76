// Times how the main window follows a rescan, over a generated home of 100
// devices × 40 applications (with a device, an application and a downloaded
// package selected): from kNotifyOrganizerListChanged to a window whose
// reloads, details and paint are done, against a plain repaint of the same
// window measured in the same run. While each refresh runs, a 1 ms heartbeat
// timer on the main thread records the longest gap between its beats, against
// the longest gap of the same heartbeat on an idle main thread. The synced
// window includes the paint its updates asked for.
// `--home DIR` uses an existing home; the other arguments go to Google Benchmark.

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "BenchmarkWindow.h"
#include "Heartbeat.h"
#include "TWSimulatorOrganizer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr int kDevices = 100;
constexpr int kApplications = 40;
constexpr int kPackages = 200;
constexpr double kFrameBudgetMs = 16.0;

const char* const kRepaintName = "Repaint";
const char* const kSyncName = "RescanToSyncedWindow";
const char* const kIdleName = "IdleHeartbeat";

void registerBenchmarks(BenchmarkWindow& running)
{
    benchmark::RegisterBenchmark(kRepaintName, [&running](benchmark::State& state) {
        for (auto _ : state)
            running.window().repaint();
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark(kSyncName, [&running](benchmark::State& state) {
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
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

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
    const std::optional<double> stall = reporter.maximumCounter(kSyncName, "stall_ms");
    const std::optional<double> typical = reporter.medianCounter(kSyncName, "stall_ms");
    const std::optional<double> idle = reporter.maximumCounter(kIdleName, "stall_ms");
    if (stall && typical && idle)
        std::printf("Longest main-thread stall during a refresh: %.2f ms, median of the repetitions' longest %.2f ms "
                    "(idle heartbeat %.2f ms; ratio %.2f; budget %.0f ms: %s)\n",
                    *stall, *typical, *idle, *stall / *idle, kFrameBudgetMs, *stall <= kFrameBudgetMs ? "met" : "missed");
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

    BenchmarkWindow running;
    running.select(QStringLiteral("simTableView"), 0);
    running.select(QStringLiteral("appTableView"), 0);
    running.select(QStringLiteral("downloadTableView"), 0);
    registerBenchmarks(running);
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, home);
    return 0;
}
