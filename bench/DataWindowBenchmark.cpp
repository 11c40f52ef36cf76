// The main window saving, loading and resetting the selected application's data
// while its container holds 20,000 files and 500 MB: each driven through the Data
// menu's own command, with the progress dialog showing and confirmations answered
// "Go Ahead" through the scripted alert presenter. For each: the wall time from the
// command to its end, the time until the window shows the change, and the longest
// main-thread stall over both, against the longest gap of the same 1 ms heartbeat
// on an idle main thread measured in the same run. A load takes the package just
// saved, selected in the downloads table. `--home DIR` uses an existing home (its
// first device's first application is filled); the other arguments go to Google Benchmark.

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "BenchmarkWindow.h"
#include "DataContainerTree.h"
#include "Heartbeat.h"
#include "ScriptedAlertPresenter.h"

#include "DataActions.h"
#include "ViewController.h"

#include "FileTree.h"
#include "TWDataSourceDownloads.h"
#include "TWSimulatorDataContainer.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kDevices = 3;
constexpr int kApplications = 8;
constexpr int kPackages = 5;
constexpr double kFrameBudgetMs = 16.0;

const char* const kSaveName = "SaveData";
const char* const kLoadName = "LoadData";
const char* const kResetName = "ResetData";

const QString kApplicationTable = QStringLiteral("appTableView");
const QString kDownloadTable = QStringLiteral("downloadTableView");

// What one command cost the window.
struct Measured {
    TWDataOperation::Result result;
    double operationMs = 0;
    double shownMs = 0;
    double stallMs = 0;
    bool progressShown = false;
    qsizetype confirmations = 0;
};

// The running window with the large container selected, and the commands run on it.
class DataWindow {
public:
    explicit DataWindow(BenchmarkWindow& running)
        : m_running(running)
    {
    }

    // Fills the selected application's container and lets the window see it; false without one.
    bool fill()
    {
        m_running.select(QStringLiteral("simTableView"), 0);
        m_running.select(kApplicationTable, 0);
        const std::shared_ptr<TWSimulatorDataContainer> container = controller().selectedDataContainer();
        if (!container)
            return false;
        DataContainerTree::write(container->containerDirectory());
        m_running.refreshAndWait();
        m_running.select(kApplicationTable, 0);
        m_entries = controller().selectedDataContainer()->fileCount();
        return true;
    }

    // Runs the Data menu's command and waits until the window shows a new package and
    // the container holding documentEntries top-level Documents entries.
    Measured run(const QString& action, uint64_t documentEntries)
    {
        Measured measured;
        DataActions& actions = *controller().dataActions();
        const int packagesBefore = downloads().rowCount();
        m_alerts->answers = {0};
        m_alerts->alerts.clear();
        bool ended = false;
        Heartbeat heartbeat;
        QElapsedTimer clock;
        const QMetaObject::Connection connection =
            QObject::connect(&actions, &DataActions::finished, [&](const TWDataOperation::Result& result) {
                measured.operationMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                measured.result = result;
                ended = true;
            });
        heartbeat.start();
        clock.start();
        m_running.window().findChild<QAction*>(action)->trigger();
        runUntil([&] {
            measured.progressShown = measured.progressShown || actions.progressDialog() != nullptr;
            return ended;
        });
        if (measured.result.status == TWDataOperation::Status::Done) {
            runUntil([&] { return shows(packagesBefore + 1, documentEntries); });
            m_entries = documentEntries;
        }
        measured.shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        measured.stallMs = heartbeat.stop();
        QObject::disconnect(connection);
        measured.confirmations = m_alerts->alerts.size();
        return measured;
    }

    // Removes packages from the Downloads folder and waits until the window has followed.
    void remove(const QStringList& packages)
    {
        const int before = downloads().rowCount();
        for (const QString& package : packages) {
            QString failure;
            FileTree::removeTree(package, failure);
        }
        runUntil([&] { return downloads().rowCount() == before - int(packages.size()); });
    }

    // Selects the package in the downloads table; false when the table does not list it.
    bool selectPackage(const QString& package)
    {
        for (int row = 0; row < downloads().rowCount(); ++row) {
            if (downloads().packageAtRow(row)->containerDirectory().startsWith(package + u'/')) {
                m_running.select(kDownloadTable, row);
                return true;
            }
        }
        return false;
    }

    // The top-level Documents entries of the container the window shows.
    uint64_t entries() const { return m_entries; }

private:
    ViewController& controller() const { return *m_running.window().viewController(); }
    TWDataSourceDownloads& downloads() const { return *controller().dataSourceDownload(); }

    bool shows(int packages, uint64_t documentEntries) const
    {
        const std::shared_ptr<TWSimulatorDataContainer> container = controller().selectedDataContainer();
        return downloads().rowCount() == packages && container && container->fileCount() == documentEntries;
    }

    BenchmarkWindow& m_running;
    std::shared_ptr<ScriptedAlertPresenter> m_alerts = std::make_shared<ScriptedAlertPresenter>();
    AlertPresenter::ScopedInstall m_installedAlerts{m_alerts};
    uint64_t m_entries = 0;
};

// One repetition's figures; a command that did not end done is the benchmark's error.
bool record(benchmark::State& state, const Measured& measured)
{
    if (measured.result.status != TWDataOperation::Status::Done) {
        state.SkipWithError(measured.result.message.toStdString().c_str());
        return false;
    }
    state.SetIterationTime(measured.operationMs / 1e3);
    state.counters["shown_ms"] = measured.shownMs;
    state.counters["stall_ms"] = measured.stallMs;
    state.counters["progress_shown"] = measured.progressShown ? 1 : 0;
    state.counters["confirmations"] = double(measured.confirmations);
    return true;
}

void registerCommand(const char* name, DataWindow& window, bool (*iteration)(benchmark::State&, DataWindow&))
{
    benchmark::RegisterBenchmark(name, [&window, iteration](benchmark::State& state) {
        for (auto _ : state) {
            if (!iteration(state, window))
                break;
        }
    })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}

void registerBenchmarks(DataWindow& window)
{
    // A save leaves the container as it is; its package is removed again.
    registerCommand(kSaveName, window, [](benchmark::State& state, DataWindow& data) {
        const Measured saved = data.run(QStringLiteral("actionSaveData"), data.entries());
        if (!record(state, saved))
            return false;
        data.remove({saved.result.package});
        return true;
    });
    // The package loaded is one just saved, with one more Documents entry so that the window is seen to follow the
    // switch; it and the backup of the replaced contents are removed again.
    registerCommand(kLoadName, window, [](benchmark::State& state, DataWindow& data) {
        const Measured saved = data.run(QStringLiteral("actionSaveData"), data.entries());
        if (saved.result.status != TWDataOperation::Status::Done) {
            state.SkipWithError("the package to load could not be saved");
            return false;
        }
        const uint64_t loadedEntries = data.entries() + 1;
        QDir().mkpath(saved.result.package + QStringLiteral("/AppData/Documents/loaded-%1").arg(loadedEntries));
        if (!data.selectPackage(saved.result.package)) {
            state.SkipWithError("the saved package is not in the downloads table");
            return false;
        }
        const Measured loaded = data.run(QStringLiteral("actionLoadData"), loadedEntries);
        if (!record(state, loaded))
            return false;
        data.remove({saved.result.package, loaded.result.package});
        return true;
    });
    // The reset's backup is loaded back, so the next one empties a full container again.
    registerCommand(kResetName, window, [](benchmark::State& state, DataWindow& data) {
        const uint64_t entries = data.entries();
        const Measured reset = data.run(QStringLiteral("actionResetData"), 0);
        if (!record(state, reset))
            return false;
        if (!data.selectPackage(reset.result.package)) {
            state.SkipWithError("the reset's backup is not in the downloads table");
            return false;
        }
        const Measured restored = data.run(QStringLiteral("actionLoadData"), entries);
        if (restored.result.status != TWDataOperation::Status::Done) {
            state.SkipWithError("the reset's backup could not be loaded back");
            return false;
        }
        data.remove({reset.result.package, restored.result.package});
        return true;
    });
    registerIdleHeartbeat();
}

void printSummary(const BenchmarkSamples& reporter, const BenchmarkHome& home)
{
    home.printDescription();
    std::printf("Selected application's container: %d files, %.0f MB; progress dialog after %lld ms\n",
                DataContainerTree::kFileCount, double(DataContainerTree::kBytes) / 1e6,
                static_cast<long long>(DataActions::kProgressDelay.count()));
    const std::optional<double> idle = reporter.maximumCounter(kIdleHeartbeatName, "stall_ms");
    for (const char* name : {kSaveName, kLoadName, kResetName}) {
        const std::optional<double> time = reporter.medianTime(name);
        const std::optional<double> shown = reporter.medianCounter(name, "shown_ms");
        const std::optional<double> stall = reporter.maximumCounter(name, "stall_ms");
        const std::optional<double> progress = reporter.medianCounter(name, "progress_shown");
        if (time && shown && stall && idle && progress)
            std::printf("%s: %.1f ms to the end, %.1f ms to shown%s; longest main-thread stall %.2f ms (idle heartbeat "
                        "%.2f ms; ratio %.2f; budget %.0f ms: %s)\n",
                        name, *time, *shown, *progress > 0 ? ", progress shown" : ", no progress shown", *stall, *idle,
                        *stall / *idle, kFrameBudgetMs, *stall <= kFrameBudgetMs ? "met" : "missed");
    }
}

int measure(BenchmarkWindow& running, const BenchmarkHome& home)
{
    DataWindow window(running);
    if (!window.fill()) {
        std::fprintf(stderr, "bench-data-window: the first application has no data container\n");
        return 1;
    }
    registerBenchmarks(window);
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
                              {"bench-data-window", kDevices, kApplications, kPackages, "--benchmark_repetitions=3"},
                              measure);
}
