// Times one inventory refresh (TWSimulatorOrganizer::getSim, run synchronously
// on this thread, the devices read side by side on the thread pool) over a
// generated home of 100 devices × 40 applications and 200 packages in
// Downloads, against the single-thread I/O floors of the same refresh measured
// in the same run (Downloads read once per device, and once per refresh), and
// the whole `tarnwick-inventory --json` process against the same floor. Then a
// growth table (25 and 100 devices; 200 and 1,000 packages: the refresh and the
// whole tool against the floor, wall and CPU time, and the tool's peak memory
// measured from a fresh process of this benchmark), the latency of the live
// refresh from a package moved into Downloads to the published list (median
// of 20), and what following the disk costs (LiveRefreshCosts). `--home DIR` scans an existing home instead of
// generating one (the growth table is then left out); `--growth-row DIR` prints only the growth table's row for
// an existing home; the other arguments go to Google Benchmark.

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "InventoryIoFloor.h"
#include "LiveRefreshCosts.h"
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
#include <QFile>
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
#include <time.h>

// posix_spawn takes the environment explicitly; passing this one on lets the child see the same
// variables as this process.
extern char** environ;

namespace {

// The main home: 100 devices with 40 applications each make 4,000 applications to scan.
constexpr int kDevices = 100;
constexpr int kApplications = 40;
constexpr int kPackages = 200;
constexpr int kGrowthRuns = 7;
constexpr int kLatencyRuns = 20;

// Used both to register the benchmarks and to look up their medians in the summary, so the two
// cannot drift apart.
const char* const kFloorName = "IoFloorDownloadsPerDevice";
const char* const kFloorOnceName = "IoFloorDownloadsOnce";
const char* const kScanName = "InventoryScan";
const char* const kSerialScanName = "InventoryScanSerial";
const char* const kToolName = "InventoryToolJson";

// This is a high-water mark that never falls, so a reading includes the largest size reached at
// any earlier moment, not the present use.
double peakResidentMiB(int who)
{
    struct rusage usage {};
    ::getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// One `tarnwick-inventory --json` run as the kernel accounts it for that child: wall and CPU time, and the peak
// resident memory. The peak starts from this process's own (Linux carries it across the spawn), so a peak is only
// the tool's while this process is still small.
struct ToolRun {
    double wallMilliseconds = 0;
    double cpuMilliseconds = 0;
    double peakResidentMiB = 0;
};

std::optional<ToolRun> runToolOnce()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string path = TARNWICK_INVENTORY_PATH;
    std::string json = "--json";
    char* arguments[] = {path.data(), json.data(), nullptr};
    pid_t child = 0;
    QElapsedTimer timer;
    timer.start();
    const int spawned = ::posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto milliseconds = [](const timeval& time) { return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3; };
    return ToolRun{double(timer.nsecsElapsed()) / 1e6, milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime),
                   double(usage.ru_maxrss) / 1024.0};
}

std::optional<double> toolPeakResidentMiB()
{
    const std::optional<ToolRun> run = runToolOnce();
    return run ? std::optional<double>(run->peakResidentMiB) : std::nullopt;
}

// The tool's peak on the current home, measured from a fresh, small process of this benchmark.
std::optional<double> toolPeakFromFreshProcess(const QString& home)
{
    QProcess fresh;
    fresh.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--tool-peak"), home});
    if (!fresh.waitForFinished(-1) || fresh.exitCode() != 0)
        return std::nullopt;
    bool valid = false;
    const double peak = fresh.readAllStandardOutput().trimmed().toDouble(&valid);
    return valid ? std::optional<double>(peak) : std::nullopt;
}

// The thread's CPU time as the scheduler counts it; the thread's rusage moves in whole clock ticks (4 ms).
double threadCpuMilliseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// For an even count this takes the upper of the two middle values, not their average as
// BenchmarkSamples does: of 20 latencies it returns the eleventh smallest. An empty list gives 0.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Times each call separately, so one slow run shifts the median little; with 7 runs the result is
// the fourth smallest time.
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
    // The floor is captured by reference and must outlive the benchmark run, not merely the
    // registration. The name is only needed for the call.
    benchmark::RegisterBenchmark(name, [&floor, downloads](benchmark::State& state) {
        InventoryIoFloor::Counts counts;
        // Each iteration assigns a fresh result, so the counters below describe a single pass
        // however many iterations were timed.
        for (auto _ : state)
            benchmark::DoNotOptimize(counts = floor.run(downloads));
        state.counters["dirs"] = double(counts.directoriesListed);
        state.counters["stats"] = double(counts.entriesExamined);
        state.counters["files"] = double(counts.filesRead);
        state.counters["bytes"] = double(counts.bytesRead);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
}

// All five benchmarks use milliseconds, which lets the summary divide their medians directly. They
// are measured in real time because the work may happen on pool threads or in a child process,
// where this thread's CPU time would miss it.
void registerBenchmarks(const std::shared_ptr<TWSimulatorOrganizer>& organizer, const InventoryIoFloor& floor)
{
    registerFloor(kFloorName, floor, InventoryIoFloor::Downloads::PerDevice);
    registerFloor(kFloorOnceName, floor, InventoryIoFloor::Downloads::OncePerRefresh);

    // Holding the shared pointer by value keeps the organizer alive for as long as the benchmark
    // stays registered.
    benchmark::RegisterBenchmark(kScanName, [organizer](benchmark::State& state) {
        for (auto _ : state) {
            organizer->getSim();
            // The scan's change notification is queued for the main thread; deliver it untimed.
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        // Counted after the timed loop from the list the last scan left, so adding up the
        // applications costs the measurement nothing.
        std::size_t applications = 0;
        for (std::size_t index = 0; index < organizer->count(); ++index)
            applications += organizer->deviceAtIndex(index)->countOfApplications();
        // An empty scan would look very fast; marking it as an error also keeps its time out of
        // the collected samples.
        if (organizer->count() == 0)
            state.SkipWithError("the scan found no devices");
        state.counters["devices"] = double(organizer->count());
        state.counters["apps"] = double(applications);
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark(kSerialScanName, [organizer](benchmark::State& state) {
        // Handing over the result keeps the compiler from dropping a scan whose value nobody
        // reads.
        for (auto _ : state)
            benchmark::DoNotOptimize(organizer->scan(TWSimulatorOrganizer::ScanMode::Serial));
    })->Unit(benchmark::kMillisecond)->UseRealTime();

    benchmark::RegisterBenchmark(kToolName, [](benchmark::State& state) {
        // Each iteration starts a new process, so the time includes launching and exit as well as
        // the scan. Its output goes to the null device, so no time is spent reading it through a
        // pipe.
        for (auto _ : state) {
            QProcess tool;
            tool.setStandardOutputFile(QProcess::nullDevice());
            tool.start(QStringLiteral(TARNWICK_INVENTORY_PATH), {QStringLiteral("--json")});
            // The -1 removes QProcess's default limit of 30 seconds, so a slow tool is timed to
            // its end instead of being taken for a failure.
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
    // A filter given on the command line can leave some benchmarks out; the comparisons are then
    // skipped, since they need all five medians.
    if (scan && floor && floorOnce && serial && tool) {
        std::printf("I/O floors (one thread, POSIX opendir/readdir/fstatat/open/read): Downloads per device %.2f ms, "
                    "once per refresh %.2f ms\n",
                    *floor, *floorOnce);
        // Ratios are time over floor, so smaller is better: a refresh of 30 ms over a floor of 40
        // ms prints 0.75.
        std::printf("Refresh median %.2f ms: %.2f x the once-per-refresh floor (goal at most 1.0), %.2f x the per-device "
                    "floor; serial scan %.2f ms (%.2f x)\n",
                    *scan, *scan / *floorOnce, *scan / *floor, *serial, *serial / *floorOnce);
        std::printf("tarnwick-inventory --json median %.2f ms: %.2f x the once-per-refresh floor (goal at most 1.5)\n", *tool,
                    *tool / *floorOnce);
    }
    // The process peak is read here, after all benchmarks, and so covers them; residentBefore
    // shows how much was there already. If the tool's measurement failed, its figure is printed as
    // 0.0.
    std::printf("Peak resident memory: tarnwick-inventory --json %.1f MiB (goal under 64); this benchmark process %.1f MiB "
                "(%.1f MiB before the first benchmark)\n",
                toolResident.value_or(0), peakResidentMiB(RUSAGE_SELF), residentBefore);
}

// Refresh and the whole tool against the once-per-refresh floor on homes of other sizes.
void printGrowthHeader()
{
    std::printf("\nGrowth (%d applications per device, medians of %d; tool = whole tarnwick-inventory --json process, "
                "goals: tool CPU at most 3 x the floor's, tool wall at most 1.0 x, peak under 64 MiB)\n",
                kApplications, kGrowthRuns);
    std::printf("%8s %9s %10s %11s %11s %7s %10s %9s %10s %7s %9s\n", "devices", "packages", "floor ms", "floor cpu",
                "refresh ms", "ratio", "tool ms", "wall x", "tool cpu", "cpu x", "peak MiB");
}

// One row of the growth table for the home at `path`, which becomes the current home.
void printGrowthRow(const QString& path, const QString& devices, const QString& packages)
{
    BenchmarkHome::useHome(path);
    const InventoryIoFloor floor = InventoryIoFloor::planForCurrentHome();
    const auto organizer = std::make_shared<TWSimulatorOrganizer>(nullptr, TWLocations::fromEnvironment());
    // One untimed pass of each warms the caches as the benchmarks' repetitions do.
    floor.run(InventoryIoFloor::Downloads::OncePerRefresh);
    organizer->scan(TWSimulatorOrganizer::ScanMode::Concurrent);
    runToolOnce();
    std::vector<double> floorCpu;
    const double floorTime = medianMilliseconds(kGrowthRuns, [&] {
        const double start = threadCpuMilliseconds();
        floor.run(InventoryIoFloor::Downloads::OncePerRefresh);
        floorCpu.push_back(threadCpuMilliseconds() - start);
    });
    const double scanTime =
        medianMilliseconds(kGrowthRuns, [&] { organizer->scan(TWSimulatorOrganizer::ScanMode::Concurrent); });
    std::vector<double> toolWall;
    std::vector<double> toolCpu;
    for (int run = 0; run < kGrowthRuns; ++run) {
        if (const std::optional<ToolRun> tool = runToolOnce()) {
            toolWall.push_back(tool->wallMilliseconds);
            toolCpu.push_back(tool->cpuMilliseconds);
        }
    }
    const double floorCpuTime = medianOf(floorCpu);
    const double toolTime = medianOf(toolWall);
    const double toolCpuTime = medianOf(toolCpu);
    std::printf("%8s %9s %10.2f %11.2f %11.2f %7.2f %10.2f %9.2f %10.2f %7.2f %9.1f\n", qPrintable(devices),
                qPrintable(packages), floorTime, floorCpuTime, scanTime, scanTime / floorTime, toolTime,
                toolTime / floorTime, toolCpuTime, toolCpuTime / floorCpuTime, toolPeakFromFreshProcess(path).value_or(0));
}

void printGrowthTable(const QString& originalHome)
{
    struct Size {
        int devices;
        int packages;
    };
    printGrowthHeader();
    for (const Size size : {Size{25, 200}, Size{100, 200}, Size{25, 1000}, Size{100, 1000}}) {
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("home"));
        if (!directory.isValid() || !BenchmarkHome::writeSampleHome(path, size.devices, kApplications, size.packages)) {
            std::printf("%8d %9d   (could not write the home)\n", size.devices, size.packages);
            continue;
        }
        printGrowthRow(path, QString::number(size.devices), QString::number(size.packages));
    }
    BenchmarkHome::useHome(originalHome);
}

// From a package moved into Downloads to the organizer's published list, with the organizer following the disk.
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
    const QString staging = home + QStringLiteral("/latency-staging");
    const auto packageName = [](int run) { return QStringLiteral("com.example.latency %1.xcappdata").arg(run); };
    for (int run = 0; run < kLatencyRuns; ++run) {
        const QString package = staging + u'/' + packageName(run);
        QDir().mkpath(package + QStringLiteral("/AppData/Documents"));
        QFile info(package + QStringLiteral("/AppDataInfo.plist"));
        if (info.open(QIODevice::WriteOnly))
            info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>com.example.latency</string></dict></plist>\n");
    }
    // Let the first list's folders be named and watched before timing.
    const QDeadlineTimer settle(std::chrono::seconds(2));
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::vector<double> latencies;
    for (int run = 0; run < kLatencyRuns; ++run) {
        const int seen = notifications;
        QElapsedTimer timer;
        timer.start();
        QDir().rename(staging + u'/' + packageName(run), downloads + u'/' + packageName(run));
        if (!waitForNotification(seen))
            break;
        latencies.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    for (int run = 0; run < kLatencyRuns; ++run)
        QDir(downloads + u'/' + packageName(run)).removeRecursively();
    QDir(staging).removeRecursively();
    organizer->setFollowsDisk(false);
    if (latencies.size() != std::size_t(kLatencyRuns)) {
        std::printf("Live refresh: only %zu of %d changes reached the published list\n", latencies.size(), kLatencyRuns);
        return;
    }
    const auto [fastest, slowest] = std::minmax_element(latencies.begin(), latencies.end());
    std::printf("\nLive refresh latency, package moved into Downloads to published list: median %.1f ms of %d (min %.1f, "
                "max %.1f; goal at most 150 ms)\n",
                medianOf(latencies), kLatencyRuns, *fastest, *slowest);
}

}

int main(int argc, char** argv)
{
    // "--tool-peak DIR": only the tool's peak memory on that home, from this small process.
    if (argc == 3 && std::string(argv[1]) == "--tool-peak") {
        BenchmarkHome::useHome(QString::fromLocal8Bit(argv[2]));
        const std::optional<double> peak = toolPeakResidentMiB();
        std::printf("%.1f\n", peak.value_or(0));
        return peak ? 0 : 1;
    }
    // "--floor-once DIR": the floor planned for that home, then run once after a line on standard error, so
    // that a system-call trace can tell which files it opens against the tool's.
    if (argc == 3 && std::string(argv[1]) == "--floor-once") {
        QCoreApplication application(argc, argv);
        BenchmarkHome::useHome(QString::fromLocal8Bit(argv[2]));
        const InventoryIoFloor floor = InventoryIoFloor::planForCurrentHome();
        std::fputs("floor run\n", stderr);
        const InventoryIoFloor::Counts counts = floor.run(InventoryIoFloor::Downloads::OncePerRefresh);
        std::printf("%llu files read\n", static_cast<unsigned long long>(counts.filesRead));
        return 0;
    }
    // "--growth-row DIR": only the growth table's row for that existing home.
    if (argc == 3 && std::string(argv[1]) == "--growth-row") {
        QCoreApplication application(argc, argv);
        printGrowthHeader();
        printGrowthRow(QString::fromLocal8Bit(argv[2]), QStringLiteral("-"), QStringLiteral("-"));
        return 0;
    }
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
    LiveRefreshCosts::printDownloadInProgress(home.path());
    LiveRefreshCosts::printDocumentsWriter();
    LiveRefreshCosts::printOneDeviceChanged();
    LiveRefreshCosts::printIdle();
    if (home.isGenerated())
        printGrowthTable(home.path());
    return 0;
}
