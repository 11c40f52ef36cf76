// Throughput of unit formatting and conversion over a million values per
// iteration, each against a plain loop measured in the same run:
// MQUnit::formatDouble against snprintf("%.2f"), and
// MQUnit::convertDoubleToUnit against a multiply-add. Prints the medians and
// their ratios at the end; the arguments go to Google Benchmark.
#include "BenchmarkSamples.h"
#include "MQUnit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kValues = 1'000'000;

const std::vector<double>& values()
{
    // Made once and shared, so the baselines and the measured functions work through the same
    // numbers in the same order.
    static const std::vector<double> made = [] {
        std::mt19937_64 random(2001);
        // Zero and negative numbers never occur, and "%.2f" gives four or five characters, from
        // "0.50" to "50.00".
        std::uniform_real_distribution<double> distribution(0.5, 50.0);
        std::vector<double> list(kValues);
        for (double& value : list)
            value = distribution(random);
        return list;
    }();
    return made;
}

void snprintfBaseline(benchmark::State& state)
{
    // Reused for every value, so the baseline allocates nothing, while formatDouble returns a new
    // QString each time; the ratio includes that difference.
    char buffer[64];
    for (auto _ : state) {
        for (double value : values()) {
            std::snprintf(buffer, sizeof buffer, "%.2f", value);
            benchmark::DoNotOptimize(buffer);
        }
    }
    // Lets the report show values per second: 20 iterations count as 20,000,000 items. Both
    // factors are widened before multiplying.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}

void formatDouble(benchmark::State& state, const char* key)
{
    // Looked up once outside the loop, so only the formatting is timed. The pointer is used
    // unchecked, so the key must be one that unitForKey knows.
    const std::shared_ptr<MQUnit> unit = MQUnit::unitForKey(QString::fromUtf8(key));
    for (auto _ : state) {
        for (double value : values()) {
            QString text = unit->formatDouble(value);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}

void multiplyAddBaseline(benchmark::State& state)
{
    // Read through volatile so that the factors are not folded into the loop.
    volatile double multiplierSource = 0.2777777777777778;
    volatile double offsetSource = 0;
    // Copied out of the volatile once, so the loop works on ordinary values and does not pay for a
    // volatile read per element.
    const double multiplier = multiplierSource;
    const double offset = offsetSource;
    for (auto _ : state) {
        for (double value : values()) {
            double converted = value * multiplier + offset;
            // Forces every single result to be produced, as convertDouble does too, so both loops
            // carry the same overhead.
            benchmark::DoNotOptimize(converted);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}

void convertDouble(benchmark::State& state, const char* from, const char* to)
{
    // Both lookups stay outside the timing; each call in the loop then gets the same target
    // pointer.
    const std::shared_ptr<MQUnit> source = MQUnit::unitForKey(QString::fromUtf8(from));
    const std::shared_ptr<MQUnit> target = MQUnit::unitForKey(QString::fromUtf8(to));
    for (auto _ : state) {
        for (double value : values()) {
            double converted = source->convertDoubleToUnit(value, target);
            benchmark::DoNotOptimize(converted);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}

// Both names must match the registered ones letter for letter; otherwise no median is found and
// the line is not printed.
struct Comparison {
    const char* name;
    const char* baseline;
};

// Several entries share one baseline, which is registered and measured only once.
const Comparison kComparisons[] = {
    {"FormatDouble/kilometer", "SnprintfBaseline"},
    {"FormatDouble/minperkm", "SnprintfBaseline"},
    {"FormatDouble/second", "SnprintfBaseline"},
    {"ConvertDouble/kph_to_mps", "MultiplyAddBaseline"},
    {"ConvertDouble/minperkm_to_kph", "MultiplyAddBaseline"},
};

void registerBenchmarks()
{
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        // Three repetitions give the median a middle value; wall time is used, and the single runs
        // are reported along with the aggregates.
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->ReportAggregatesOnly(false);
    };
    configure(benchmark::RegisterBenchmark("SnprintfBaseline", snprintfBaseline));
    configure(benchmark::RegisterBenchmark("FormatDouble/kilometer", formatDouble, "kilometer"));
    configure(benchmark::RegisterBenchmark("FormatDouble/minperkm", formatDouble, "minperkm"));
    configure(benchmark::RegisterBenchmark("FormatDouble/second", formatDouble, "second"));
    configure(benchmark::RegisterBenchmark("MultiplyAddBaseline", multiplyAddBaseline));
    configure(benchmark::RegisterBenchmark("ConvertDouble/kph_to_mps", convertDouble, "kph", "mps"));
    configure(benchmark::RegisterBenchmark("ConvertDouble/minperkm_to_kph", convertDouble, "minperkm", "kph"));
}

void printSummary(const BenchmarkSamples& reporter)
{
    std::printf("\nMedians over %zu values per iteration:\n", kValues);
    for (const Comparison& comparison : kComparisons) {
        // Either median can be missing when --benchmark_filter selects only some benchmarks, and
        // the pair is then skipped.
        const std::optional<double> measured = reporter.medianTime(comparison.name);
        const std::optional<double> baseline = reporter.medianTime(comparison.baseline);
        // The ratio is measured over baseline, so 150 ms against 100 ms prints 1.50 and larger
        // means slower.
        if (measured && baseline)
            std::printf("  %-30s %9.2f ms  %-20s %8.2f ms  ratio %6.2f\n", comparison.name, *measured,
                        comparison.baseline, *baseline, *measured / *baseline);
    }
}

}

int main(int argc, char** argv)
{
    // Takes its own flags out of argv first; any argument that remains ends the program with
    // status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Build the registry and the values before anything is timed.
    MQUnit::unitForKey(QStringLiteral("meter"));
    values();
    registerBenchmarks();
    // Collects the runs as they are reported, so the medians can still be read after Shutdown.
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary(reporter);
    return 0;
}
