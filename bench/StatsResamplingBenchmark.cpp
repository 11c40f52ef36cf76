// Resampling onto fixed buckets and the best window of every length, each
// against two references measured in the same run on the same data:
//   - a plain single-threaded loop over std::vector<double> (the best windows
//     by one running sum per length, the fill by the same steps without point
//     objects, the moving average by a running window);
//   - a vectorised numpy version, bench/stats_numpy_reference.py, run on the
//     inputs written to a temporary directory; its results are compared with
//     ours.
// movingBestByUnitOf is measured at 1,000, 10,000 and 28,800 buckets (its cost
// grows with the square), the fill and the moving average over 1,000,000
// points. Prints the medians, the speed-ups and the agreement at the end, and
// the peak memory of each 1,000,000-point operation against its plain loop's,
// each measured in a fresh process of this program ("--peak OPERATION"): the
// growth of the peak resident size (VmHWM, reset once the inputs are made)
// while the operation runs and its result is freed. The other arguments go to
// Google Benchmark.
#include "BenchmarkSamples.h"
#include "MQStatsDataPointMulti.h"
#include "MQStatsDataSerie.h"
#include "MQStatsMovingBest.h"
#include "ProcessStatus.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBucketSizes[] = {1000, 10000, 28800};
constexpr std::size_t kPoints = 1'000'000;
// The points lie 1 apart on average, so a million of them fill about 25,000 buckets of this width,
// unless kMaxBuckets is lower.
constexpr double kFillWidth = 40;
// Given to the series and to the numpy script alike. The plain loop takes no method and has the
// step function built in, so another value here would need another loop.
constexpr int32_t kFillMethod = 1;
// With points about 1 apart, a window holds roughly 300 of them.
constexpr double kAverageSpan = 300;
constexpr int kRepetitions = 3;

// The bucket rows are keyed by their length. x and y run in parallel: y[k] is the value at x[k].
struct Inputs {
    std::map<std::size_t, std::vector<double>> buckets;
    std::vector<double> x;
    std::vector<double> y;
};

// Built on the first call and kept for the life of the process. The seed is fixed, so the child
// processes that measure memory work on the same numbers as the timed runs.
const Inputs& inputs()
{
    static const Inputs made = [] {
        Inputs data;
        std::mt19937_64 random(2001);
        std::uniform_real_distribution<double> power(50, 350);
        // One generator serves everything in turn, so changing a size here also changes all the
        // values drawn after it, the points included.
        for (std::size_t size : kBucketSizes) {
            std::vector<double>& values = data.buckets[size];
            values.resize(size);
            for (double& value : values)
                value = power(random);
        }
        std::uniform_real_distribution<double> gap(0.5, 1.5);
        data.x.resize(kPoints);
        data.y.resize(kPoints);
        double x = 1000;
        // Each gap is at least 0.5, so x rises strictly, as the fill and the moving average need.
        // It starts at 1000 and not 0, so code that forgot to subtract the first x would give
        // visibly different buckets.
        for (std::size_t k = 0; k < kPoints; ++k) {
            data.x[k] = x;
            data.y[k] = power(random);
            x += gap(random);
        }
        return data;
    }();
    return made;
}

// One point per bucket of width 1, so that the buckets hold the values exactly.
std::shared_ptr<MQStatsDataSerie> serieOfBuckets(std::size_t size)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    // The series is built anew on each call; the timed functions call this before their loop, so
    // building is not part of the time.
    const std::vector<double>& values = inputs().buckets.at(size);
    for (std::size_t k = 0; k < values.size(); ++k)
        serie->addDataPointWithX(static_cast<double>(k), values[k]);
    return serie;
}

// One series shared by the timings, the memory runs and the agreement check. The operations
// measured on it must leave its points unchanged, or later figures would rest on other data.
const std::shared_ptr<MQStatsDataSerie>& pointSerie()
{
    static const std::shared_ptr<MQStatsDataSerie> made = [] {
        auto serie = std::make_shared<MQStatsDataSerie>();
        for (std::size_t k = 0; k < kPoints; ++k)
            serie->addDataPointWithX(inputs().x[k], inputs().y[k]);
        return serie;
    }();
    return made;
}

// Entry k belongs to windows of length k + 1: the mean of the best one and the index where it
// starts.
struct PlainWindows {
    std::vector<double> means;
    std::vector<int64_t> starts;
};

// For every length one running sum over the row, the first largest kept.
PlainWindows plainMovingBest(const std::vector<double>& values)
{
    const std::size_t n = values.size();
    PlainWindows best{std::vector<double>(n), std::vector<int64_t>(n)};
    // The work grows with the square of the row: 28,800 values take about 415 million steps. The
    // last length, n, has one window only, so its inner search loop does not run.
    for (std::size_t length = 1; length <= n; ++length) {
        double sum = 0;
        for (std::size_t k = 0; k < length; ++k)
            sum += values[k];
        double bestSum = sum;
        std::size_t bestStart = 0;
        for (std::size_t start = 1; start + length <= n; ++start) {
            // Moves the window on by one: the entering value is added and the leaving one
            // subtracted. For the row 3, 1, 4 and length 2, the sum 4 becomes 4 + 4 - 3 = 5, so
            // the best mean is 2.5 with start 1.
            sum += values[start + length - 1] - values[start - 1];
            // Strictly greater, so among equal sums the earliest start stays. With >= the starts
            // would differ from the references wherever two windows tie.
            if (sum > bestSum) {
                bestSum = sum;
                bestStart = start;
            }
        }
        best.means[length - 1] = bestSum / static_cast<double>(length);
        best.starts[length - 1] = static_cast<int64_t>(bestStart);
    }
    return best;
}

// The step function into buckets, as the series does it, over plain arrays.
std::vector<double> plainFill(const std::vector<double>& x, const std::vector<double>& y, double unit)
{
    // Offsets past the last permitted bucket are put into that bucket. The numpy script receives
    // the same limit.
    const std::size_t lastBucket = MQStatsDataSerie::kMaxBuckets - 1;
    const auto bucketOf = [unit, lastBucket](double offset) {
        return std::min(static_cast<std::size_t>(offset / unit), lastBucket);
    };
    // The arrays must hold at least one point, because the first and last are read without a
    // check.
    const std::size_t count = std::min<std::size_t>(bucketOf(x.back() - x.front()) + 1, lastBucket + 1);
    std::vector<double> buckets(count, 0.0);
    double covered = 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const double from = x[i] - x.front();
        const double to = x[i + 1] - x.front();
        const std::size_t first = bucketOf(from);
        const std::size_t last = bucketOf(to);
        // Each value holds from its own x to the next one. If both ends lie in one bucket, it adds
        // its share of the width: 200 held from 10 to 25 in buckets of 40 adds 200 * 15 / 40 = 75.
        if (first == last) {
            buckets[first] += y[i] * (to - from) / unit;
            covered += to - from;
        } else {
            // A stretch across a border is split. From 30 to 95 with width 40 it runs from bucket
            // 0 to bucket 2: bucket 0 gets 10/40 of the value, bucket 1 all of it and bucket 2
            // gets 15/40.
            buckets[first] += y[i] * (static_cast<double>(first + 1) * unit - from) / unit;
            for (std::size_t between = first + 1; between < last; ++between)
                buckets[between] += y[i];
            // The count of covered width starts again for the bucket just entered; in the example
            // above it is 95 - 80 = 15.
            covered = to - static_cast<double>(last) * unit;
            buckets[last] += y[i] * covered / unit;
        }
    }
    // The last point has no successor, so its value is held to the end of its bucket. With 15 of
    // 40 covered, it adds 25/40 of itself.
    buckets[bucketOf(x.back() - x.front())] += y.back() * (unit - covered) / unit;
    return buckets;
}

// The mean of every point's window [x - span, x], by a running sum.
std::vector<double> plainMovingAverage(const std::vector<double>& x, const std::vector<double>& y, double span)
{
    std::vector<double> averages(x.size());
    double sum = 0;
    std::size_t front = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Points older than the span leave the sum from the front. One exactly span away stays, as
        // the comparison is strict, and front < i keeps the current point in, so the divisor is
        // never 0.
        while (front < i && x[front] < x[i] - span)
            sum -= y[front++];
        sum += y[i];
        // The window runs from front to i, both included: with i = 5 and front = 2 it holds 4
        // points.
        averages[i] = sum / static_cast<double>(i + 1 - front);
    }
    return averages;
}

void movingBest(benchmark::State& state, std::size_t size)
{
    const std::shared_ptr<MQStatsDataSerie> serie = serieOfBuckets(size);
    for (auto _ : state) {
        // The width is 1, the spacing of the points, so each bucket takes one value and the best
        // windows refer to the same row as in the plain loop.
        std::shared_ptr<MQStatsDataSerie> best = serie->movingBestByUnitOf(1, kFillMethod, MQStatsDataSerie::kSelectMax);
        benchmark::DoNotOptimize(best);
    }
}

// The search alone, on the bare values without a series around it. Set against MovingBest, it
// shows what the point objects add. The registrations pass 0 threads, and 1 for the
// single-threaded variant.
void movingBestKernel(benchmark::State& state, std::size_t size, unsigned threads)
{
    const std::vector<double>& values = inputs().buckets.at(size);
    for (auto _ : state) {
        MQStatsMovingBest::Windows best =
            MQStatsMovingBest::bestWindows(values, MQStatsMovingBest::Selection::Largest, threads);
        benchmark::DoNotOptimize(best);
    }
}

void movingBestPlainLoop(benchmark::State& state, std::size_t size)
{
    const std::vector<double>& values = inputs().buckets.at(size);
    for (auto _ : state) {
        PlainWindows best = plainMovingBest(values);
        benchmark::DoNotOptimize(best);
    }
}

void filledSerie(benchmark::State& state)
{
    for (auto _ : state) {
        // The result is released inside the loop, so freeing its points is part of the measured
        // time, as it is for the plain loop.
        std::shared_ptr<MQStatsDataSerie> filled = pointSerie()->filledSerieForUnit(kFillWidth, kFillMethod);
        benchmark::DoNotOptimize(filled);
    }
}

void fillPlainLoop(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> buckets = plainFill(inputs().x, inputs().y, kFillWidth);
        benchmark::DoNotOptimize(buckets);
    }
}

void movingAverage(benchmark::State& state)
{
    for (auto _ : state) {
        std::shared_ptr<MQStatsDataSerie> averages = pointSerie()->movingAverageForUnit(kAverageSpan);
        benchmark::DoNotOptimize(averages);
    }
}

void movingAveragePlainLoop(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> averages = plainMovingAverage(inputs().x, inputs().y, kAverageSpan);
        benchmark::DoNotOptimize(averages);
    }
}

// Builds names such as "MovingBest/1000". Registration, the summary and the lookup in numpy's
// answer all use this form, so a change here has to reach the script too.
std::string sized(const char* name, std::size_t size)
{
    return std::string(name) + "/" + std::to_string(size);
}

void registerBenchmarks()
{
    const auto configure = [](benchmark::internal::Benchmark* benchmark) {
        // The single repetitions are reported as well as the aggregates. The number of iterations
        // is left to the library.
        benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
    };
    for (std::size_t size : kBucketSizes) {
        configure(benchmark::RegisterBenchmark(sized("MovingBest", size).c_str(), movingBest, size));
        configure(benchmark::RegisterBenchmark(sized("MovingBestKernel", size).c_str(), movingBestKernel, size, 0u));
        configure(benchmark::RegisterBenchmark(sized("MovingBestPlainLoop", size).c_str(), movingBestPlainLoop, size));
    }
    // Measured at the largest size only, to show how much of the kernel's speed comes from its
    // threads.
    configure(benchmark::RegisterBenchmark(sized("MovingBestKernelOneThread", 28800).c_str(), movingBestKernel,
                                           std::size_t{28800}, 1u));
    configure(benchmark::RegisterBenchmark("FilledSerie", filledSerie));
    configure(benchmark::RegisterBenchmark("FillPlainLoop", fillPlainLoop));
    configure(benchmark::RegisterBenchmark("MovingAverage", movingAverage));
    configure(benchmark::RegisterBenchmark("MovingAveragePlainLoop", movingAveragePlainLoop));
}

// Peak memory, in a child process per operation.

constexpr const char* kPeakOperations[] = {"FilledSerie", "FillPlainLoop", "MovingAverage", "MovingAveragePlainLoop"};

// Writing 5 there sets the peak resident size to the current one.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Closing the file on return pushes the buffered byte out, so the reset comes before the
    // caller's next step.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void runOperation(const std::string& operation)
{
    // Each result is a temporary that dies at the end of its statement, so the peak covers making
    // and freeing it. The names must match kPeakOperations, since the last branch takes whatever
    // the others do not.
    if (operation == "FilledSerie")
        benchmark::DoNotOptimize(pointSerie()->filledSerieForUnit(kFillWidth, kFillMethod));
    else if (operation == "FillPlainLoop")
        benchmark::DoNotOptimize(plainFill(inputs().x, inputs().y, kFillWidth));
    else if (operation == "MovingAverage")
        benchmark::DoNotOptimize(pointSerie()->movingAverageForUnit(kAverageSpan));
    else
        benchmark::DoNotOptimize(plainMovingAverage(inputs().x, inputs().y, kAverageSpan));
}

// The child process: the inputs made (the series with its x and y read once,
// as the timed runs have them), one run, and the peak's growth printed in bytes.
int measurePeak(const std::string& operation)
{
    inputs();
    pointSerie()->range();
    // Read after the data are made, so their memory belongs to the starting level and only the
    // operation's growth is printed.
    const qint64 before = processStatusBytes("VmRSS");
    // Without a starting figure or a reset, the difference would mean nothing. The exit code 1
    // makes the parent print "not measured".
    if (before < 0 || !resetPeak())
        return 1;
    runOperation(operation);
    // The parent reads the whole standard output as one number, so nothing else may be printed
    // there in this mode.
    std::printf("%lld\n", static_cast<long long>(processStatusBytes("VmHWM") - before));
    return 0;
}

std::optional<double> peakOf(const char* operation)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The link names the running executable itself, so the child is the same build no matter how
    // or from where the program was started.
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--peak"), QString::fromLatin1(operation)});
    // A child that does not start, crashes, exits with an error or takes longer than ten minutes
    // yields no figure.
    if (!child.waitForFinished(10 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    bool read = false;
    const double bytes = child.readAllStandardOutput().trimmed().toDouble(&read);
    return read ? std::optional<double>(bytes) : std::nullopt;
}

void printPeaks()
{
    constexpr double kMegabyte = 1024.0 * 1024.0;
    std::map<std::string, double> peaks;
    for (const char* operation : kPeakOperations) {
        // A failed measurement leaves no entry, and the table below then skips the comparison that
        // needs it.
        if (const std::optional<double> peak = peakOf(operation))
            peaks[operation] = *peak;
    }
    std::printf("\nPeak memory growth of one run over 1,000,000 points (a fresh process each):\n");
    for (const auto& [ours, plain] : {std::pair<std::string, std::string>{"FilledSerie", "FillPlainLoop"},
                                      std::pair<std::string, std::string>{"MovingAverage", "MovingAveragePlainLoop"}}) {
        if (!peaks.count(ours) || !peaks.count(plain)) {
            std::printf("  %-18s not measured\n", ours.c_str());
            continue;
        }
        // The plain loop's growth can be 0 when its memory fits in what the process already holds,
        // so the ratio is then printed as 0 instead of dividing by it.
        std::printf("  %-18s %7.1f MB   plain loop %7.1f MB   ratio %5.2f\n", ours.c_str(), peaks[ours] / kMegabyte,
                    peaks[plain] / kMegabyte, peaks[plain] > 0 ? peaks[ours] / peaks[plain] : 0.0);
    }
}

// The numpy side: inputs written as raw float64, results read back.

bool writeDoubles(const QString& path, const std::vector<double>& values)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The file holds the bare values in the machine's own byte order, with no header. The reader
    // has to work out the count from the size: 1,000 values make 8,000 bytes.
    const auto bytes = static_cast<qint64>(values.size() * sizeof(double));
    return file.write(reinterpret_cast<const char*>(values.data()), bytes) == bytes;
}

template <typename T>
std::vector<T> readValues(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // Whole values only: the division drops an incomplete one at the end. A file that cannot be
    // opened gives an empty vector, which the comparisons then report as an infinite difference.
    std::vector<T> values(static_cast<std::size_t>(bytes.size()) / sizeof(T));
    // Copied instead of read through a cast pointer, as the byte array makes no promise about
    // alignment for T.
    std::memcpy(values.data(), bytes.constData(), values.size() * sizeof(T));
    return values;
}

// The times are keyed by the names the script reports, which printRow looks up.
struct NumpyRun {
    QString version;
    std::map<std::string, double> milliseconds;
};

// Hands the inputs to the script through the directory and takes the times from its standard
// output. The script's result arrays stay behind as files that printSummary reads later, so the
// directory has to live until then. If a file cannot be written or the script fails, there is no
// result at all.
std::optional<NumpyRun> runNumpy(const QTemporaryDir& directory)
{
    QJsonObject parameters;
    QJsonArray sizes;
    for (std::size_t size : kBucketSizes) {
        sizes.append(static_cast<qint64>(size));
        if (!writeDoubles(directory.filePath(QStringLiteral("buckets-%1.f64").arg(size)), inputs().buckets.at(size)))
            return std::nullopt;
    }
    parameters[QStringLiteral("sizes")] = sizes;
    parameters[QStringLiteral("unit")] = kFillWidth;
    parameters[QStringLiteral("fillMethod")] = kFillMethod;
    // The highest index and not the count, matching lastBucket in plainFill().
    parameters[QStringLiteral("lastBucket")] = static_cast<qint64>(MQStatsDataSerie::kMaxBuckets - 1);
    parameters[QStringLiteral("span")] = kAverageSpan;
    parameters[QStringLiteral("repetitions")] = kRepetitions;
    QFile parameterFile(directory.filePath(QStringLiteral("parameters.json")));
    if (!writeDoubles(directory.filePath(QStringLiteral("points-x.f64")), inputs().x)
        || !writeDoubles(directory.filePath(QStringLiteral("points-y.f64")), inputs().y)
        || !parameterFile.open(QIODevice::WriteOnly) || parameterFile.write(QJsonDocument(parameters).toJson()) < 0)
        return std::nullopt;
    // Closed before the script starts, since the text may still sit in the buffer and the script
    // would find an incomplete file.
    parameterFile.close();

    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The interpreter and the script are string literals defined by the build, so both are fixed
    // when the program is compiled.
    python.start(QStringLiteral(TARNWICK_NUMPY_PYTHON),
                 {QStringLiteral(TARNWICK_NUMPY_REFERENCE), directory.path()});
    // Half an hour is the limit for all the sizes and repetitions together.
    if (!python.waitForFinished(30 * 60 * 1000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0)
        return std::nullopt;
    // Output that is not a JSON object gives an empty one. The run then has no version and no
    // times, and the rows appear without a numpy column.
    const QJsonObject answer = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    NumpyRun run{answer.value(QStringLiteral("numpy")).toString(), {}};
    const QJsonObject times = answer.value(QStringLiteral("ms")).toObject();
    for (auto entry = times.constBegin(); entry != times.constEnd(); ++entry)
        run.milliseconds[entry.key().toStdString()] = entry.value().toDouble();
    return run;
}

struct Agreement {
    std::size_t differentStarts = 0;
    double largestMeanDifference = 0;
};

Agreement compareWindows(const MQStatsDataSerie& ours, const std::vector<double>& means,
                         const std::vector<int64_t>& starts)
{
    Agreement agreement;
    // Results of different length cannot be compared entry by entry, so every length of ours is
    // counted as different, with an infinite difference.
    if (static_cast<std::size_t>(ours.count()) != means.size() || means.size() != starts.size())
        return {static_cast<std::size_t>(ours.count()), std::numeric_limits<double>::infinity()};
    for (std::size_t k = 0; k < means.size(); ++k) {
        // The cast is not checked, so only a series from movingBestByUnitOf may be passed in. Its
        // points carry the mean in y and the window's start in z.
        const auto point = std::static_pointer_cast<MQStatsDataPointMulti>(ours.dataPointAtIndex(static_cast<qsizetype>(k)));
        // Exact comparison is right here: starts are whole numbers far below the point where a
        // double loses them. With buckets of width 1 that begin at 0, the start is also the
        // bucket's index.
        if (point->z_data() != static_cast<double>(starts[k]))
            ++agreement.differentStarts;
        agreement.largestMeanDifference = std::max(agreement.largestMeanDifference, std::fabs(point->y_data() - means[k]));
    }
    return agreement;
}

double largestDifference(const MQStatsDataSerie& ours, const std::vector<double>& values)
{
    // A different number of points is reported as infinity, so a missing result cannot pass for
    // perfect agreement.
    if (static_cast<std::size_t>(ours.count()) != values.size())
        return std::numeric_limits<double>::infinity();
    double largest = 0;
    for (std::size_t k = 0; k < values.size(); ++k)
        largest = std::max(largest, std::fabs(ours.dataPointAtIndex(static_cast<qsizetype>(k))->y_data() - values[k]));
    return largest;
}

void printRow(const BenchmarkSamples& reporter, const std::string& name, const std::string& plain,
              const std::optional<NumpyRun>& numpy, const std::string& numpyName)
{
    const std::optional<double> ours = reporter.medianTime(name);
    // A benchmark excluded by a filter has no median and gets no row.
    if (!ours)
        return;
    std::printf("  %-32s %10.2f ms", name.c_str(), *ours);
    // The factor is the reference's time divided by ours: 120 ms against 8 ms prints x 15.0, and a
    // value below 1 means ours is slower.
    if (const std::optional<double> baseline = reporter.medianTime(plain))
        std::printf("   plain loop %10.2f ms  x%7.1f", *baseline, *baseline / *ours);
    if (numpy && numpy->milliseconds.count(numpyName)) {
        const double reference = numpy->milliseconds.at(numpyName);
        std::printf("   numpy %10.2f ms  x%7.1f", reference, reference / *ours);
    }
    std::printf("\n");
}

void printSummary(const BenchmarkSamples& reporter, const std::optional<NumpyRun>& numpy, const QTemporaryDir& directory)
{
    std::printf("\nMedians of %d repetitions; xN = how many times faster ours is than the reference\n", kRepetitions);
    if (numpy)
        std::printf("numpy %s\n", qPrintable(numpy->version));
    else
        std::printf("numpy reference not run (is python3-numpy installed for %s?)\n", TARNWICK_NUMPY_PYTHON);
    for (std::size_t size : kBucketSizes) {
        printRow(reporter, sized("MovingBest", size), sized("MovingBestPlainLoop", size), numpy, sized("MovingBest", size));
        // The script has no separate kernel figure, so the kernel is set against the same numpy
        // time as the full operation.
        printRow(reporter, sized("MovingBestKernel", size), sized("MovingBestPlainLoop", size), numpy,
                 sized("MovingBest", size));
    }
    printRow(reporter, sized("MovingBestKernelOneThread", 28800), sized("MovingBestPlainLoop", 28800), numpy,
             sized("MovingBest", 28800));
    printRow(reporter, "FilledSerie", "FillPlainLoop", numpy, "FilledSerie");
    printRow(reporter, "MovingAverage", "MovingAveragePlainLoop", numpy, "MovingAverage");

    std::printf("\nAgreement with the references (lengths whose best window starts elsewhere; largest difference):\n");
    for (std::size_t size : kBucketSizes) {
        // The results are computed again here, outside the timed runs, which discard theirs.
        const std::shared_ptr<MQStatsDataSerie> ours =
            serieOfBuckets(size)->movingBestByUnitOf(1, kFillMethod, MQStatsDataSerie::kSelectMax);
        const PlainWindows plain = plainMovingBest(inputs().buckets.at(size));
        const Agreement withPlain = compareWindows(*ours, plain.means, plain.starts);
        std::printf("  MovingBest/%-6zu plain loop: %zu starts, %.3g", size, withPlain.differentStarts,
                    withPlain.largestMeanDifference);
        if (numpy) {
            // The windows are compared by start and by mean separately: two windows with nearly
            // equal sums may swap places through rounding, which changes the start but hardly the
            // mean.
            const Agreement withNumpy = compareWindows(
                *ours, readValues<double>(directory.filePath(QStringLiteral("numpy-best-means-%1.f64").arg(size))),
                readValues<int64_t>(directory.filePath(QStringLiteral("numpy-best-starts-%1.i8").arg(size))));
            std::printf("   numpy: %zu starts, %.3g", withNumpy.differentStarts, withNumpy.largestMeanDifference);
        }
        std::printf("\n");
    }
    const std::shared_ptr<MQStatsDataSerie> filled = pointSerie()->filledSerieForUnit(kFillWidth, kFillMethod);
    std::printf("  FilledSerie        plain loop: %.3g", largestDifference(*filled, plainFill(inputs().x, inputs().y,
                                                                                             kFillWidth)));
    if (numpy)
        std::printf("   numpy: %.3g",
                    largestDifference(*filled, readValues<double>(directory.filePath(QStringLiteral("numpy-filled.f64")))));
    const std::shared_ptr<MQStatsDataSerie> averages = pointSerie()->movingAverageForUnit(kAverageSpan);
    std::printf("\n  MovingAverage      plain loop: %.3g",
                largestDifference(*averages, plainMovingAverage(inputs().x, inputs().y, kAverageSpan)));
    if (numpy)
        std::printf("   numpy: %.3g", largestDifference(*averages, readValues<double>(directory.filePath(
                                                                 QStringLiteral("numpy-moving-average.f64")))));
    std::printf("\n");
}

}

int main(int argc, char** argv)
{
    // Handled before the benchmark library sees the arguments, as it would reject this one as
    // unknown. The child returns from here and so never starts children of its own.
    if (argc == 3 && std::strcmp(argv[1], "--peak") == 0)
        return measurePeak(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Make the data before anything is timed.
    inputs();
    // Built after the inputs it is made from. Otherwise the first benchmark to use the series
    // would pay for its million points.
    pointSerie();
    registerBenchmarks();
    BenchmarkSamples reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Declared in main so that numpy's result files last through printSummary; the folder is
    // removed when main returns.
    QTemporaryDir directory;
    const std::optional<NumpyRun> numpy = directory.isValid() ? runNumpy(directory) : std::nullopt;
    printSummary(reporter, numpy, directory);
    // Comes last and in fresh processes, since the memory this process has gathered by now would
    // hide an operation's own growth.
    printPeaks();
    return 0;
}
