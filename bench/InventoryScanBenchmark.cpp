// Times one inventory refresh (TWSimulatorOrganizer::getSim, run synchronously
// on this thread) over a generated home of 100 devices × 40 applications and
// 200 packages in Downloads, against the I/O floor of the same refresh measured
// in the same run, and reports the medians, their ratio and the peak resident
// memory. `--home DIR` scans an existing home instead of generating one; the
// other arguments go to Google Benchmark.

#include "InventoryIoFloor.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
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

// Collects the real time of every repetition per benchmark, so that the medians can be compared at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> median(const std::string& name) const
    {
        const auto found = m_times.find(name);
        if (found == m_times.end() || found->second.empty())
            return std::nullopt;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        const std::size_t middle = times.size() / 2;
        return times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
};

double peakResidentMiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Removes "--home DIR" from the arguments and answers DIR.
std::optional<QString> takeHomeArgument(int& argc, char** argv)
{
    std::optional<QString> home;
    int kept = 1;
    for (int index = 1; index < argc; ++index) {
        if (std::string(argv[index]) == "--home" && index + 1 < argc)
            home = QDir(QString::fromLocal8Bit(argv[++index])).absolutePath();
        else
            argv[kept++] = argv[index];
    }
    argc = kept;
    argv[argc] = nullptr;
    return home;
}

bool generateHome(const QString& home)
{
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    generator.start(QString::fromUtf8(TARNWICK_PYTHON),
                    {QString::fromUtf8(TARNWICK_SAMPLE_HOME_TOOL), home, QStringLiteral("--devices"),
                     QString::number(kDevices), QStringLiteral("--apps"), QString::number(kApplications),
                     QStringLiteral("--packages"), QString::number(kPackages)});
    return generator.waitForFinished(-1) && generator.exitStatus() == QProcess::NormalExit
        && generator.exitCode() == 0;
}

// Where the scan looks is fixed by HOME (and the XDG folders under it) before Qt starts.
void useHome(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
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

void printSummary(const MedianReporter& reporter, const QString& home, bool generated, double residentBefore)
{
    const std::optional<double> scan = reporter.median(kScanName);
    const std::optional<double> floor = reporter.median(kFloorName);
    if (generated)
        std::printf("\nHome: %d devices x %d applications, %d packages in Downloads (generated)\n", kDevices,
                    kApplications, kPackages);
    else
        std::printf("\nHome: %s\n", QFile::encodeName(home).constData());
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
    std::optional<QString> home = takeHomeArgument(argc, argv);
    const bool generated = !home;
    QTemporaryDir temporary;
    if (generated) {
        if (!temporary.isValid()) {
            std::fprintf(stderr, "bench-inventory-scan: cannot create a temporary directory\n");
            return 1;
        }
        home = temporary.filePath(QStringLiteral("home"));
    }
    useHome(*home);
    QCoreApplication application(argc, argv);
    if (generated && !generateHome(*home)) {
        std::fprintf(stderr, "bench-inventory-scan: make-sample-home failed\n");
        return 1;
    }

    // Repetitions in random order, so that both benchmarks see the same state of the caches;
    // flags given on the command line come later and win.
    std::vector<char*> arguments{argv[0]};
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(repetitions.data());
    arguments.push_back(interleaving.data());
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int benchmarkArgc = int(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&benchmarkArgc, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, arguments.data()))
        return 1;

    const auto organizer = std::make_shared<TWSimulatorOrganizer>();
    const InventoryIoFloor floor = InventoryIoFloor::planForCurrentHome();
    registerBenchmarks(organizer, floor);

    const double residentBefore = peakResidentMiB();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, *home, generated, residentBefore);
    return 0;
}
