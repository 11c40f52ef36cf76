// The longest main-thread stall while the selected application's data
// container holds 200,000 Documents entries: selecting that application,
// validating the menus and following a refresh, each against the longest gap
// of the same 1 ms heartbeat on an idle main thread measured in the same run.
// The counts, sizes and dates of a container belong to the scan on the worker
// thread; the window only shows them, so none of these may walk the folder.
// `--home DIR` uses an existing home (its first device's first application is
// filled); the other arguments go to Google Benchmark.

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "BenchmarkWindow.h"
#include "Heartbeat.h"
#include "TWSimulatorDataContainer.h"
#include "ViewController.h"

#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kDevices = 3;
constexpr int kApplications = 8;
constexpr int kPackages = 5;
constexpr int kEntries = 200000;
constexpr double kFrameBudgetMs = 16.0;

const char* const kSelectName = "SelectLargeContainer";
const char* const kValidateName = "ValidateMenus";
const char* const kRefreshName = "RefreshWithLargeContainer";

const QString kApplicationTable = QStringLiteral("appTableView");

// Fills the folder with empty files, written with plain POSIX calls so that setting up costs little.
bool fillFolder(const QString& folder, int entries)
{
    const std::string base = QFile::encodeName(folder).toStdString();
    for (int index = 0; index < entries; ++index) {
        const std::string name = base + "/entry-" + std::to_string(index);
        const int descriptor = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (descriptor < 0)
            return false;
        ::close(descriptor);
    }
    return true;
}

void registerStall(const char* name, BenchmarkWindow& running, void (*action)(BenchmarkWindow&))
{
    benchmark::RegisterBenchmark(name, [&running, action](benchmark::State& state) {
        Heartbeat heartbeat;
        double longestStall = 0;
        for (auto _ : state) {
            heartbeat.start();
            action(running);
            longestStall = std::max(longestStall, heartbeat.stop());
        }
        state.counters["stall_ms"] = longestStall;
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

void registerBenchmarks(BenchmarkWindow& running)
{
    registerStall(kSelectName, running, [](BenchmarkWindow& window) {
        window.select(kApplicationTable, 1);
        window.select(kApplicationTable, 0);
    });
    registerStall(kValidateName, running, [](BenchmarkWindow& window) { window.delegate().validateMenuItems(); });
    registerStall(kRefreshName, running, [](BenchmarkWindow& window) { window.refreshAndWait(); });
    registerIdleHeartbeat();
}

void printSummary(const BenchmarkSamples& reporter, const BenchmarkHome& home)
{
    home.printDescription();
    std::printf("Selected application's Documents: %d entries\n", kEntries);
    const std::optional<double> idle = reporter.maximumCounter(kIdleHeartbeatName, "stall_ms");
    for (const char* name : {kSelectName, kValidateName, kRefreshName}) {
        const std::optional<double> stall = reporter.maximumCounter(name, "stall_ms");
        if (stall && idle)
            std::printf("Longest main-thread stall, %s: %.2f ms (idle heartbeat %.2f ms; ratio %.2f; budget %.0f ms: "
                        "%s)\n",
                        name, *stall, *idle, *stall / *idle, kFrameBudgetMs,
                        *stall <= kFrameBudgetMs ? "met" : "missed");
    }
}

// The first device's first application gets the large Documents folder, seen by a refresh before measuring.
int measure(BenchmarkWindow& running, const BenchmarkHome& home)
{
    running.select(QStringLiteral("simTableView"), 0);
    running.select(kApplicationTable, 0);
    const std::shared_ptr<TWSimulatorDataContainer> container =
        running.window().viewController()->selectedDataContainer();
    if (!container) {
        std::fprintf(stderr, "bench-large-container: the first application has no data container\n");
        return 1;
    }
    if (!fillFolder(container->containerDirectory() + QStringLiteral("/Documents"), kEntries)) {
        std::fprintf(stderr, "bench-large-container: cannot fill the Documents folder\n");
        return 1;
    }
    running.refreshAndWait();
    running.select(kApplicationTable, 0);

    registerBenchmarks(running);
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, home);
    return 0;
}

}

int main(int argc, char** argv)
{
    return runWindowBenchmark(argc, argv,
                              {"bench-large-container", kDevices, kApplications, kPackages, "--benchmark_repetitions=3"},
                              measure);
}
