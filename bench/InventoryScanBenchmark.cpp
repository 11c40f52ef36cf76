// Times one inventory refresh (TWSimulatorOrganizer::getSim, run synchronously
// on this thread, the devices read side by side on the thread pool) over a
// generated home of 100 devices × 40 applications and 200 packages in
// Downloads, against the single-thread I/O floors of the same refresh measured
// in the same run (Downloads read once per device, and once per refresh), and
// the whole `tarnwick-inventory --json` process against the same floor. Then a
// growth table (25 and 100 devices; 200 and 1,000 packages) and the latency of
// the live refresh, from a change in Downloads to the published list (median
// of 20). `--home DIR` scans an existing home instead of generating one (the
// growth table is then left out); the other arguments go to Google Benchmark.

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "InventoryIoFloor.h"
#include "NotificationCenter.h"
#include "QueuedCallThread.h"
#include "TWDeviceSet.h"
#include "TWNotifications.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kDevices = 100;
constexpr int kApplications = 40;
constexpr int kPackages = 200;
constexpr int kGrowthRuns = 7;
constexpr int kLatencyRuns = 20;

const char* const kFloorName = "IoFloorDownloadsPerDevice";
const char* const kFloorOnceName = "IoFloorDownloadsOnce";
const char* const kScanName = "InventoryScan";
const char* const kSerialScanName = "InventoryScanSerial";
const char* const kToolName = "InventoryToolJson";

double peakResidentMiB(int who)
{
    struct rusage usage {};
    ::getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The peak resident memory of one `tarnwick-inventory --json` run, as the kernel accounts it for that child.
// The count starts from this process's own peak (Linux carries it across the spawn), so it is taken while this
// process is still small.
std::optional<double> toolPeakResidentMiB()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string path = TARNWICK_INVENTORY_PATH;
    std::string json = "--json";
    char* arguments[] = {path.data(), json.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return double(usage.ru_maxrss) / 1024.0;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double medianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return medianOf(times);
}

void registerFloor(const char* name, const InventoryIoFloor& floor, InventoryIoFloor::Downloads downloads)
{
    benchmark::RegisterBenchmark(name, [&floor, downloads](benchmark::State& state) {
        InventoryIoFloor::Counts counts;
        for (auto _ : state)
            benchmark::DoNotOptimize(counts = floor.run(downloads));
        state.counters["dirs"] = double(counts.directoriesListed);
        state.counters["stats"] = double(counts.entriesExamined);
        state.counters["files"] = double(counts.filesRead);
        state.counters["bytes"] = double(counts.bytesRead);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

void registerBenchmarks(const std::shared_ptr<TWSimulatorOrganizer>& organizer, const InventoryIoFloor& floor)
{
    registerFloor(kFloorName, floor, InventoryIoFloor::Downloads::PerDevice);
    registerFloor(kFloorOnceName, floor, InventoryIoFloor::Downloads::OncePerRefresh);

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

    benchmark::RegisterBenchmark(kSerialScanName, [organizer](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(organizer->scan(TWSimulatorOrganizer::ScanMode::Serial));
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark(kToolName, [](benchmark::State& state) {
        for (auto _ : state) {
            QProcess tool;
            tool.setStandardOutputFile(QProcess::nullDevice());
            tool.start(QStringLiteral(TARNWICK_INVENTORY_PATH), {QStringLiteral("--json")});
            if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
                state.SkipWithError("tarnwick-inventory failed");
        }
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

void printSummary(const BenchmarkSamples& reporter, const BenchmarkHome& home, double residentBefore,
                  std::optional<double> toolResident)
{
    const std::optional<double> scan = reporter.medianTime(kScanName);
    const std::optional<double> serial = reporter.medianTime(kSerialScanName);
    const std::optional<double> floor = reporter.medianTime(kFloorName);
    const std::optional<double> floorOnce = reporter.medianTime(kFloorOnceName);
    const std::optional<double> tool = reporter.medianTime(kToolName);
    home.printDescription();
    if (scan && floor && floorOnce && serial && tool) {
        std::printf("I/O floors (one thread, POSIX opendir/readdir/fstatat/open/read): Downloads per device %.2f ms, "
                    "once per refresh %.2f ms\n",
                    *floor, *floorOnce);
        std::printf("Refresh median %.2f ms: %.2f x the once-per-refresh floor (goal at most 1.0), %.2f x the per-device "
                    "floor; serial scan %.2f ms (%.2f x)\n",
                    *scan, *scan / *floorOnce, *scan / *floor, *serial, *serial / *floorOnce);
        std::printf("tarnwick-inventory --json median %.2f ms: %.2f x the once-per-refresh floor (goal at most 1.5)\n", *tool,
                    *tool / *floorOnce);
    }
    std::printf("Peak resident memory: tarnwick-inventory --json %.1f MiB (goal under 64); this benchmark process %.1f MiB "
                "(%.1f MiB before the first benchmark)\n",
                toolResident.value_or(0), peakResidentMiB(RUSAGE_SELF), residentBefore);
}

// Refresh against the once-per-refresh floor on homes of other sizes.
void printGrowthTable(const QString& originalHome)
{
    struct Size {
        int devices;
        int packages;
    };
    std::printf("\nGrowth (%d applications per device, medians of %d)\n", kApplications, kGrowthRuns);
    std::printf("%8s %9s %12s %12s %7s\n", "devices", "packages", "floor ms", "refresh ms", "ratio");
    for (const Size size : {Size{25, 200}, Size{100, 200}, Size{25, 1000}, Size{100, 1000}}) {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("home"));
        if (!directory.isValid() || !BenchmarkHome::writeSampleHome(path, size.devices, kApplications, size.packages)) {
            std::printf("%8d %9d   (could not write the home)\n", size.devices, size.packages);
            continue;
        }
        BenchmarkHome::useHome(path);
        const InventoryIoFloor floor = InventoryIoFloor::planForCurrentHome();
        const auto organizer = std::make_shared<TWSimulatorOrganizer>(nullptr, TWLocations::fromEnvironment());
        // One untimed pass of each warms the caches as the benchmarks' repetitions do.
        floor.run(InventoryIoFloor::Downloads::OncePerRefresh);
        organizer->scan(TWSimulatorOrganizer::ScanMode::Concurrent);
        const double floorTime =
            medianMilliseconds(kGrowthRuns, [&] { floor.run(InventoryIoFloor::Downloads::OncePerRefresh); });
        const double scanTime =
            medianMilliseconds(kGrowthRuns, [&] { organizer->scan(TWSimulatorOrganizer::ScanMode::Concurrent); });
        std::printf("%8d %9d %12.2f %12.2f %7.2f\n", size.devices, size.packages, floorTime, scanTime, scanTime / floorTime);
    }
    BenchmarkHome::useHome(originalHome);
}

// From a new entry in Downloads to the organizer's published list, with the organizer following the disk.
void printLiveRefreshLatency(const QString& home)
{
    QueuedCallThread worker(QStringLiteral("Worker"));
    worker.start();
    const auto organizer = std::make_shared<TWSimulatorOrganizer>(&worker, TWLocations::fromEnvironment());
    QObject observer;
    int notifications = 0;
    NotificationCenter::defaultCenter()->addObserver(&observer, kNotifyOrganizerListChanged,
                                                     [&notifications](const QVariant&) { ++notifications; });
    const auto waitForNotification = [&](int seen) {
        const QDeadlineTimer deadline(std::chrono::seconds(60));
        while (notifications == seen && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return notifications > seen;
    };
    organizer->setFollowsDisk(true);
    organizer->refreshAll();
    if (!waitForNotification(0)) {
        std::printf("Live refresh: the first refresh never came\n");
        return;
    }
    const QString downloads = home + QStringLiteral("/Downloads");
    std::vector<double> latencies;
    for (int run = 0; run < kLatencyRuns; ++run) {
        const int seen = notifications;
        QElapsedTimer timer;
        timer.start();
        QDir().mkdir(downloads + QStringLiteral("/latency-") + QString::number(run));
        if (!waitForNotification(seen))
            break;
        latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    for (int run = 0; run < kLatencyRuns; ++run)
        QDir().rmdir(downloads + QStringLiteral("/latency-") + QString::number(run));
    organizer->setFollowsDisk(false);
    if (latencies.size() != std::size_t(kLatencyRuns)) {
        std::printf("Live refresh: only %zu of %d changes reached the published list\n", latencies.size(), kLatencyRuns);
        return;
    }
    const auto [fastest, slowest] = std::minmax_element(latencies.begin(), latencies.end());
    std::printf("\nLive refresh latency, change in Downloads to published list: median %.1f ms of %d (min %.1f, max %.1f; "
                "includes the %d ms quiet spell)\n",
                medianOf(latencies), kLatencyRuns, *fastest, *slowest, 300);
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

    // Repetitions in random order, so that all benchmarks see the same state of the caches.
    if (!BenchmarkHome::initializeBenchmark(argc, argv, {"--benchmark_repetitions=9",
                                                         "--benchmark_enable_random_interleaving=true"}))
        return 1;

    const auto organizer = std::make_shared<TWSimulatorOrganizer>(nullptr, TWLocations::fromEnvironment());
    const InventoryIoFloor floor = InventoryIoFloor::planForCurrentHome();
    registerBenchmarks(organizer, floor);

    const double residentBefore = peakResidentMiB(RUSAGE_SELF);
    const std::optional<double> toolResident = toolPeakResidentMiB();
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, home, residentBefore, toolResident);
    printLiveRefreshLatency(home.path());
    if (home.isGenerated())
        printGrowthTable(home.path());
    return 0;
}
