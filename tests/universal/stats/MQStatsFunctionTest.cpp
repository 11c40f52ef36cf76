/*
 * Checks numeric functions built over series of (x, y) points: a straight line, an interpolation,
 * a value scaled to a range and a quantile rank. The tests build input with serieOf, create a
 * function through a static factory and read it with valueForX; pairsOf turns whole series back
 * into plain pairs for comparison. The interpolation carries a cursor that moves with its lookups,
 * so its tests mix rising, falling and out-of-range x values. Empty series, single points and
 * zero-width ranges have pinned results too.
 */
#include "MQStatsDataSerie.h"
#include "MQStatsDataSerieWithUnit.h"
#include "MQStatsInterpFunction.h"
#include "MQStatsLinearFunction.h"
#include "MQStatsQuantileFunction.h"
#include "MQStatsScaledFunction.h"
#include "MQUnit.h"
#include "SerieTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace SerieTestSupport;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Spells a point list for failure messages, so a failing table row can be told from its
// neighbours; an empty list gives empty text.
QString text(const Pairs& pairs)
{
    QString written;
    for (const auto& [x, y] : pairs)
        written += u"(%1, %2) "_s.arg(x).arg(y);
    return written;
}

}

// With intercept 1 and slope 2, x = 3 gives 1 + 2 * 3 = 7. The setters must act on the next
// evaluation: -4 + 0.5 * 10 = 1.
TEST(MQStatsLinearFunction, EvaluatesInterceptPlusSlopeTimesX)
{
    const auto line = MQStatsLinearFunction::linearFunctionWithAlpha(1, 2);
    EXPECT_EQ(line->alpha(), 1);
    EXPECT_EQ(line->beta(), 2);
    EXPECT_EQ(line->valueForX(3), 7);
    EXPECT_EQ(line->valueForX(-0.5), 0);
    line->setAlpha(-4);
    line->setBeta(0.5);
    EXPECT_EQ(line->valueForX(10), 1);
}

// Just the x of each argument point counts; its y is replaced by the function's value, so (3, 100)
// becomes (3, 7). The result holds new points, which leaves the source as it was.
TEST(MQStatsFunction, ValueForXInKeepsTheArgumentsOrderAndX)
{
    const auto line = MQStatsLinearFunction::linearFunctionWithAlpha(1, 2);
    const auto source = serieOf({{3, 100}, {-1, 200}, {0, 300}});
    const auto values = line->valueForXIn(*source);
    EXPECT_EQ(pairsOf(*values), (Pairs{{3, 7}, {-1, -1}, {0, 1}}));
    EXPECT_NE(values->dataPointAtIndex(0), source->dataPointAtIndex(0));
    EXPECT_EQ(pairsOf(*source), (Pairs{{3, 100}, {-1, 200}, {0, 300}}));
    EXPECT_EQ(line->valueForXIn(MQStatsDataSerie())->count(), 0);

    // The x values jump forward and back, so a result must not depend on where the previous lookup
    // left the cursor. At 20 the line through the two points runs on to 200.
    const auto interp = MQStatsInterpFunction::interpFunctionWithSerie(*serieOf({{0, 0}, {10, 100}}));
    EXPECT_EQ(pairsOf(*interp->valueForXIn(*serieOf({{5, -1}, {20, -1}, {1, -1}}))),
              (Pairs{{5, 50}, {20, 200}, {1, 10}}));
}

TEST(MQStatsInterpFunction, InterpolatesAndExtendsTheOuterLines)
{
    struct Case {
        Pairs points;
        double x;
        double expected;
    };
    // Inside the series the value lies on the line between the two neighbours; outside it, the
    // line through the two outermost points is extended, so x = -10 on a slope of 10 gives -100.
    const Case cases[] = {
        {{{0, 0}, {10, 100}}, 2.5, 25},
        {{{0, 0}, {10, 100}}, 10, 100},
        {{{0, 0}, {10, 100}}, 0, 0},
        {{{0, 0}, {10, 100}}, 20, 200},
        {{{0, 0}, {10, 100}}, -10, -100},
        // Sorted on creation.
        {{{10, 100}, {0, 0}, {5, 0}}, 7.5, 50},
        {{{10, 100}, {0, 0}, {5, 0}}, 2, 0},
        // An empty series is 0 everywhere, one point its y everywhere.
        {{}, 3, 0},
        {{{4, 9}}, -1, 9},
        {{{4, 9}}, 4, 9},
        {{{4, 9}}, 100, 9},
        // Two points at one x at an end give no line: the nearer point's y.
        {{{0, 0}, {5, 1}, {5, 2}}, 10, 2},
        {{{0, 0}, {0, 1}, {5, 1}}, -3, 0},
    };
    for (const Case& c : cases) {
        const auto function = MQStatsInterpFunction::interpFunctionWithSerie(*serieOf(c.points));
        EXPECT_EQ(function->valueForX(c.x), c.expected) << text(c.points).toStdString() << " at " << c.x;
    }
}

// The function sorts a list of its own, while the points in it are the source's objects: index 0
// here is the source's index 1. Sorting must therefore leave the order of the caller's series
// alone.
TEST(MQStatsInterpFunction, KeepsItsOwnSortedListOfTheSharedPoints)
{
    const auto source = serieOf({{10, 100}, {0, 0}});
    const auto function = MQStatsInterpFunction::interpFunctionWithSerie(*source);
    EXPECT_EQ(pairsOf(*source), (Pairs{{10, 100}, {0, 0}}));
    EXPECT_EQ(pairsOf(function->serie()), (Pairs{{0, 0}, {10, 100}}));
    EXPECT_EQ(function->serie().dataPointAtIndex(0), source->dataPointAtIndex(1));
    EXPECT_EQ(function->currentIndex(), 0u);

    // The added point must not reach the function's list. If it did, x = 20 would give the new y
    // of 0 instead of 200 from the extended line.
    source->addDataPointWithX(20, 0);
    EXPECT_EQ(function->valueForX(20), 200);
}

// Guards the cost of lookups by counting steps rather than time, so the result does not depend on
// the machine's speed.
TEST(MQStatsInterpFunction, TheCursorKeepsAnIncreasingRunCheap)
{
    MQStatsDataSerie line;
    const int points = 5000;
    for (int i = 0; i < points; ++i)
        line.addDataPointWithX(i, 3.0 * i);
    const auto function = MQStatsInterpFunction::interpFunctionWithSerie(line);

    int64_t stepsFromCursor = 0;
    int64_t stepsFromStart = 0;
    // Starting at 0.25 and moving by 0.5 puts two lookups between neighbouring points and none on
    // a point, so floor(x) is the index of the left neighbour.
    for (double x = 0.25; x < points - 1; x += 0.5) {
        // The steps are counted before valueForX runs, because that call moves the cursor to the
        // bracket of the current x.
        stepsFromCursor += function->serie().indexForXVal(x, static_cast<int64_t>(function->currentIndex())).steps;
        stepsFromStart += function->serie().indexForXVal(x, 0).steps;
        ASSERT_DOUBLE_EQ(function->valueForX(x), 3 * x);
        ASSERT_EQ(function->currentIndex(), static_cast<uint64_t>(std::floor(x)));
    }
    // Each lookup walks on from the last bracket: a step or two, not the way from the first point.
    EXPECT_LE(stepsFromCursor, 3 * points);
    // The same lookups started at index 0 must cost over a hundred times more, which shows that
    // the cursor, and not a short series, keeps the count low.
    EXPECT_GT(stepsFromStart, 100 * stepsFromCursor);

    // Going back walks back from the cursor, and any cursor is a valid start.
    EXPECT_DOUBLE_EQ(function->valueForX(10.5), 31.5);
    EXPECT_EQ(function->currentIndex(), 10u);
    // A cursor far past the 5000 points must still lead to the right bracket. The largest
    // uint64_t, set below, becomes -1 when cast to int64_t as in the loop above, so it covers a
    // negative start.
    function->setCurrentIndex(1'000'000);
    EXPECT_DOUBLE_EQ(function->valueForX(4998.5), 3 * 4998.5);
    function->setCurrentIndex(std::numeric_limits<uint64_t>::max());
    EXPECT_DOUBLE_EQ(function->valueForX(1.5), 4.5);
}

// Replaces the x of each argument point with the function's value there and keeps its y: (5, 7)
// becomes (50, 7), because the speed at 5 is 50.
TEST(MQStatsInterpFunction, PairsTwoSeriesOverACommonX)
{
    const auto speed = serieOf({{0, 0}, {10, 100}});
    const auto function = MQStatsInterpFunction::interpFunctionWithSerie(*speed);
    EXPECT_EQ(pairsOf(*function->xySerieWith(*serieOf({{5, 7}, {2.5, 8}, {20, 9}}))),
              (Pairs{{50, 7}, {25, 8}, {200, 9}}));
    EXPECT_EQ(function->xySerieWith(MQStatsDataSerie())->count(), 0);

    const auto a = MQStatsDataSerieWithUnit::dataSerieWithUnit(MQUnit::unitForKey(u"kph"_s),
                                                               serieOf({{10, 100}, {0, 0}}));
    const auto b = MQStatsDataSerieWithUnit::dataSerieWithUnit(MQUnit::unitForKey(u"meter"_s),
                                                               serieOf({{2.5, 7}, {10, 8}}));
    b->setXUnit(MQUnit::unitForKey(u"second"_s));
    // The first series supplies the new x values and their unit, the second the y values and
    // theirs; the shared x unit drops out. The first series is unsorted on purpose and must stay
    // so.
    const auto paired = MQStatsInterpFunction::xySerieWithUnitForX(*a, *b);
    EXPECT_EQ(pairsOf(*paired->serie()), (Pairs{{25, 7}, {100, 8}}));
    EXPECT_EQ(paired->unit()->key(), u"meter"_s);
    EXPECT_EQ(paired->xUnit()->key(), u"kph"_s);
    EXPECT_EQ(pairsOf(*a->serie()), (Pairs{{10, 100}, {0, 0}}));
}

TEST(MQStatsScaledFunction, StepValueScaledToTheYRangeOrXScaledToTheXRange)
{
    const auto function = MQStatsScaledFunction::scaledFunctionWithSerie(*serieOf({{10, 30}, {0, 10}, {5, 20}}));
    // The range reads x minimum, x maximum, y minimum, y maximum, taken from the points whatever
    // their order.
    EXPECT_EQ(function->range(), (MQStatsRange{0, 10, 10, 30}));
    EXPECT_FALSE(function->scale_x());

    struct Case {
        double x;
        double expected;
    };
    // The y at or just below x; the first y before the series, the last beyond it.
    const Case steps[] = {{7, 0.5}, {5, 0.5}, {4.999, 0}, {0, 0}, {-3, 0}, {10, 1}, {12, 1}, {9.5, 0.5}, {1, 0}};
    for (const Case& c : steps)
        EXPECT_EQ(function->valueForX(c.x), c.expected) << c.x;

    function->setScale_x(true);
    // With scale_x the points no longer matter: the result is x within the x range, not clamped,
    // so 25 in 0 to 10 gives 2.5.
    const Case scaled[] = {{7, 0.7}, {0, 0}, {10, 1}, {-5, -0.5}, {25, 2.5}};
    for (const Case& c : scaled)
        EXPECT_DOUBLE_EQ(function->valueForX(c.x), c.expected) << c.x;

    // A range set by hand replaces the derived one but not the points: 7 / 20 = 0.35 for x, and
    // the step value 20 / 60 = 1 / 3 for y.
    function->setRange({0, 20, 0, 60});
    EXPECT_DOUBLE_EQ(function->valueForX(7), 0.35);
    function->setScale_x(false);
    EXPECT_DOUBLE_EQ(function->valueForX(7), 1.0 / 3);
}

// Division by a zero width is left to floating-point rules. Equal y values give 0 / 0, which is
// NaN; with both x values at 3, x = 5 gives 2 / 0, infinity, and x = 1 gives minus infinity.
TEST(MQStatsScaledFunction, AZeroWidthRangeGivesTheQuotientByZero)
{
    const auto flat = MQStatsScaledFunction::scaledFunctionWithSerie(*serieOf({{0, 4}, {5, 4}}));
    EXPECT_TRUE(std::isnan(flat->valueForX(2)));
    flat->setScale_x(true);
    EXPECT_EQ(flat->valueForX(2), 0.4);

    const auto sameX = MQStatsScaledFunction::scaledFunctionWithSerie(*serieOf({{3, 1}, {3, 2}}));
    sameX->setScale_x(true);
    EXPECT_EQ(sameX->valueForX(5), kInf);
    EXPECT_EQ(sameX->valueForX(1), -kInf);
    EXPECT_TRUE(std::isnan(sameX->valueForX(3)));

    // One point: a zero-width range both ways; no point: no step value at all.
    const auto single = MQStatsScaledFunction::scaledFunctionWithSerie(*serieOf({{4, 9}}));
    EXPECT_TRUE(std::isnan(single->valueForX(4)));
    const auto empty = MQStatsScaledFunction::scaledFunctionWithSerie(MQStatsDataSerie());
    EXPECT_EQ(empty->range(), MQStatsRange());
    EXPECT_TRUE(std::isnan(empty->valueForX(1)));
    // Even a usable range cannot help an empty series, since there is no y to scale.
    empty->setRange({0, 10, 0, 2});
    EXPECT_TRUE(std::isnan(empty->valueForX(1)));
}

TEST(MQStatsQuantileFunction, RanksEachValueAmongTheQuantileBoundaries)
{
    // The ranks keep the source's x values and order, with each y replaced by the share of
    // boundaries at or below it: 2 among 1, 2, 5 gives 2 / 3.
    struct Case {
        Pairs source;
        uint64_t count;
        Pairs ranks;
    };
    const Case cases[] = {
        // Fewer points than quantiles: the boundaries are the sorted values 1, 2, 5.
        {{{0, 2}, {1, 5}, {2, 1}}, 4, {{0, 2.0 / 3}, {1, 1}, {2, 1.0 / 3}}},
        // Two quantiles of 1, 2, 5: minimum, the point at floor(1.5 - 1), maximum: 1, 1, 5.
        {{{0, 2}, {1, 5}, {2, 1}}, 2, {{0, 2.0 / 3}, {1, 1}, {2, 2.0 / 3}}},
        {{{7, 3}}, 3, {{7, 1}}},
        {{}, 3, {}},
    };
    for (const Case& c : cases) {
        const auto function = MQStatsQuantileFunction::quantileFunctionWith(*serieOf(c.source), c.count);
        EXPECT_EQ(pairsOf(function->serie()), c.ranks) << text(c.source).toStdString() << " in " << c.count;
        EXPECT_EQ(function->currentIndex(), 0u);
    }
}

// A rank holds from its own x up to the next point's: 9 still has the rank of 0, and 10 takes the
// new one. Before the first point the first rank applies; with no points the value is NaN.
TEST(MQStatsQuantileFunction, IsAStepFunctionOverTheRanks)
{
    const auto function = MQStatsQuantileFunction::quantileFunctionWith(*serieOf({{0, 2}, {10, 5}, {20, 1}}), 4);
    struct Case {
        double x;
        double expected;
    };
    const Case cases[] = {{-5, 2.0 / 3}, {0, 2.0 / 3}, {9, 2.0 / 3}, {10, 1}, {15, 1}, {20, 1.0 / 3}, {40, 1.0 / 3}};
    for (const Case& c : cases)
        EXPECT_EQ(function->valueForX(c.x), c.expected) << c.x;
    EXPECT_TRUE(std::isnan(MQStatsQuantileFunction::quantileFunctionWith(MQStatsDataSerie(), 4)->valueForX(0)));
}
