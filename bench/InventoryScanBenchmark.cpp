// Times one inventory refresh (TWSimulatorOrganizer::getSim, run synchronously
// on this thread) over a generated home of 100 devices × 40 applications and
// 200 packages in Downloads, against the I/O floor of the same refresh measured
// in the same run, and reports the medians, their ratio and the peak resident
// memory. `--home DIR` scans an existing home instead of generating one; the
// other arguments go to Google Benchmark.

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "InventoryIoFloor.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kDevices = 100;
constexpr int kApplications = 40;
constexpr int kPackages = 200;

const char* const kFloorName = "IoFloor";
const char* const kScanName = "InventoryScan";

double peakResidentMiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void registerBenchmarks(const std::shared_ptr<TWSimulatorOrganizer>& organizer, const InventoryIoFloor& floor)
{
    benchmark::RegisterBenchmark(kFloorName, [&floor](benchmark::State& state) {
        InventoryIoFloor::Counts counts;
        for (auto _ : state)
            benchmark::DoNotOptimize(counts = floor.run());
        state.counters["dirs"] = double(counts.directoriesListed);
        state.counters["stats"] = double(counts.entriesExamined);
        state.counters["files"] = double(counts.filesRead);
        state.counters["bytes"] = double(counts.bytesRead);
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark(kScanName, [organizer](benchmark::State& state) {
        for (auto _ : state) {
            organizer->getSim();
            // The scan's change notification is queued for the main thread; deliver it untimed.
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        std::size_t applications = 0;
        for (std::size_t index = 0; index < organizer->count(); ++index)
            applications += organizer->deviceAtIndex(index)->countOfApplications();
        if (organizer->count() == 0)
            state.SkipWithError("the scan found no devices");
        state.counters["devices"] = double(organizer->count());
        state.counters["apps"] = double(applications);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

void printSummary(const BenchmarkSamples& reporter, const BenchmarkHome& home, double residentBefore)
{
    const std::optional<double> scan = reporter.medianTime(kScanName);
    const std::optional<double> floor = reporter.medianTime(kFloorName);
    home.printDescription();
    if (scan && floor)
        std::printf("Refresh median %.2f ms, I/O floor median %.2f ms (POSIX opendir/readdir/fstatat/open/read), "
                    "ratio %.2f\n",
                    *scan, *floor, *scan / *floor);
    std::printf("Peak resident memory %.1f MiB (%.1f MiB before the first benchmark)\n", peakResidentMiB(),
                residentBefore);
}

}

int main(int argc, char** argv)
{
    BenchmarkHome home(argc, argv);
    if (!home.isValid()) {
        std::fprintf(stderr, "bench-inventory-scan: cannot create a temporary directory\n");
        return 1;
    }
    QCoreApplication application(argc, argv);
    if (!home.generate(kDevices, kApplications, kPackages)) {
        std::fprintf(stderr, "bench-inventory-scan: make-sample-home failed\n");
        return 1;
    }

    // Repetitions in random order, so that both benchmarks see the same state of the caches.
    if (!BenchmarkHome::initializeBenchmark(argc, argv, {"--benchmark_repetitions=9",
                                                         "--benchmark_enable_random_interleaving=true"}))
        return 1;

    const auto organizer = std::make_shared<TWSimulatorOrganizer>(nullptr, TWDeviceSet::standardDeviceSets());
    const InventoryIoFloor floor = InventoryIoFloor::planForCurrentHome();
    registerBenchmarks(organizer, floor);

    const double residentBefore = peakResidentMiB();
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, home, residentBefore);
    return 0;
}
