/*
 * Tests how a data series is resampled into buckets of equal width and how the best mean over
 * windows of each length is found. Points go into a series, which is filled, summed or searched
 * per bucket width; other tests hand plain vectors straight to the window search. Results are
 * compared with values worked out by hand or with a slow reference that sums each window again.
 * The random inputs use fixed seeds, and log output is captured where a refusal or an
 * inconsistency must be reported. The last tests cover widths, x values and point counts for which
 * no resampled series may come back.
 */
#include "LogCapture.h"
#include "MQStatsDataPointMulti.h"
#include "MQStatsDataPointNoValue.h"
#include "MQStatsDataSerie.h"
#include "MQStatsMovingBest.h"
#include "SerieTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

using namespace SerieTestSupport;

namespace {

using Selection = MQStatsMovingBest::Selection;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One point per bucket of width 1: the buckets hold exactly the values.
std::shared_ptr<MQStatsDataSerie> serieOfBuckets(const std::vector<double>& values)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    // The last point fills its whole bucket, so n values at x = 0 to n - 1 give n buckets at width
    // 1. A single value is the exception for the series methods, which return null for one point.
    for (std::size_t k = 0; k < values.size(); ++k)
        serie->addDataPointWithX(static_cast<double>(k), values[k]);
    return serie;
}

// Best window of one length. The length itself is not stored: it is the index in the result of
// bruteForce plus one.
struct Window {
    long double mean;
    std::size_t start;
};

// Every window summed from scratch in long double, the first best one kept.
std::vector<Window> bruteForce(const std::vector<double>& values, Selection selection)
{
    const std::size_t n = values.size();
    // Entry length - 1 belongs to windows of that length. The work grows with the square of n:
    // 4000 values take about 8 million additions, which bounds how long the rows in these tests
    // can sensibly be.
    std::vector<Window> best(n);
    for (std::size_t start = 0; start < n; ++start) {
        long double sum = 0;
        for (std::size_t length = 1; start + length <= n; ++length) {
            sum += values[start + length - 1];
            const long double mean = sum / static_cast<long double>(length);
            Window& kept = best[length - 1];
            const bool better = (selection == Selection::Largest && mean > kept.mean)
                || (selection == Selection::Smallest && mean < kept.mean);
            // Start 0 runs through all lengths from 1 to n, so each entry is set before a later
            // start compares with it. Strict comparisons leave out a later window that is only
            // equal. For Selection::First neither comparison applies, so start 0 stays for each
            // length.
            if (start == 0 || better)
                kept = {mean, start};
        }
    }
    return best;
}

// Recomputes the mean of one given window, so that a start differing from the reference can be
// judged by its value. A length of zero would divide by zero; callers pass at least 1.
long double bruteMean(const std::vector<double>& values, std::size_t start, std::size_t length)
{
    long double sum = 0;
    for (std::size_t k = start; k < start + length; ++k)
        sum += values[k];
    return sum / static_cast<long double>(length);
}

// Values lie around offset, at most spread away from it. The generator is taken by reference, so
// successive calls go on in its sequence and give different rows. The standard leaves the
// distribution's algorithm open, so tests must compare with a reference and not with fixed
// numbers.
std::vector<double> randomValues(std::size_t n, std::mt19937_64& random, double offset, double spread)
{
    std::uniform_real_distribution<double> distribution(-spread, spread);
    std::vector<double> values(n);
    for (double& value : values)
        value = offset + distribution(random);
    return values;
}

// Starts are compared exactly, so this suits only values whose sums carry no rounding, where the
// earliest of equal windows is well defined. A failed ASSERT leaves just this helper, not the
// calling test.
void expectSameWindows(const std::vector<double>& values, Selection selection, unsigned threads)
{
    const MQStatsMovingBest::Windows found = MQStatsMovingBest::bestWindows(values, selection, threads);
    const std::vector<Window> expected = bruteForce(values, selection);
    ASSERT_EQ(found.means.size(), values.size());
    for (std::size_t length = 1; length <= values.size(); ++length) {
        const Window& want = expected[length - 1];
        // Relative for means above 1 in size, absolute below, so a mean of 0 still has some room.
        // The L suffix is needed because std::max wants both arguments of one type.
        const double tolerance = 1e-13 * std::max(1.0L, std::fabs(want.mean));
        EXPECT_EQ(found.starts[length - 1], static_cast<int64_t>(want.start)) << "length " << length;
        EXPECT_NEAR(found.means[length - 1], static_cast<double>(want.mean), tolerance) << "length " << length;
    }
}

}

TEST(MQStatsDataSerieResampling, FillsTheStepsOfTheExample)
{
    // Given out of x order on purpose. A point's value holds until the next x, so the bucket from
    // 20 to 30 is half 5 and half 7, which gives 6. The bucket at 10 lies wholly inside the step:
    // method 0 leaves it at 0, method 1 writes 5.
    auto serie = serieOf({{25, 7}, {0, 5}});
    const auto empty = serie->filledSerieForUnit(10, 0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(pairsOf(*empty), (Pairs{{0, 5}, {10, 0}, {20, 6}}));
    // The receiver itself is now in x order.
    EXPECT_EQ(pairsOf(*serie), (Pairs{{0, 5}, {25, 7}}));
    EXPECT_EQ(pairsOf(*serie->filledSerieForUnit(10, 1)), (Pairs{{0, 5}, {10, 5}, {20, 6}}));
}

TEST(MQStatsDataSerieResampling, FillCases)
{
    // The field buckets is the size of the buffer handed to fill, which may be too small for the
    // points. Then inconsistent is true, and exactly one error line is expected while the buckets
    // that do exist keep their values.
    struct Case {
        const char* name;
        Pairs points;
        double unit;
        int32_t fillMethod;
        std::size_t buckets;
        std::vector<double> expected;
        bool inconsistent;
    };
    // Each part of a bucket counts by its share of the width. With points at 0, 2 and 5 the values
    // 1, 3 and 5 hold for 2, 3 and 5 of 10 units: 0.2 + 0.9 + 2.5. Buckets start at the first x,
    // not at a multiple of the width, so the single point at 7 covers its bucket fully and gives
    // 3.
    const Case cases[] = {
        {"points on bucket boundaries", {{0, 2}, {10, 4}, {20, 6}}, 10, 0, 3, {2, 4, 6}, false},
        {"several points in one bucket", {{0, 1}, {2, 3}, {5, 5}}, 10, 0, 1, {0.2 + 0.9 + 2.5}, false},
        {"a long interval left empty", {{0, 2}, {35, 4}}, 10, 0, 4, {2, 0, 0, 1 + 2}, false},
        {"a long interval filled", {{0, 2}, {35, 4}}, 10, 1, 4, {2, 2, 2, 1 + 2}, false},
        {"any other method fills", {{0, 2}, {35, 4}}, 10, -3, 4, {2, 2, 2, 1 + 2}, false},
        {"one point fills its bucket", {{7, 3}}, 10, 0, 1, {3}, false},
        {"an interval past the buffer", {{0, 2}, {35, 4}, {40, 1}}, 10, 1, 2, {2, 2}, true},
        {"the last point past the buffer", {{0, 2}, {35, 4}}, 10, 0, 3, {2, 0, 0}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh capture per case, set up before the call, keeps the count of lines from
        // including those of earlier cases.
        LogCapture log;
        std::vector<double> buckets(test.buckets, 0.0);
        serieOf(test.points)->fill(buckets, test.unit, test.fillMethod);
        ASSERT_EQ(buckets.size(), test.expected.size());
        for (std::size_t k = 0; k < buckets.size(); ++k)
            EXPECT_DOUBLE_EQ(buckets[k], test.expected[k]) << "bucket " << k;
        const QStringList lines = log.linesContaining(u"Inconsistent x"_s);
        EXPECT_EQ(lines.size(), test.inconsistent ? 1 : 0);
        if (test.inconsistent) {
            EXPECT_TRUE(lines.first().contains(u"ERR "_s));
        }
    }
}

TEST(MQStatsDataSerieResampling, BucketsStopAtTheCap)
{
    // A span of 1e6 at width 1 would need about a million buckets; the result is held to 28800,
    // the last one at x = 28799.
    auto serie = serieOf({{0, 1}, {1e6, 2}});
    const auto filled = serie->filledSerieForUnit(1, 1);
    ASSERT_TRUE(filled);
    ASSERT_EQ(filled->count(), 28800);
    EXPECT_EQ(filled->dataPointAtIndex(28798)->y_data(), 1);
    EXPECT_EQ(filled->dataPointAtIndex(28799)->x_data(), 28799);
    // Steps reaching past the last bucket cover it fully and no more.
    EXPECT_EQ(filled->dataPointAtIndex(28799)->y_data(), 1);
    // The change at 28799.5 falls in the middle of the last bucket, giving 0.5 * 1 + 0.5 * 3 = 2.
    // The points at 1e6 and 2e6 lie beyond the cap and must add nothing to it.
    const auto inside = serieOf({{0, 1}, {28799.5, 3}, {1e6, 5}, {2e6, 7}})->filledSerieForUnit(1, 0);
    EXPECT_EQ(inside->dataPointAtIndex(28799)->y_data(), 0.5 * 1 + 0.5 * 3);
    EXPECT_EQ(serie->filledSerieForUnit(1, 0)->dataPointAtIndex(28798)->y_data(), 0);
    EXPECT_EQ(serie->summedSerieByUnit(1, 0)->count(), 28800);

    const auto best = serie->movingBestByUnitOf(1, 1, MQStatsDataSerie::kSelectMin);
    ASSERT_TRUE(best);
    ASSERT_EQ(best->count(), 28800);
    EXPECT_EQ(best->dataPointAtIndex(0)->y_data(), 1);
    EXPECT_EQ(best->dataPointAtIndex(28799)->x_data(), 28799);
}

TEST(MQStatsDataSerieResampling, SumsPointsIntoBucketsAndMarksEmptyOnes)
{
    // The points at 12 and 14 cancel out. Their bucket is expected as a no-value point with y 0
    // although two points fell into it, so the mark follows the sum and not the number of points.
    auto serie = serieOf({{25, 4}, {3, 2}, {0, 1}, {12, 5}, {14, -5}});
    const auto summed = serie->summedSerieByUnit(10, 0);
    ASSERT_TRUE(summed);
    EXPECT_EQ(pairsOf(*summed), (Pairs{{0, 3}, {10, 0}, {20, 4}}));
    EXPECT_FALSE(std::dynamic_pointer_cast<MQStatsDataPointNoValue>(summed->dataPointAtIndex(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<MQStatsDataPointNoValue>(summed->dataPointAtIndex(1)));
    // Summing also leaves the receiver sorted by x: the point at 0 was added third.
    EXPECT_EQ(serie->dataPointAtIndex(0)->x_data(), 0);
}

TEST(MQStatsDataSerieResampling, MovingBestGivesLengthMeanAndStartAsMultiPoints)
{
    // Buckets of width 10 from x0 = 25: 1, 3, 2.
    struct Case {
        // Any select other than the two constants, here 7, takes the first window of each length.
        // With these buckets that gives the same result as the minimum.
        int32_t select;
        Pairs lengthAndMean;
        QList<double> starts;
    };
    // For the maximum, length 1 picks 3 at x 35, length 2 picks (3 + 2) / 2 = 2.5 from 35, and
    // length 3 has only the whole row, mean 2 from 25. The x of the results rises by one width per
    // length and begins at 20 for a series that begins at 25; z holds the x where the window
    // starts.
    const Case cases[] = {
        {MQStatsDataSerie::kSelectMax, {{20, 3}, {30, 2.5}, {40, 2}}, {35, 35, 25}},
        {MQStatsDataSerie::kSelectMin, {{20, 1}, {30, 2}, {40, 2}}, {25, 25, 25}},
        {7, {{20, 1}, {30, 2}, {40, 2}}, {25, 25, 25}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.select);
        const auto best = serieOf({{45, 2}, {25, 1}, {35, 3}})->movingBestByUnitOf(10, 0, test.select);
        ASSERT_TRUE(best);
        EXPECT_EQ(pairsOf(*best), test.lengthAndMean);
        QList<double> starts;
        for (const auto& point : *best) {
            const auto multi = std::dynamic_pointer_cast<MQStatsDataPointMulti>(point);
            ASSERT_TRUE(multi);
            starts.append(multi->z_data());
        }
        EXPECT_EQ(starts, test.starts);
    }
}

TEST(MQStatsDataSerieResampling, MovingBestMatchesEveryWindowSummedAgain)
{
    std::mt19937_64 random(2001);
    for (std::size_t n = 1; n <= 50; ++n) {
        SCOPED_TRACE(n);
        const std::vector<double> values = randomValues(n, random, 0, 100);
        for (int32_t select : {MQStatsDataSerie::kSelectMax, MQStatsDataSerie::kSelectMin, 3}) {
            const auto best = serieOfBuckets(values)->movingBestByUnitOf(1, 0, select);
            // A single bucket comes from a single point, for which null is allowed; from two
            // points on a result is required.
            ASSERT_TRUE(n < 2 || best);
            if (!best)
                continue;
            const Selection selection = select == MQStatsDataSerie::kSelectMax ? Selection::Largest
                : select == MQStatsDataSerie::kSelectMin                       ? Selection::Smallest
                                                                               : Selection::First;
            const std::vector<Window> expected = bruteForce(values, selection);
            ASSERT_EQ(best->count(), static_cast<qsizetype>(n));
            for (std::size_t length = 1; length <= n; ++length) {
                // The static cast relies on the results being multi points, which the test before
                // this one checks with a dynamic cast.
                const auto point = std::static_pointer_cast<MQStatsDataPointMulti>(best->dataPointAtIndex(length - 1));
                const Window& want = expected[length - 1];
                // With the first x at 0 and width 1, the x of a result equals its length minus
                // one, and z equals the index of the first bucket in the window.
                EXPECT_EQ(point->x_data(), static_cast<double>(length - 1));
                EXPECT_NEAR(point->y_data(), static_cast<double>(want.mean), 1e-11);
                EXPECT_EQ(point->z_data(), static_cast<double>(want.start)) << "length " << length;
            }
        }
    }
}

TEST(MQStatsDataSerieResampling, EqualWindowsKeepTheEarliest)
{
    // Small integers: every sum is exact, so many windows tie.
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> digits(0, 2);
    std::vector<double> values(300);
    for (double& value : values)
        value = digits(random);
    // Run with one thread and with four, since dividing the work must not change which of several
    // equal windows is kept.
    for (Selection selection : {Selection::Largest, Selection::Smallest, Selection::First}) {
        expectSameWindows(values, selection, 1);
        expectSameWindows(values, selection, 4);
    }
}

TEST(MQStatsDataSerieResampling, RowsOfEveryShapeGiveTheWindowsOfEverySum)
{
    // Long enough for the search to run on most windows by the high parts alone,
    // and to change to exact sums on rows where the best keeps growing. Every
    // sum is an exact small integer, so the earliest of equal windows is known.
    constexpr std::size_t kLength = 2500;
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> digits(0, 9);
    struct Row {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture. They may still use
        // kLength because it is a compile-time constant.
        double (*value)(std::size_t index, int digit);
    };
    // In "large and small" 834 of the 2500 values are 2^40, so the largest sum stays below 2^50
    // and is exact in a double. "noise on a wave" alternates blocks of 300 values between 0 to 9
    // and 20 to 29.
    const Row rows[] = {
        {"rising", [](std::size_t k, int) { return static_cast<double>(k); }},
        {"falling", [](std::size_t k, int) { return static_cast<double>(kLength - k); }},
        {"constant", [](std::size_t, int) { return 7.0; }},
        {"large and small", [](std::size_t k, int) { return k % 3 == 0 ? 0x1p40 : 1.0; }},
        {"noise on a wave", [](std::size_t k, int digit) { return static_cast<double>(digit + (k / 300 % 2) * 20); }},
        {"signs mixed", [](std::size_t, int digit) { return static_cast<double>(digit - 5); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<double> values(kLength);
        for (std::size_t k = 0; k < kLength; ++k)
            values[k] = row.value(k, digits(random));
        for (Selection selection : {Selection::Largest, Selection::Smallest}) {
            const MQStatsMovingBest::Windows found = MQStatsMovingBest::bestWindows(values, selection, 3);
            const std::vector<Window> expected = bruteForce(values, selection);
            for (std::size_t length = 1; length <= kLength; ++length) {
                // ASSERT stops at the first wrong length instead of reporting up to 2500 of them.
                ASSERT_EQ(found.starts[length - 1], static_cast<int64_t>(expected[length - 1].start))
                    << "length " << length;
                const double mean = static_cast<double>(expected[length - 1].mean);
                // The tolerance is purely relative, only a few units in the last place. A mean of
                // exactly 0, possible with mixed signs, must therefore be met exactly.
                ASSERT_NEAR(found.means[length - 1], mean, 1e-15 * std::fabs(mean)) << "length " << length;
            }
        }
    }
}

TEST(MQStatsDataSerieResampling, LongRowsStayAccurateAndAgreeOverThreads)
{
    // Large values with small differences: a running mean would drift, the
    // window sums must not.
    std::mt19937_64 random(42);
    const std::vector<double> values = randomValues(4000, random, 1e6, 1);
    const std::vector<Window> expected = bruteForce(values, Selection::Largest);
    const MQStatsMovingBest::Windows single = MQStatsMovingBest::bestWindows(values, Selection::Largest, 1);
    const MQStatsMovingBest::Windows shared = MQStatsMovingBest::bestWindows(values, Selection::Largest, 8);
    // Compared bit for bit: the number of threads may not alter even the rounding of a mean.
    EXPECT_EQ(single.means, shared.means);
    EXPECT_EQ(single.starts, shared.starts);
    for (std::size_t length = 1; length <= values.size(); ++length) {
        const Window& want = expected[length - 1];
        const auto start = static_cast<std::size_t>(single.starts[length - 1]);
        // Doubles near 1e6 are about 1.2e-10 apart, so 1e-9 allows only a handful of rounding
        // steps. At this closeness two windows can be nearly equal, which is why the starts are
        // not compared directly.
        EXPECT_NEAR(single.means[length - 1], static_cast<double>(want.mean), 1e-9) << "length " << length;
        // Another start only where its window is as good to the last digits.
        if (start != want.start) {
            EXPECT_NEAR(static_cast<double>(bruteMean(values, start, length)), static_cast<double>(want.mean), 1e-9);
        }
    }
}

TEST(MQStatsDataSerieResampling, WindowsWithoutANumberNeverWin)
{
    // Of the windows of length 2 only {3, 2} is free of the NaN, so it wins for largest and
    // smallest alike. Both windows of length 3 contain it, and the result falls back to NaN with
    // start 0.
    const std::vector<double> values = {1, kNaN, 3, 2};
    const MQStatsMovingBest::Windows largest = MQStatsMovingBest::bestWindows(values, Selection::Largest);
    EXPECT_EQ(largest.means[0], 3);
    EXPECT_EQ(largest.starts[0], 2);
    EXPECT_EQ(largest.means[1], 2.5);
    EXPECT_EQ(largest.starts[1], 2);
    EXPECT_TRUE(std::isnan(largest.means[2]));
    EXPECT_EQ(largest.starts[2], 0);
    EXPECT_EQ(MQStatsMovingBest::bestWindows(values, Selection::Smallest).means[1], 2.5);

    // Infinities do take part. At length 2 the windows from 0 and from 1 both have an infinite
    // mean, and the earlier is kept. The full row adds inf and -inf, which is NaN.
    const MQStatsMovingBest::Windows infinite = MQStatsMovingBest::bestWindows({{1, kInf, 2, -kInf}},
                                                                                Selection::Largest);
    EXPECT_EQ(infinite.means[0], kInf);
    EXPECT_EQ(infinite.starts[0], 1);
    EXPECT_EQ(infinite.means[1], kInf);
    EXPECT_EQ(infinite.starts[1], 0);
    EXPECT_TRUE(std::isnan(infinite.means[3]));
    EXPECT_EQ(MQStatsMovingBest::bestWindows({{1, kInf, 2, -kInf}}, Selection::Smallest).means[0], -kInf);

    // The sum of two maximal doubles overflows, yet their mean is representable and must come out
    // as huge. The third value brings the total back to huge, hence huge / 3, which a sum already
    // stuck at infinity could not give.
    const double huge = std::numeric_limits<double>::max();
    const MQStatsMovingBest::Windows large = MQStatsMovingBest::bestWindows({{huge, huge, -huge}}, Selection::Largest);
    EXPECT_EQ(large.means[1], huge);
    EXPECT_DOUBLE_EQ(large.means[2], huge / 3);
}

TEST(MQStatsDataSerieResampling, HostileWidthsGiveNothing)
{
    for (double unit : {0.0, -10.0, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(unit);
        LogCapture log;
        auto serie = serieOf({{0, 1}, {25, 2}});
        EXPECT_FALSE(serie->filledSerieForUnit(unit, 1));
        EXPECT_FALSE(serie->summedSerieByUnit(unit, 1));
        EXPECT_FALSE(serie->movingBestByUnitOf(unit, 1, MQStatsDataSerie::kSelectMax));
        std::vector<double> buckets(4, 0.0);
        serie->fill(buckets, unit, 1);
        EXPECT_EQ(buckets, std::vector<double>(4, 0.0));
        // One line from each of the three series methods and one from fill, which also has to
        // leave the buffer as it was.
        EXPECT_EQ(log.linesContaining(u"Bucket width"_s).size(), 4);
    }
}

TEST(MQStatsDataSerieResampling, HostileSeriesStayBounded)
{
    // Finite, however far apart (the span of the last one is not even a finite number).
    const Pairs cases[] = {{{0, 1}, {1e300, 2}}, {{-1e308, 1}, {1e308, 2}}};
    for (const Pairs& points : cases) {
        SCOPED_TRACE(points.last().first);
        auto serie = serieOf(points);
        for (double unit : {1e-300, 1.0}) {
            const auto filled = serie->filledSerieForUnit(unit, 1);
            ASSERT_TRUE(filled);
            EXPECT_EQ(filled->count(), 28800);
            EXPECT_EQ(serie->summedSerieByUnit(unit, 1)->count(), 28800);
            EXPECT_EQ(serie->movingBestByUnitOf(unit, 0, MQStatsDataSerie::kSelectMax)->count(), 28800);
        }
    }
}

// An x that is no finite number has no bucket; taken in, it made up every
// bucket up to the cap, and windows over them.
TEST(MQStatsDataSerieResampling, AnXThatIsNotFiniteIsRefused)
{
    struct Case {
        Pairs points;
        const char* line;
    };
    // The number in the message is the zero-based index of the refused point; with two NaN values
    // the first is named.
    const Case cases[] = {
        {{{0, 1}, {kNaN, 2}, {5, 3}}, "x nan of point 1"},
        {{{0, 1}, {kInf, 2}}, "x inf of point 1"},
        {{{-kInf, 1}, {0, 2}}, "x -inf of point 0"},
        {{{kNaN, 1}, {kNaN, 2}}, "x nan of point 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Both widths are finite and positive, so the refusal can only come from the x values.
        for (double unit : {1e-300, 1.0}) {
            LogCapture log;
            auto serie = serieOf(c.points);
            EXPECT_FALSE(serie->filledSerieForUnit(unit, 1));
            EXPECT_FALSE(serie->summedSerieByUnit(unit, 1));
            EXPECT_FALSE(serie->movingBestByUnitOf(unit, 0, MQStatsDataSerie::kSelectMax));
            std::vector<double> buckets(4, 0.0);
            serie->fill(buckets, unit, 1);
            EXPECT_EQ(buckets, std::vector<double>(4, 0.0));
            const QStringList refusals = log.linesContaining(u"Resampling refused: "_s + QLatin1StringView(c.line));
            EXPECT_EQ(refusals.size(), 4);
            for (const QString& line : refusals)
                EXPECT_TRUE(line.contains(u"ERR"_s)) << line.toStdString();
        }
    }
}

TEST(MQStatsDataSerieResampling, EqualXGivesOneBucketAndOnePointGivesNothing)
{
    // The step between equal x has no length, so the first value adds nothing to the filled bucket
    // and the last fills it with 2. Summing still counts both points: 1 + 2 = 3.
    auto equal = serieOf({{5, 1}, {5, 2}});
    EXPECT_EQ(pairsOf(*equal->filledSerieForUnit(10, 0)), (Pairs{{5, 2}}));
    EXPECT_EQ(pairsOf(*equal->summedSerieByUnit(10, 0)), (Pairs{{5, 3}}));
    const auto best = equal->movingBestByUnitOf(10, 0, MQStatsDataSerie::kSelectMax);
    ASSERT_EQ(best->count(), 1);
    EXPECT_EQ(pairsOf(*best), (Pairs{{0, 2}}));
    EXPECT_EQ(std::static_pointer_cast<MQStatsDataPointMulti>(best->dataPointAtIndex(0))->z_data(), 5);

    // With no point or just one, the three series methods return null, unlike fill, which accepts
    // a single point.
    for (const Pairs& points : {Pairs{}, Pairs{{3, 4}}}) {
        auto serie = serieOf(points);
        EXPECT_FALSE(serie->filledSerieForUnit(10, 0));
        EXPECT_FALSE(serie->summedSerieByUnit(10, 0));
        EXPECT_FALSE(serie->movingBestByUnitOf(10, 0, MQStatsDataSerie::kSelectMin));
    }
    std::vector<double> none;
    // Nothing to read and nowhere to write: the call only has to return.
    serieOf({})->fill(none, 10, 0);
}
