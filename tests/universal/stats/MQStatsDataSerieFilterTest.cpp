/*
 * Checks a filter that copies a series while dropping points beyond a maximum or minimum, or
 * reached by too steep a change. The tests are off until switched on, and a table of small inputs
 * fixes their borders. Distance and steepness are taken from the point examined before, even if
 * that one was dropped. For series with units, the limits are read in the filter's unit when the
 * input can be converted to it, while the result comes back in the input's unit and the input
 * stays as it was.
 */
#include "MQStatsDataSerie.h"
#include "MQStatsDataSerieFilter.h"
#include "MQStatsDataSerieWithUnit.h"
#include "MQUnit.h"
#include "SerieTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

using namespace SerieTestSupport;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::shared_ptr<MQUnit> unit(const char* key)
{
    return MQUnit::unitForKey(QString::fromUtf8(key));
}

// Switches the test on together with both of its limits: a change is judged if the value before or
// after it is above threshold, and the point is dropped when the steepness exceeds
// maxAcceleration.
void steepness(MQStatsDataSerieFilter& filter, double threshold, double maxAcceleration)
{
    filter.setFilterHighAcceleration(true);
    filter.setMaxAccelerationSpeedThreshold(threshold);
    filter.setMaxAcceleration(maxAcceleration);
}

void maxValue(MQStatsDataSerieFilter& filter, double value)
{
    filter.setFilterMaxValue(true);
    filter.setMaxValue(value);
}

}

TEST(MQStatsDataSerieFilter, StartsWithEveryTestOff)
{
    const MQStatsDataSerieFilter filter;
    EXPECT_FALSE(filter.filterMaxValue());
    EXPECT_FALSE(filter.filterMinValue());
    EXPECT_FALSE(filter.filterHighAcceleration());
    EXPECT_EQ(filter.ignore_dt(), 0);
    EXPECT_FALSE(filter.unit());
    // Huge values, a repeated x and an infinity are chosen so that a test left on by default would
    // be likely to drop something.
    const auto source = serieOf({{0, -1e9}, {0, 1e9}, {1, kInf}});
    EXPECT_EQ(pairsOf(*filter.filteredSerieFrom(*source)), pairsOf(*source));
}

TEST(MQStatsDataSerieFilter, DropsValuesOutOfBoundsAndTooSteepChanges)
{
    struct Case {
        const char* name;
        std::function<void(MQStatsDataSerieFilter&)> setUp;
        Pairs input;
        Pairs kept;
    };
    // Both bounds are inclusive. Steepness is the size of the change in y over that in x: from (0,
    // 5) to (1, 50) it is 45, too much with threshold 20 but not judged with 60, as neither value
    // is above it. Exactly 10, from (0, 30) to (2, 50), passes; the fall of 11 to (3, 39) does
    // not. Going back in x, from 5 to 4, counts the same way.
    const Case cases[] = {
        {"above the maximum", [](auto& f) { maxValue(f, 100); }, {{0, 100}, {1, 101}, {2, 50}}, {{0, 100}, {2, 50}}},
        {"below the minimum",
         [](auto& f) {
             f.setFilterMinValue(true);
             f.setMinValue(0);
         },
         {{0, -1}, {1, 0}, {2, 3}},
         {{1, 0}, {2, 3}}},
        {"a late point passes untested",
         [](auto& f) {
             // A gap of 10 or more exempts a point: 15 - 0 passes untested, 20 - 15 = 5 is tested
             // and dropped, and 30 - 20 = 10 passes, measured from the dropped point.
             maxValue(f, 100);
             f.setIgnore_dt(10);
         },
         {{0, 5}, {15, 500}, {20, 500}, {30, 500}},
         {{0, 5}, {15, 500}, {30, 500}}},
        {"ignore_dt 0 tests every point",
         [](auto& f) { maxValue(f, 100); },
         {{0, 5}, {1000, 500}},
         {{0, 5}}},
        {"too steep above the threshold", [](auto& f) { steepness(f, 20, 10); }, {{0, 5}, {1, 50}}, {{0, 5}}},
        {"steep below the threshold", [](auto& f) { steepness(f, 60, 10); }, {{0, 5}, {1, 50}}, {{0, 5}, {1, 50}}},
        {"the previous value above the threshold counts too",
         [](auto& f) { steepness(f, 20, 10); },
         {{0, 50}, {1, 5}},
         {{0, 50}}},
        {"exactly the largest steepness passes",
         [](auto& f) { steepness(f, 20, 10); },
         {{0, 30}, {2, 50}, {3, 39}},
         {{0, 30}, {2, 50}}},
        // Each point is measured against the one examined before it, kept or not.
        {"measured against a dropped point",
         [](auto& f) { steepness(f, 20, 10); },
         {{0, 5}, {1, 50}, {2, 52}},
         {{0, 5}, {2, 52}}},
        {"a late steep point passes",
         [](auto& f) {
             steepness(f, 20, 10);
             f.setIgnore_dt(5);
         },
         {{0, 5}, {5, 500}, {6, 600}},
         {{0, 5}, {5, 500}}},
        // At one x a change is infinitely steep; no change is no steepness at all.
        {"a change at one x", [](auto& f) { steepness(f, 20, 1000); }, {{0, 30}, {0, 40}}, {{0, 30}}},
        {"no change at one x", [](auto& f) { steepness(f, 20, 1000); }, {{0, 30}, {0, 30}}, {{0, 30}, {0, 30}}},
        {"a change at one x below the threshold",
         [](auto& f) { steepness(f, 20, 10); },
         {{0, 5}, {0, 6}},
         {{0, 5}, {0, 6}}},
        {"an infinite largest steepness",
         [](auto& f) { steepness(f, 20, kInf); },
         {{0, 30}, {0, 40}, {1, 1e300}},
         {{0, 30}, {0, 40}, {1, 1e300}}},
        {"steepness going back in x", [](auto& f) { steepness(f, 20, 10); }, {{5, 30}, {4, 60}}, {{5, 30}}},
        {"every test at once",
         [](auto& f) {
             // (1, 0) is below the minimum and (3, 150) above the maximum. (4, 90) is within both
             // but 60 away from 150 in one step, so it goes too. (13, 100) sits exactly on the
             // maximum and changes by 10 over 9, so it stays.
             steepness(f, 20, 10);
             maxValue(f, 100);
             f.setFilterMinValue(true);
             f.setMinValue(1);
         },
         {{0, 5}, {1, 0}, {2, 8}, {3, 150}, {4, 90}, {13, 100}},
         {{0, 5}, {2, 8}, {13, 100}}},
    };
    for (const Case& c : cases) {
        MQStatsDataSerieFilter filter;
        c.setUp(filter);
        const auto source = serieOf(c.input);
        EXPECT_EQ(pairsOf(*filter.filteredSerieFrom(*source)), c.kept) << c.name;
        EXPECT_EQ(pairsOf(*source), c.input) << c.name;
    }
}

TEST(MQStatsDataSerieFilter, PassingPointsAreNewPoints)
{
    MQStatsDataSerieFilter filter;
    const auto source = serieOf({{1, 2}});
    const auto filtered = filter.filteredSerieFrom(*source);
    ASSERT_EQ(filtered->count(), 1);
    // A shared point would let a change made to the result reach the source, which the next lines
    // check.
    EXPECT_NE(filtered->dataPointAtIndex(0), source->dataPointAtIndex(0));
    filtered->dataPointAtIndex(0)->setY_data(9);
    EXPECT_EQ(source->dataPointAtIndex(0)->y_data(), 2);
    EXPECT_EQ(filter.filteredSerieFrom(MQStatsDataSerie())->count(), 0);
}

TEST(MQStatsDataSerieFilter, FiltersACopyInTheFiltersUnitAndLeavesTheInputAlone)
{
    // In the filter's unit these are 10, 20 and 40, so the limit of 30 drops the last one. Read as
    // kph, the same limit would drop all three.
    const auto input = MQStatsDataSerieWithUnit::dataSerieWithUnit(unit("kph"), serieOf({{0, 36}, {1, 72}, {2, 144}}));
    input->setXUnit(unit("second"));
    // Built from the input's points before filtering, so the last check also covers another series
    // that was given those points: converting them in place would spoil it.
    const auto sharing = MQStatsDataSerie::dataSerieWithPoints(input->serie()->dataPoints());

    MQStatsDataSerieFilter filter;
    maxValue(filter, 30);
    filter.setUnit(unit("mps"));
    const auto filtered = filter.filteredSerieWithUnitFrom(*input);

    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->unit(), unit("kph"));
    // The x unit is not carried over to the result, although the input keeps its own.
    EXPECT_FALSE(filtered->xUnit());
    const Pairs kept = pairsOf(*filtered->serie());
    ASSERT_EQ(kept.size(), 2);
    // The values went to mps and back, so rounding may show in the last digits; x was not
    // converted and is compared exactly.
    EXPECT_NEAR(kept[0].second, 36, 1e-9);
    EXPECT_NEAR(kept[1].second, 72, 1e-9);
    EXPECT_EQ(kept[1].first, 1);

    EXPECT_EQ(input->unit(), unit("kph"));
    EXPECT_EQ(input->xUnit(), unit("second"));
    EXPECT_EQ(pairsOf(*input->serie()), (Pairs{{0, 36}, {1, 72}, {2, 144}}));
    EXPECT_EQ(pairsOf(*sharing), (Pairs{{0, 36}, {1, 72}, {2, 144}}));
}

TEST(MQStatsDataSerieFilter, WithoutAConvertibleUnitTheThresholdsReadInTheInputsUnit)
{
    // Neither a missing unit nor a time can be reached from kph, so the limit of 50 applies to the
    // values as they are: 36 stays and 72 goes.
    const char* filterUnits[] = {nullptr, "second"};
    for (const char* filterUnit : filterUnits) {
        const auto input = MQStatsDataSerieWithUnit::dataSerieWithUnit(unit("kph"), serieOf({{0, 36}, {1, 72}}));
        MQStatsDataSerieFilter filter;
        maxValue(filter, 50);
        filter.setUnit(filterUnit ? unit(filterUnit) : nullptr);
        const auto filtered = filter.filteredSerieWithUnitFrom(*input);
        EXPECT_EQ(pairsOf(*filtered->serie()), (Pairs{{0, 36}})) << (filterUnit ? filterUnit : "no unit");
        EXPECT_EQ(filtered->unit(), unit("kph"));
        EXPECT_EQ(pairsOf(*input->serie()), (Pairs{{0, 36}, {1, 72}}));
    }
    // An input without a unit stays without one, even though the filter has a unit to offer.
    const auto unitless = MQStatsDataSerieWithUnit::dataSerieWithUnit(nullptr, serieOf({{0, 36}}));
    MQStatsDataSerieFilter filter;
    filter.setUnit(unit("mps"));
    const auto filtered = filter.filteredSerieWithUnitFrom(*unitless);
    EXPECT_FALSE(filtered->unit());
    EXPECT_EQ(pairsOf(*filtered->serie()), (Pairs{{0, 36}}));
}
