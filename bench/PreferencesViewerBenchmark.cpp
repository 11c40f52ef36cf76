// The preferences viewer on a 5 MB binary preferences file: the time from
// opening the window to the tree on screen, against reading the same file with
// the bare property-list reader on the calling thread, and the longest
// main-thread stall while the window opens, searches and follows a rewrite of
// the file, against the longest gap of the same 1 ms heartbeat on an idle main
// thread, all measured in the same run. The arguments go to Google Benchmark.

#include "BenchmarkHome.h"
#include "BenchmarkSamples.h"
#include "BenchmarkWindow.h"
#include "Heartbeat.h"

#include "AppPreferencesViewController.h"
#include "TWDataFolders.h"
#include "TWPropertyListTreeModel.h"

#include "PropertyListReader.h"
#include "PropertyListWriter.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Also the row count that openViewer waits for, so the file must keep exactly one top-level key
// per record.
constexpr int kRecords = 3000;
constexpr double kFrameBudgetMs = 16.0;
// The fixture's file and the viewer are both found through this identifier. If they differed, the
// viewer would look for another file and the wait for its rows would not be met.
const QString kIdentifier = QStringLiteral("com.example.large");

// The names are used twice, to register a benchmark and to find its figures again in the summary,
// so both places take them from here.
const char* const kReadName = "BarePropertyListRead";
const char* const kOpenName = "OpenViewer";
const char* const kSearchName = "SearchViewer";
const char* const kRereadName = "FollowRewrite";

// Texts and data differ from record to record, as the binary format stores equal ones once.
QString bodyOf(int index)
{
    // Record 42 repeats "00042 ", six characters, 230 times, which makes 1,380 characters.
    return QStringLiteral("%1 ").arg(index, 5, 10, QLatin1Char('0')).repeated(230);
}

QByteArray thumbnailOf(int index)
{
    QByteArray data(300, '\0');
    // The first byte and the step both depend on the index. Record 8 starts at 1048 & 0xff = 24
    // and goes up by 8 % 7 + 1 = 2, giving 24, 26, 28 and so on, wrapping at 256.
    for (qsizetype offset = 0; offset < data.size(); ++offset)
        data[offset] = char((index * 131 + offset * (index % 7 + 1)) & 0xff);
    return data;
}

// About 5 MB in binary form: top-level keys that each hold a record of every value type.
QVariantMap largePreferences(int generation)
{
    // Only the titles carry the generation; the rest of the document is the same each time. The
    // five-digit keys make the map's alphabetical order the numerical one.
    QVariantMap document;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int index = 0; index < kRecords; ++index) {
        document.insert(QStringLiteral("record-%1").arg(index, 5, 10, QLatin1Char('0')),
                        QVariantMap{
                            {QStringLiteral("id"), qlonglong(index)},
                            {QStringLiteral("title"), QStringLiteral("Record %1 of generation %2").arg(index).arg(generation)},
                            {QStringLiteral("body"), bodyOf(index)},
                            {QStringLiteral("created"), start.addSecs(qint64(index) * 60)},
                            {QStringLiteral("flagged"), index % 3 == 0},
                            {QStringLiteral("ratio"), index / 7.0},
                            {QStringLiteral("thumbnail"), thumbnailOf(index)},
                            {QStringLiteral("tags"), QVariantList{QStringLiteral("one"), QStringLiteral("two")}},
                        });
    }
    return document;
}

// A temporary folder laid out like an application's data container, with one preferences file in
// it. The folder goes away with the object, so the fixture has to outlive the registered
// benchmarks, which hold it by reference.
class Fixture {
public:
    Fixture()
    {
        // Set before the first write, because file() derives its path from the container.
        m_container = m_directory.path() + QStringLiteral("/DATA");
        QDir().mkpath(m_container + QStringLiteral("/Library/Preferences"));
        write(0);
    }

    // The constructor has no return value, so a first write that left no file shows up here.
    bool isValid() const { return m_directory.isValid() && QFileInfo(file()).isFile(); }
    QString container() const { return m_container; }
    QString file() const { return TWDataFolders::preferencesFile(m_container, kIdentifier); }
    bool write(int generation) const
    {
        return PropertyListWriter::writeFile(largePreferences(generation), file(), PropertyListWriter::Format::Binary);
    }

private:
    QTemporaryDir m_directory;
    QString m_container;
};

// Opens the viewer, waits for its tree, and lets it draw once.
std::unique_ptr<AppPreferencesViewController> openViewer(const Fixture& fixture)
{
    auto viewer = std::make_unique<AppPreferencesViewController>(QStringLiteral("Large"), kIdentifier, fixture.container());
    viewer->show();
    // The model's single top row is the document itself, and the records are the rows below it.
    // The tree counts as loaded once all 3,000 are there.
    runUntil([&viewer] { return viewer->model()->rowCount(viewer->model()->index(0, 0)) == kRecords; });
    // repaint() draws at once instead of queueing the paint, so the drawing falls within the time
    // being measured.
    viewer->repaint();
    return viewer;
}

void registerBenchmarks(const Fixture& fixture)
{
    // The baseline for opening: the same file read without a model, a view or another thread.
    benchmark::RegisterBenchmark(kReadName, [&fixture](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(PropertyListReader::readFile(fixture.file()));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

    benchmark::RegisterBenchmark(kOpenName, [&fixture](benchmark::State& state) {
        Heartbeat heartbeat;
        double longestStall = 0;
        for (auto _ : state) {
            heartbeat.start();
            const std::unique_ptr<AppPreferencesViewController> viewer = openViewer(fixture);
            // Stopping the heartbeat is bookkeeping, so the clock is halted around it.
            state.PauseTiming();
            longestStall = std::max(longestStall, heartbeat.stop());
            state.ResumeTiming();
        }
        state.counters["stall_ms"] = longestStall;
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

    benchmark::RegisterBenchmark(kSearchName, [&fixture](benchmark::State& state) {
        // Opened once before the loop, so neither the timing nor the heartbeat of a search
        // includes loading the file.
        const std::unique_ptr<AppPreferencesViewController> viewer = openViewer(fixture);
        Heartbeat heartbeat;
        double longestStall = 0;
        int round = 0;
        for (auto _ : state) {
            // The rounds look for "record 0 of", "record 7 of", "record 14 of" and so on. A new
            // text each round means the wait below cannot be satisfied by the previous round's
            // filter.
            const QString text = QStringLiteral("record %1 of").arg(round++ * 7);
            heartbeat.start();
            viewer->searchField()->setText(text);
            // The model may have no filter yet on the first round, hence the test before its text
            // is read.
            runUntil([&viewer, &text] { return viewer->model()->filter() && viewer->model()->filter()->text == text; });
            viewer->repaint();
            longestStall = std::max(longestStall, heartbeat.stop());
        }
        state.counters["stall_ms"] = longestStall;
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

    benchmark::RegisterBenchmark(kRereadName, [&fixture](benchmark::State& state) {
        const std::unique_ptr<AppPreferencesViewController> viewer = openViewer(fixture);
        // A record from the middle is expanded, so that the viewer has an open branch when the
        // file is replaced.
        viewer->tree()->expand(viewer->model()->indexForPath(QStringLiteral("root.record-01500")));
        Heartbeat heartbeat;
        double longestStall = 0;
        // Each repetition counts from 1 again. The five iterations leave generation 5 in the file,
        // so the next repetition's first title still differs from the one shown. With a single
        // iteration it would not, and the wait would end at once.
        int generation = 0;
        for (auto _ : state) {
            // The application's write is not the viewer's work: the clock starts once the file is replaced.
            state.PauseTiming();
            ++generation;
            // Must be spelled exactly as largePreferences() writes the title of record 0, since
            // the wait below compares the two.
            const QString title = QStringLiteral("Record 0 of generation %1").arg(generation);
            fixture.write(generation);
            state.ResumeTiming();
            // Started after the write, which blocks this thread and would otherwise be counted as
            // a stall.
            heartbeat.start();
            runUntil([&viewer, &title] {
                return viewer->model()->valueAt(viewer->model()->indexForPath(QStringLiteral("root.record-00000.title"))) == title;
            });
            viewer->repaint();
            longestStall = std::max(longestStall, heartbeat.stop());
        }
        state.counters["stall_ms"] = longestStall;
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

    registerIdleHeartbeat();
}

void printSummary(const BenchmarkSamples& reporter, const Fixture& fixture)
{
    std::printf("Preferences file: %.1f MB binary, %d records\n", double(QFileInfo(fixture.file()).size()) / 1e6, kRecords);
    const std::optional<double> read = reporter.medianTime(kReadName);
    const std::optional<double> open = reporter.medianTime(kOpenName);
    if (read && open)
        std::printf("Time to shown: %.1f ms (bare read %.1f ms; ratio %.2f)\n", *open, *read, *open / *read);
    const std::optional<double> idle = reporter.maximumCounter(kIdleHeartbeatName, "stall_ms");
    // The bare read is left out, as it records no stall counter.
    for (const char* name : {kOpenName, kSearchName, kRereadName}) {
        const std::optional<double> stall = reporter.maximumCounter(name, "stall_ms");
        const std::optional<double> time = reporter.medianTime(name);
        // A benchmark that was filtered out on the command line has no figures, and its line is
        // skipped.
        if (stall && idle && time)
            std::printf("%s: %.1f ms; longest main-thread stall %.2f ms (idle heartbeat %.2f ms; ratio %.2f; budget %.0f ms: %s)\n",
                        name, *time, *stall, *idle, *stall / *idle, kFrameBudgetMs,
                        *stall <= kFrameBudgetMs ? "met" : "missed");
    }
}

}

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the QApplication is constructed, so the default has to be
    // set before that. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Fixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "bench-preferences-viewer: cannot write the preferences file\n");
        return 1;
    }
    // Comes after the QApplication, which takes Qt's own options out of argc and argv, so the
    // benchmark library sees only the rest.
    if (!BenchmarkHome::initializeBenchmark(argc, argv, {"--benchmark_repetitions=3"}))
        return 1;
    registerBenchmarks(fixture);
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter, fixture);
    return 0;
}
