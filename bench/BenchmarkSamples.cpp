/*
 * Keeps the real time and counters of each error-free repetition under its function name, still
 * lets the console reporter print the runs, and answers median and maximum queries from the stored
 * values. A name or counter with no samples gives an empty optional, so a caller can tell "not
 * run" from zero.
 */
#include "BenchmarkSamples.h"

#include <algorithm>

namespace {

std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}

void BenchmarkSamples::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // With repetitions, Google Benchmark also reports aggregates such as mean and stddev,
        // which must not count as samples.
        if (run.run_type != Run::RT_Iteration || run.error_occurred)
            continue;
        // The function name carries no suffix such as "/real_time", so lookups use the registered
        // name.
        Samples& samples = m_samples[run.run_name.function_name];
        samples.times.push_back(run.GetAdjustedRealTime());
        for (const auto& [name, counter] : run.counters)
            samples.counters[name].push_back(counter.value);
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<double> BenchmarkSamples::medianTime(const std::string& name) const
{
    const auto found = m_samples.find(name);
    return found == m_samples.end() ? std::nullopt : median(found->second.times);
}

std::optional<double> BenchmarkSamples::medianCounter(const std::string& name, const std::string& counter) const
{
    const std::vector<double>* values = counterValues(name, counter);
    return values ? median(*values) : std::nullopt;
}

std::optional<double> BenchmarkSamples::maximumCounter(const std::string& name, const std::string& counter) const
{
    const std::vector<double>* values = counterValues(name, counter);
    if (!values || values->empty())
        return std::nullopt;
    return *std::max_element(values->begin(), values->end());
}

// The pointer refers into m_samples and is null for an unknown benchmark or counter.
const std::vector<double>* BenchmarkSamples::counterValues(const std::string& name, const std::string& counter) const
{
    const auto found = m_samples.find(name);
    if (found == m_samples.end())
        return nullptr;
    const auto values = found->second.counters.find(counter);
    return values == found->second.counters.end() ? nullptr : &values->second;
}
