#include "LogCapture.h"
#include "MQStatsCompensatedSum.h"
#include "MQStatsDataSerie.h"
#include "MQStatsLinearFunction.h"
#include "SerieTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

using namespace SerieTestSupport;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

QList<double> valuesOf(const MQStatsDataSerie& serie)
{
    QList<double> values;
    for (const auto& point : serie)
        values.append(point->y_data());
    return values;
}

// Equal, both not a number, or within a relative 1e-9.
bool sameValue(double actual, double expected)
{
    if (std::isnan(expected) || std::isinf(expected))
        return std::isnan(expected) ? std::isnan(actual) : actual == expected;
    return std::fabs(actual - expected) <= 1e-9 * std::max(1.0, std::fabs(expected));
}

void expectSamePairs(const Pairs& actual, const Pairs& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].first, expected[i].first) << what << " at " << i;
        EXPECT_TRUE(sameValue(actual[i].second, expected[i].second))
            << what << " at " << i << ": " << actual[i].second << " instead of " << expected[i].second;
    }
}

// Uniform in [0, 1) from the generator's bits alone, the same with every
// standard library.
double unit(std::mt19937_64& generator)
{
    return static_cast<double>(generator() >> 11) * 0x1p-53;
}

// Random points in x order with duplicate x values and gaps, y in [-50, 50)
// with the odd infinity and value that is not a number.
std::shared_ptr<MQStatsDataSerie> randomSerie(uint64_t seed, int size)
{
    std::mt19937_64 generator(seed);
    auto serie = std::make_shared<MQStatsDataSerie>();
    double x = 0;
    for (int i = 0; i < size; ++i) {
        const double step = unit(generator);
        x += step < 0.1 ? 0 : std::floor(step * 4);
        double y = unit(generator) * 100 - 50;
        const uint64_t special = generator() % 97;
        if (special == 0)
            y = kInf;
        else if (special == 1)
            y = -kInf;
        else if (special == 2)
            y = kNaN;
        serie->addDataPointWithX(x, y);
    }
    return serie;
}

// The numbers python3 prints for the script, run on the data written one
// value per line (17 digits, so Python reads back exactly our doubles).
QList<double> pythonAnswer(const QString& script, const QStringList& lines)
{
    QTemporaryDir directory;
    const QString path = directory.filePath(u"data.txt"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(u'\n').toUtf8());
    file.close();

    QProcess python;
    python.start(u"python3"_s, {u"-c"_s, script, path});
    const bool finished = python.waitForFinished(60000);
    EXPECT_TRUE(finished) << "python3 did not finish";
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QList<double> numbers;
    for (const QString& word : QString::fromUtf8(python.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts))
        numbers.append(word.trimmed().toDouble());
    return numbers;
}

QString exact(double value)
{
    return QString::number(value, 'g', 17);
}

}

TEST(MQStatsCompensatedSum, GivesBackFiniteTotalsOnceTheInfinitiesHaveLeft)
{
    MQStatsCompensatedSum sum;
    sum.add(1);
    sum.add(kInf);
    EXPECT_EQ(sum.value(), kInf);
    sum.add(-kInf);
    EXPECT_TRUE(std::isnan(sum.value()));
    sum.subtract(kInf);
    EXPECT_EQ(sum.value(), -kInf);
    sum.add(kNaN);
    sum.subtract(-kInf);
    EXPECT_TRUE(std::isnan(sum.value()));
    sum.subtract(kNaN);
    EXPECT_EQ(sum.value(), 1);
}

TEST(MQStatsCompensatedSum, LosesNothingToALargeValueThatCameAndWent)
{
    MQStatsCompensatedSum sum;
    double plain = 0;
    for (int i = 0; i < 1000; ++i) {
        sum.add(1e16);
        sum.add(0.1);
        sum.subtract(1e16);
        plain += 1e16;
        plain += 0.1;
        plain -= 1e16;
    }
    EXPECT_NEAR(sum.value(), 100, 1e-10);
    // Each 0.1 vanishes in the plain total's rounding next to 1e16.
    EXPECT_EQ(plain, 0);
}

TEST(MQStatsDataSerieStatistics, SumAverageAndStandardDeviation)
{
    const auto serie = serieOf({{5, 1}, {6, 2}, {7, 6}});
    EXPECT_EQ(pairsOf(*serie->sum()), (Pairs{{5, 9}}));
    EXPECT_EQ(pairsOf(*serie->average()), (Pairs{{5, 3}}));
    EXPECT_EQ(pairsOf(*serie->sumAndDivideByCount(false)), (Pairs{{5, 9}}));
    EXPECT_EQ(MQStatsDataSerie().sum()->count(), 0);
    EXPECT_EQ(MQStatsDataSerie().average()->count(), 0);

    struct Case {
        QList<double> values;
        double mean;
        double std;
    };
    const Case cases[] = {
        {{2, 4, 4, 4, 5, 5, 7, 9}, 5, std::sqrt(32.0 / 7)},
        {{1, 3}, 2, std::sqrt(2.0)},
        // Equal values spread by exactly nothing, even where their sum rounds.
        {{0.1, 0.1, 0.1}, 0.1, 0},
        {{7e8 + 0.3, 7e8 + 0.3}, 7e8 + 0.3, 0},
    };
    for (const Case& c : cases) {
        auto values = std::make_shared<MQStatsDataSerie>();
        for (double value : c.values)
            values->addDataPointWithX(11, value);
        const auto std = values->standardDeviation();
        ASSERT_TRUE(std);
        ASSERT_EQ(std->count(), 2);
        EXPECT_EQ(std->dataPointAtIndex(0)->x_data(), 11);
        EXPECT_EQ(std->dataPointAtIndex(1)->x_data(), 11);
        EXPECT_DOUBLE_EQ(std->dataPointAtIndex(0)->y_data(), c.mean) << c.values.first();
        EXPECT_DOUBLE_EQ(std->dataPointAtIndex(1)->y_data(), c.std) << c.values.first();
    }
    EXPECT_FALSE(serieOf({{0, 1}})->standardDeviation());
    EXPECT_FALSE(MQStatsDataSerie().standardDeviation());
    for (const Pairs& holed : {Pairs{{0, 1}, {1, kNaN}}, Pairs{{0, kInf}, {1, 1}}, Pairs{{0, 1}, {1, kInf}}})
        EXPECT_TRUE(std::isnan(serieOf(holed)->standardDeviation()->dataPointAtIndex(1)->y_data()));
    EXPECT_EQ(serieOf({{0, kInf}, {1, 1}})->standardDeviation()->dataPointAtIndex(0)->y_data(), kInf);

    EXPECT_EQ(pairsOf(*serieOf({{0, 3}, {1, 7}})->normalizedSerie(5, 2)), (Pairs{{0, -1}, {1, 1}}));
}

// Python's statistics module computes exactly in fractions; a plain two-pass
// loop is the textbook check. Both against ordinary data and against data
// with a large common part.
TEST(MQStatsDataSerieStatistics, MeanAndStandardDeviationMatchPythonAndATwoPassLoop)
{
    struct Case {
        const char* name;
        std::function<double(int, std::mt19937_64&)> value;
    };
    // On the last two sets the one-pass sqrt((n·Σy² − (Σy)²) / ((n − 1)·n))
    // answers nothing useful: for 1e9 + noise it gives 34.8 where the truth
    // is 0.289, for time stamps within a minute 41.0 where it is 17.3.
    const Case cases[] = {
        {"ordinary", [](int, std::mt19937_64& g) { return 50 + 10 * unit(g); }},
        {"1e9 plus noise", [](int, std::mt19937_64& g) { return 1e9 + unit(g); }},
        {"time stamps within a minute", [](int, std::mt19937_64& g) { return 7e8 + 60 * unit(g); }},
    };
    for (const Case& c : cases) {
        std::mt19937_64 generator(2026);
        auto serie = std::make_shared<MQStatsDataSerie>();
        QStringList lines;
        for (int i = 0; i < 1000; ++i) {
            const double y = c.value(i, generator);
            serie->addDataPointWithX(i, y);
            lines.append(exact(y));
        }
        const QList<double> python = pythonAnswer(
            u"import statistics, sys\n"
            "d = [float(l) for l in open(sys.argv[1])]\n"
            "print(repr(statistics.mean(d)), repr(statistics.stdev(d)))\n"_s,
            lines);
        ASSERT_EQ(python.size(), 2) << c.name;

        double plainSum = 0;
        for (const auto& point : *serie)
            plainSum += point->y_data();
        const double plainMean = plainSum / 1000;
        double squares = 0;
        for (const auto& point : *serie)
            squares += (point->y_data() - plainMean) * (point->y_data() - plainMean);
        const double plainStd = std::sqrt(squares / 999);

        const auto std = serie->standardDeviation();
        ASSERT_TRUE(std);
        const double mean = std->dataPointAtIndex(0)->y_data();
        const double deviation = std->dataPointAtIndex(1)->y_data();
        EXPECT_NEAR(mean, python[0], 1e-15 * std::fabs(python[0])) << c.name;
        EXPECT_NEAR(deviation, python[1], 1e-10 * python[1]) << c.name;
        EXPECT_NEAR(mean, plainMean, 1e-14 * std::fabs(plainMean)) << c.name;
        EXPECT_NEAR(deviation, plainStd, 1e-8 * plainStd) << c.name;
        EXPECT_NEAR(serie->average()->dataPointAtIndex(0)->y_data(), python[0], 1e-15 * std::fabs(python[0]))
            << c.name;
    }
}

TEST(MQStatsDataSerieStatistics, AreaTotalAndPeak)
{
    struct Case {
        Pairs points;
        double maxDx;
        QList<double> expected;
    };
    const Case cases[] = {
        // The last point's y enters neither the area nor the peak.
        {{{0, 2}, {1, 4}, {3, 1}, {4, 100}}, 0, {2 + 8 + 1, 4, 4}},
        {{{0, 2}, {1, 4}, {3, 1}, {4, 100}}, 1.5, {2 + 6 + 1, 3.5, 4}},
        {{{0, 2}, {1, 4}, {3, 1}, {4, 100}}, -1, {2 + 8 + 1, 4, 4}},
        // The peak starts at 0.
        {{{0, -2}, {1, -4}, {3, -1}}, 0, {-2 - 8, 3, 0}},
        {{{0, kNaN}, {1, 4}, {3, 1}}, 0, {kNaN, 3, 4}},
    };
    for (const Case& c : cases) {
        const auto area = serieOf(c.points)->areaForMaxDx(c.maxDx);
        ASSERT_TRUE(area);
        Pairs expected;
        for (double value : c.expected)
            expected.append({0, value});
        expectSamePairs(pairsOf(*area), expected, "max dx " + std::to_string(c.maxDx));
    }
    EXPECT_FALSE(serieOf({{0, 1}, {1, 2}})->areaForMaxDx(0));
}

TEST(MQStatsDataSerieStatistics, QuantilesPickPointsByRank)
{
    const auto oneToEight = serieOf({{10, 5}, {11, 1}, {12, 8}, {13, 3}, {14, 2}, {15, 7}, {16, 4}, {17, 6}});
    struct Case {
        std::shared_ptr<MQStatsDataSerie> serie;
        uint64_t count;
        QList<double> expected;
    };
    const Case cases[] = {
        {oneToEight, 4, {1, 2, 4, 6, 8}},
        {oneToEight, 10, {1, 2, 3, 4, 5, 6, 7, 8}},
        {oneToEight, 8, {1, 1, 2, 3, 4, 5, 6, 7, 8}},
        {oneToEight, 1, {1, 8}},
        // Asking for no quantile still gives the extremes.
        {oneToEight, 0, {1, 8}},
        {serieOf({{0, 3}}), 1, {3, 3}},
        {serieOf({}), 3, {}},
        // A value that is not a number has no rank.
        {serieOf({{0, 3}, {1, kNaN}, {2, 1}, {3, 2}}), 2, {1, 1, 3}},
        {serieOf({{0, kNaN}, {1, kNaN}}), 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valuesOf(*c.serie->quantiles(c.count)), c.expected) << c.count;
    // The picked points are the series' own.
    EXPECT_EQ(oneToEight->quantiles(4)->dataPointAtIndex(1), oneToEight->dataPointAtIndex(4));
    EXPECT_EQ(oneToEight->dataPointAtIndex(0)->y_data(), 5);
}

TEST(MQStatsDataSerieStatistics, HistogramCountsBinsBelowTheTop)
{
    LogCapture log;
    struct Case {
        QList<double> values;
        uint64_t bins;
        Pairs expected;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, 2, {{0, 2}, {2, 2}}},
        {{4, 3, 2, 1, 0}, 4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        // 0.2 / 0.1 is a hair above 2 and 0.3 the top: rounding moves no point.
        {{0, 0.1, 0.2, 0.3}, 3, {{0, 1}, {0.3 / 3, 1}, {2 * (0.3 / 3), 1}}},
        // No width: every point sits on the top.
        {{5, 5, 5}, 2, {{5, 0}, {5, 0}}},
        {{0, kNaN, 2, 1}, 2, {{0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        auto serie = std::make_shared<MQStatsDataSerie>();
        for (qsizetype i = 0; i < c.values.size(); ++i)
            serie->addDataPointWithX(c.values.size() - i, c.values[i]);
        const auto histogram = serie->histogramWith(c.bins);
        ASSERT_TRUE(histogram);
        expectSamePairs(pairsOf(*histogram), c.expected, std::to_string(c.bins) + " bins");
        // The receiver is left sorted by x.
        EXPECT_EQ(serie->dataPointAtIndex(0)->x_data(), 1);
    }
    EXPECT_FALSE(serieOf({{0, 1}})->histogramWith(3));
    EXPECT_FALSE(serieOf({{0, 1}, {1, 2}})->histogramWith(0));
    EXPECT_TRUE(log.content().isEmpty()) << log.content().toStdString();

    EXPECT_FALSE(serieOf({{0, 1}, {1, 2}})->histogramWith(uint64_t{1} << 40));
    const QStringList refused = log.linesContaining(u"Histogram of 1099511627776 bins refused"_s);
    ASSERT_EQ(refused.size(), 1) << log.content().toStdString();
    EXPECT_TRUE(refused.first().contains(u"ERR "_s));
}

TEST(MQStatsDataSerieStatistics, MovingAverageByPointCount)
{
    const auto serie = serieOf({{5, 5}, {1, 1}, {3, 3}, {2, 2}, {4, 4}});
    EXPECT_EQ(pairsOf(*serie->movingAverage(3)), (Pairs{{4, 3}, {5, 4}}));
    EXPECT_EQ(pairsOf(*serie->movingAverage(4)), (Pairs{{5, 3.5}}));
    for (uint64_t window : {uint64_t{5}, uint64_t{6}, std::numeric_limits<uint64_t>::max()})
        EXPECT_EQ(serie->movingAverage(window)->count(), 0) << window;
    // No window: the points themselves, sorted by x.
    for (uint64_t window : {0, 1}) {
        const auto same = serie->movingAverage(window);
        EXPECT_EQ(pairsOf(*same), (Pairs{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}})) << window;
        EXPECT_EQ(same->dataPointAtIndex(0), serie->dataPointAtIndex(1));
    }
    EXPECT_EQ(MQStatsDataSerie().movingAverage(3)->count(), 0);
    EXPECT_EQ(pairsOf(*serie->movingAverageForUnit(0)), pairsOf(*serie->movingAverage(0)));
}

TEST(MQStatsDataSerieStatistics, MovingAverageAndSumBySpan)
{
    const auto serie = serieOf({{0, 1}, {1, 2}, {2, 3}, {5, 4}});
    EXPECT_EQ(pairsOf(*serie->movingAverageForUnit(2)), (Pairs{{0, 1}, {1, 1.5}, {2, 2}, {5, 4}}));
    EXPECT_EQ(pairsOf(*serie->movingSumForUnit(2)), (Pairs{{0, 1}, {1, 3}, {2, 6}, {5, 4}}));
    EXPECT_EQ(pairsOf(*serie->movingSumForUnit(kInf)), (Pairs{{0, 1}, {1, 3}, {2, 6}, {5, 10}}));
    EXPECT_EQ(pairsOf(*serie->movingSumForUnit(-1)), pairsOf(*serie));
    // A span too small for a window, or one that is not a number, gives the points.
    for (double span : {0.0, 1e-9, kNaN}) {
        const auto same = serie->movingAverageOrSumForUnit(span, false);
        EXPECT_EQ(pairsOf(*same), pairsOf(*serie)) << span;
        EXPECT_EQ(same->dataPointAtIndex(2), serie->dataPointAtIndex(2));
    }
}

TEST(MQStatsDataSerieStatistics, WindowOverAnotherSerie)
{
    const auto serie = serieOf({{10, 0}, {20, 0}, {30, 0}});
    const auto other = serieOf({{5, 1}, {8, 2}, {12, 4}, {19, 8}, {20, 16}, {29, 32}});
    EXPECT_EQ(pairsOf(*serie->movingAverageOrSumOf(*other, 10, 0, false)), (Pairs{{10, 3}, {20, 28}, {30, 48}}));
    EXPECT_EQ(pairsOf(*serie->movingAverageOrSumOf(*other, 10, 0, true)), (Pairs{{10, 1.5}, {20, 28.0 / 3}, {30, 24}}));
    // Offset 9: windows [-9, 1], [1, 11], [11, 21].
    EXPECT_EQ(pairsOf(*serie->movingAverageOrSumOf(*other, 10, 9, true)), (Pairs{{10, 0}, {20, 1.5}, {30, 28.0 / 3}}));
    EXPECT_EQ(pairsOf(*serie->movingAverageOrSumOf(MQStatsDataSerie(), 10, 0, true)),
              (Pairs{{10, 0}, {20, 0}, {30, 0}}));
    EXPECT_EQ(MQStatsDataSerie().movingAverageOrSumOf(*other, 10, 0, true)->count(), 0);
    // A bound that is not a number encloses nothing.
    EXPECT_EQ(pairsOf(*serie->movingAverageOrSumOf(*other, kNaN, 0, false)), (Pairs{{10, 0}, {20, 0}, {30, 0}}));
    const auto holed = serieOf({{kNaN, 0}, {20, 0}});
    const Pairs windows = pairsOf(*holed->movingAverageOrSumOf(*other, 10, 0, false));
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0], (std::pair<double, double>{20, 28}));
    EXPECT_EQ(windows[1].second, 0);
}

// Every moving window against a plain loop that sums each window again, on
// random data with duplicate x values, gaps, infinities and values that are
// not a number, which leave the window again.
TEST(MQStatsDataSerieStatistics, MovingWindowsMatchSummingEachWindowAgain)
{
    const auto serie = randomSerie(7, 3000);
    const auto other = randomSerie(8, 2000);
    const MQStatsDataPoints points = serie->dataPoints();

    for (uint64_t window : {2, 3, 7, 50}) {
        Pairs expected;
        for (qsizetype i = static_cast<qsizetype>(window); i < points.size(); ++i) {
            double sum = 0;
            for (qsizetype j = i - static_cast<qsizetype>(window) + 1; j <= i; ++j)
                sum += points[j]->y_data();
            expected.append({points[i]->x_data(), sum / static_cast<double>(window)});
        }
        expectSamePairs(pairsOf(*serie->movingAverage(window)), expected, "window " + std::to_string(window));
    }

    for (double span : {0.5, 3.0, 40.0}) {
        Pairs sums;
        Pairs averages;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const double x = points[i]->x_data();
            double sum = 0;
            int size = 0;
            // Every point before this one within the span, and this one.
            for (qsizetype j = 0; j <= i; ++j) {
                if (j == i || points[j]->x_data() >= x - span) {
                    sum += points[j]->y_data();
                    ++size;
                }
            }
            sums.append({x, sum});
            averages.append({x, sum / size});
        }
        expectSamePairs(pairsOf(*serie->movingSumForUnit(span)), sums, "sum over " + std::to_string(span));
        expectSamePairs(pairsOf(*serie->movingAverageForUnit(span)), averages, "average over " + std::to_string(span));
    }

    struct Window {
        double span;
        double offset;
    };
    for (const Window w : {Window{5, 0}, Window{5, 2.5}, Window{20, -3}, Window{-1, 0}, Window{0, 4}}) {
        Pairs sums;
        Pairs averages;
        for (const auto& point : points) {
            const double high = point->x_data() - w.offset;
            double sum = 0;
            int size = 0;
            for (const auto& candidate : *other) {
                if (candidate->x_data() >= high - w.span && candidate->x_data() <= high) {
                    sum += candidate->y_data();
                    ++size;
                }
            }
            sums.append({point->x_data(), sum});
            averages.append({point->x_data(), size > 0 ? sum / size : 0});
        }
        const std::string what = "span " + std::to_string(w.span) + " offset " + std::to_string(w.offset);
        expectSamePairs(pairsOf(*serie->movingAverageOrSumOf(*other, w.span, w.offset, false)), sums, what);
        expectSamePairs(pairsOf(*serie->movingAverageOrSumOf(*other, w.span, w.offset, true)), averages, what);
    }
}

// Spikes of 1e12 among values below 1: each spike that leaves a plain running
// total leaves some of its rounding behind, and over 200 spikes the windows
// of values below 1 (sums around 5) end up to 0.01 off. The windows must stay
// as exact as summing each one again.
TEST(MQStatsDataSerieStatistics, MovingWindowsDoNotDriftOverALongSerie)
{
    std::mt19937_64 generator(11);
    auto serie = std::make_shared<MQStatsDataSerie>();
    for (int i = 0; i < 200000; ++i)
        serie->addDataPointWithX(7e8 + i, i % 1000 == 0 ? 1e12 * (1 + unit(generator)) : unit(generator));
    const MQStatsDataPoints points = serie->dataPoints();
    const auto byCount = serie->movingAverage(10);
    const auto bySpan = serie->movingSumForUnit(9);
    ASSERT_EQ(byCount->count(), points.size() - 10);
    ASSERT_EQ(bySpan->count(), points.size());
    for (qsizetype i = 10; i < points.size(); ++i) {
        double sum = 0;
        for (qsizetype j = i - 9; j <= i; ++j)
            sum += points[j]->y_data();
        ASSERT_TRUE(sameValue(byCount->dataPointAtIndex(i - 10)->y_data(), sum / 10)) << i;
        ASSERT_TRUE(sameValue(bySpan->dataPointAtIndex(i)->y_data(), sum)) << i;
    }
}

TEST(MQStatsDataSerieStatistics, CountByXInterval)
{
    LogCapture log;
    struct Case {
        QList<double> xs;
        double interval;
        double xMax;
        Pairs expected;
    };
    const Case cases[] = {
        {{0, 1, 2, 15, 35}, 10, 100, {{0, 3}, {10, 1}, {30, 1}}},
        // A point on a bucket's end is counted in that bucket.
        {{0, 10, 10.5, 20}, 10, 100, {{0, 2}, {10, 2}}},
        // The walk stops at the first bucket ending past the limit.
        {{0, 1, 15, 35, 36}, 10, 30, {{0, 2}, {10, 1}}},
        {{0, 1}, 10, 5, {}},
        {{}, 10, 100, {}},
        // One step over any number of empty buckets.
        {{0, 1e300, 1e300}, 1, kInf, {{0, 1}, {1e300, 2}}},
        {{0, 3e15}, 1e-9, kInf, {{0, 1}, {3e15, 1}}},
    };
    for (const Case& c : cases) {
        auto serie = std::make_shared<MQStatsDataSerie>();
        for (double x : c.xs)
            serie->addDataPointWithX(x, -1);
        const Pairs counted = pairsOf(*serie->countByXInterval(c.interval, c.xMax));
        ASSERT_EQ(counted.size(), c.expected.size()) << c.interval;
        for (qsizetype i = 0; i < counted.size(); ++i) {
            EXPECT_NEAR(counted[i].first, c.expected[i].first, 1e-15 * std::fabs(c.expected[i].first)) << i;
            EXPECT_EQ(counted[i].second, c.expected[i].second) << i;
        }
    }
    EXPECT_TRUE(log.content().isEmpty()) << log.content().toStdString();
}

TEST(MQStatsDataSerieStatistics, CountByXIntervalRefusesBadIntervalsAndLogsNonFiniteX)
{
    LogCapture log;
    const auto serie = serieOf({{0, 1}, {5, 1}});
    for (double interval : {0.0, -10.0, kNaN, kInf})
        EXPECT_EQ(serie->countByXInterval(interval, 100)->count(), 0) << interval;
    EXPECT_EQ(log.linesContaining(u"Count by x interval"_s).size(), 4) << log.content().toStdString();

    // Points whose x is not a finite number count in the open bucket and move no bucket end.
    const auto holed = serieOf({{kNaN, 1}, {0, 1}, {kInf, 1}, {3, 1}, {-kInf, 1}, {15, 1}, {kNaN, 1}});
    EXPECT_EQ(pairsOf(*holed->countByXInterval(10, 100)), (Pairs{{0, 4}, {10, 2}}));
    const QStringList lines = log.linesContaining(u"Inf X data"_s);
    EXPECT_EQ(lines.size(), 4);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(u"ERR "_s)) << line.toStdString();
}

TEST(MQStatsDataSerieStatistics, TimeInBands)
{
    LogCapture log;
    const auto bands = serieOf({{1, 0}, {2, 100}, {3, 150}});
    struct Case {
        Pairs points;
        Pairs expected;
    };
    const Case cases[] = {
        {{{0, 90}, {10, 120}, {30, 160}, {40, 50}}, {{1, 10}, {2, 20}, {3, 10}}},
        // Below the first threshold counts in the first band, on a threshold in its own.
        {{{0, -5}, {1, 100}, {3, 150}, {6, 0}, {10, 0}}, {{1, 5}, {2, 2}, {3, 3}}},
        {{{0, 1}}, {{1, 0}, {2, 0}, {3, 0}}},
        {{}, {{1, 0}, {2, 0}, {3, 0}}},
        // A value that is not a number lies in no band.
        {{{0, kNaN}, {4, 1}, {5, 1}}, {{1, 1}, {2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        const auto spent = serieOf(c.points)->bucketWith(*bands);
        ASSERT_TRUE(spent);
        EXPECT_EQ(pairsOf(*spent), c.expected);
    }
    // Equal neighbours are allowed; no bands give no result points.
    EXPECT_EQ(pairsOf(*serieOf({{0, 5}, {2, 5}})->bucketWith(*serieOf({{1, 0}, {1, 0}}))), (Pairs{{1, 0}, {1, 2}}));
    EXPECT_EQ(serieOf({{0, 5}, {2, 5}})->bucketWith(MQStatsDataSerie())->count(), 0);
    EXPECT_TRUE(log.content().isEmpty()) << log.content().toStdString();

    const auto series = serieOf({{0, 90}, {10, 120}});
    for (const Pairs& refused : {Pairs{{1, 0}, {2, 100}, {3, 90}}, Pairs{{2, 0}, {1, 100}}, Pairs{{1, 0}, {2, kNaN}}})
        EXPECT_FALSE(series->bucketWith(*serieOf(refused)));
    const QStringList lines = log.linesContaining(u"Non increasing bucket serie"_s);
    EXPECT_EQ(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(u"ERR "_s)) << line.toStdString();
}

TEST(MQStatsDataSerieStatistics, CumulativeSeries)
{
    const auto serie = serieOf({{2, 10}, {0, 1}, {1, 5}});
    EXPECT_EQ(pairsOf(*serie->cumulativeValue()), (Pairs{{0, 1}, {1, 6}, {2, 16}}));
    EXPECT_EQ(pairsOf(*serie->xyCumulativeValue()), (Pairs{{2, 10}, {2, 11}, {3, 16}}));
    EXPECT_EQ(pairsOf(*serie), (Pairs{{2, 10}, {0, 1}, {1, 5}}));
    EXPECT_EQ(MQStatsDataSerie().cumulativeValue()->count(), 0);
    EXPECT_EQ(MQStatsDataSerie().xyCumulativeValue()->count(), 0);

    // A million tenths: a plain running total ends 1.3e-6 off.
    auto tenths = std::make_shared<MQStatsDataSerie>();
    for (int i = 0; i < 1000000; ++i)
        tenths->addDataPointWithX(i, 0.1);
    EXPECT_DOUBLE_EQ(tenths->cumulativeValue()->dataPoints().last()->y_data(), 1000000 * 0.1);
    EXPECT_DOUBLE_EQ(tenths->xyCumulativeValue()->dataPoints().last()->y_data(), 1000000 * 0.1);
}

TEST(MQStatsDataSerieStatistics, RegressionFitsTheFinitePoints)
{
    struct Case {
        Pairs points;
        double alpha;
        double beta;
    };
    const Case cases[] = {
        {{{0, 1}, {1, 3}, {2, 5}}, 1, 2},
        {{{3, 7}}, 7, 0},
        {{{0, 1}, {1, 3}, {kNaN, 100}, {2, 5}, {kInf, 0}, {4, -kInf}}, 1, 2},
        // All x equal: the mean, flat.
        {{{7e8 + 0.1, 1}, {7e8 + 0.1, 2}, {7e8 + 0.1, 6}}, 3, 0},
        {{{1, 2}, {kNaN, 5}}, 2, 0},
    };
    for (const Case& c : cases) {
        const auto line = serieOf(c.points)->regression();
        ASSERT_TRUE(line);
        EXPECT_DOUBLE_EQ(line->alpha(), c.alpha) << c.points.size();
        EXPECT_DOUBLE_EQ(line->beta(), c.beta) << c.points.size();
    }
    EXPECT_FALSE(MQStatsDataSerie().regression());
    EXPECT_FALSE(serieOf({{kNaN, 1}, {1, kInf}})->regression());
}

// Expected values from Python in fractions. Squared deviations of such data
// leave the doubles (1e400, 1e-400) although every answer is a plain number.
TEST(MQStatsDataSerieStatistics, MeanAndStandardDeviationHoldUpToTheLargestAndSmallestDoubles)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    struct Case {
        QList<double> values;
        double mean;
        double std;
    };
    const Case cases[] = {
        {{1e200, -1e200, 1e200}, 3.3333333333333334e+199, 1.1547005383792515e+200},
        {{1e308, -1e308}, 0, 1.4142135623730951e+308},
        {{-1e308, 0, 1e308}, 0, 1e308},
        {{kLargest, kLargest / 2}, 1.3482698511467367e+308, 6.355805030768231e+307},
        {{kLargest, kLargest, kLargest}, kLargest, 0},
        {{1e-200, 2e-200, 3e-200}, 2e-200, 1e-200},
    };
    for (const Case& c : cases) {
        auto values = std::make_shared<MQStatsDataSerie>();
        for (double value : c.values)
            values->addDataPointWithX(0, value);
        const auto std = values->standardDeviation();
        ASSERT_TRUE(std);
        EXPECT_DOUBLE_EQ(std->dataPointAtIndex(0)->y_data(), c.mean) << c.values.first();
        EXPECT_DOUBLE_EQ(std->dataPointAtIndex(1)->y_data(), c.std) << c.values.first();
    }
}

TEST(MQStatsDataSerieStatistics, RegressionHoldsUpToTheLargestAndSmallestDoubles)
{
    struct Case {
        Pairs points;
        double alpha;
        double beta;
    };
    const Case cases[] = {
        {{{-1e200, -2e200}, {0, 0}, {1e200, 2e200}}, 0, 2},
        {{{0, -1e308}, {1, 0}, {2, 1e308}}, -1e308, 1e308},
        {{{-1e308, 1}, {1e308, 3}}, 2, 1e-308},
        {{{1e-200, 1}, {2e-200, 2}, {3e-200, 3}}, 0, 1e200},
    };
    for (const Case& c : cases) {
        const auto line = serieOf(c.points)->regression();
        ASSERT_TRUE(line);
        EXPECT_NEAR(line->alpha(), c.alpha, std::fabs(c.alpha) * 1e-15 + 1e-300) << c.points.first().first;
        EXPECT_DOUBLE_EQ(line->beta(), c.beta) << c.points.first().first;
    }
}

// Against the exact least-squares line computed in fractions by Python, with x
// time stamps about 7e8 s spread over ten minutes. The normal equations
// written with raw sums (det = n·Σx² − (Σx)²) lose most digits here: they give
// a slope of 0.002456 instead of 0.0024997, and an intercept 30000 off.
TEST(MQStatsDataSerieStatistics, RegressionMatchesTheExactLineForTimeStamps)
{
    std::mt19937_64 generator(5);
    auto serie = std::make_shared<MQStatsDataSerie>();
    QStringList lines;
    for (int i = 0; i < 500; ++i) {
        const double x = 7e8 + 600 * unit(generator);
        const double y = 20 + 0.0025 * (x - 7e8) + unit(generator);
        serie->addDataPointWithX(x, y);
        lines.append(exact(x) + u' ' + exact(y));
    }
    const QList<double> python = pythonAnswer(
        u"import sys\n"
        "from fractions import Fraction as F\n"
        "p = [tuple(F(v) for v in l.split()) for l in open(sys.argv[1])]\n"
        "n = len(p)\n"
        "mx = sum(x for x, _ in p) / n\n"
        "my = sum(y for _, y in p) / n\n"
        "b = sum((x - mx) * (y - my) for x, y in p) / sum((x - mx) ** 2 for x, _ in p)\n"
        "print(repr(float(my - b * mx)), repr(float(b)), repr(float(mx)), repr(float(my)))\n"_s,
        lines);
    ASSERT_EQ(python.size(), 4);
    const auto line = serie->regression();
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->beta(), python[1], 1e-10 * std::fabs(python[1]));
    // The intercept lies 7e8 s away from the data: its precision is the slope's times 7e8.
    EXPECT_NEAR(line->alpha(), python[0], 1e-10 * std::fabs(python[1]) * 7e8);
    EXPECT_NEAR(line->valueForX(python[2]), python[3], 1e-9);
}
