#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// A console reporter that also keeps every repetition's real time and
// counters per benchmark, so that a summary can compare medians measured in
// the same run.
class BenchmarkSamples : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;

    std::optional<double> medianTime(const std::string& name) const;
    std::optional<double> medianCounter(const std::string& name, const std::string& counter) const;
    std::optional<double> maximumCounter(const std::string& name, const std::string& counter) const;

private:
    struct Samples {
        std::vector<double> times;
        std::map<std::string, std::vector<double>> counters;
    };

    const std::vector<double>* counterValues(const std::string& name, const std::string& counter) const;

    std::map<std::string, Samples> m_samples;
};
