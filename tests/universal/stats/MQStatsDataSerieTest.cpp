/*
 * Checks the point and series classes by building small series, applying one operation and
 * comparing the resulting x/y pairs with values worked out by hand. Series hold their points
 * through shared pointers, so many checks compare pointers as well as numbers: they fix which
 * results hand out the source's own points and which hold new ones. Order matters throughout,
 * because some operations keep the order of insertion, some sort, and some leave their source
 * untouched. The later tests cover merging two series, cutting two series down to what they have
 * in common, and the round trip through the keyed archive, including archives that must be
 * refused.
 */
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LogCapture.h"
#include "MQStatsDataPointMulti.h"
#include "MQStatsDataPointNoValue.h"
#include "MQStatsDataSerie.h"
#include "SerieTestSupport.h"

#include <QCborArray>
#include <QCborMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

using namespace SerieTestSupport;

namespace {

// Gives points (0, 0), (1, 10), (2, 20) and so on, so a printed y tells at once which index it
// came from. Size 0 gives an empty series.
std::shared_ptr<MQStatsDataSerie> serieOfSize(int size)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    for (int i = 0; i < size; ++i)
        serie->addDataPointWithX(i, i * 10);
    return serie;
}

}

TEST(MQStatsDataPoint, ArithmeticAndComparisons)
{
    auto point = MQStatsDataPoint::dataPointWithX(1, 4);
    // Point arithmetic works on y alone: the operand's x of 9 must leave the receiver's x at 1.
    // The y goes 4 + 2 = 6, 6 · 3 = 18, 18 / 4 = 4.5.
    point->addPoint(*MQStatsDataPoint::dataPointWithX(9, 2));
    EXPECT_EQ(point->y_data(), 6);
    point->multiplyPoint(*MQStatsDataPoint::dataPointWithX(9, 3));
    EXPECT_EQ(point->y_data(), 18);
    point->divideByDouble(4);
    EXPECT_EQ(point->y_data(), 4.5);
    EXPECT_EQ(point->x_data(), 1);

    // The return value tells whether y was replaced. Against 4.5, a 4 changes nothing and answers
    // false, while 7 is taken over and answers true; the minimum then works the same way down from
    // 7.
    EXPECT_FALSE(point->setToMax(*MQStatsDataPoint::dataPointWithX(0, 4)));
    EXPECT_TRUE(point->setToMax(*MQStatsDataPoint::dataPointWithX(0, 7)));
    EXPECT_EQ(point->y_data(), 7);
    EXPECT_FALSE(point->setToMin(*MQStatsDataPoint::dataPointWithX(0, 8)));
    EXPECT_TRUE(point->setToMin(*MQStatsDataPoint::dataPointWithX(0, -1)));
    EXPECT_EQ(point->y_data(), -1);

    // Equality has an absolute tolerance, tested on x and y separately: a difference of 5e-11 in
    // both still counts as equal, 2e-10 in either one does not.
    EXPECT_TRUE(point->isEqualToPoint(MQStatsDataPoint(1 + 5e-11, -1 - 5e-11)));
    EXPECT_FALSE(point->isEqualToPoint(MQStatsDataPoint(1 + 2e-10, -1)));
    EXPECT_FALSE(point->isEqualToPoint(MQStatsDataPoint(1, -1 + 2e-10)));
}

TEST(MQStatsDataPoint, MadeFromDatesAndOtherPoints)
{
    // The optional second argument is a reference date that is subtracted: 100 without one stays
    // 100, with 40 it becomes 60.
    EXPECT_EQ(MQStatsDataPoint::dataPointWithDate(100, std::nullopt, 3)->x_data(), 100);
    EXPECT_EQ(MQStatsDataPoint::dataPointWithDate(100, 40.0, 3)->x_data(), 60);
    // Only the x is taken from the source point. The result is a plain point even when the source
    // carries a z, so the z of 7 does not travel along.
    const auto source = MQStatsDataPointMulti::dataPointWithX(5, 6, 7);
    const auto made = MQStatsDataPoint::dataPointWithPoint(*source, 9);
    EXPECT_EQ(made->x_data(), 5);
    EXPECT_EQ(made->y_data(), 9);
    EXPECT_FALSE(std::dynamic_pointer_cast<MQStatsDataPointMulti>(made));

    // The static factories of the derived kinds must build their own kind; inheriting the plain
    // factory would compile and quietly lose the type.
    EXPECT_TRUE(std::dynamic_pointer_cast<MQStatsDataPointMulti>(MQStatsDataPointMulti::dataPointWithDate(1, 2)));
    EXPECT_TRUE(std::dynamic_pointer_cast<MQStatsDataPointNoValue>(MQStatsDataPointNoValue::dataPointWithDate(1, 2)));
}

TEST(MQStatsDataPoint, DescriptionsGiveNumbersAndDates)
{
    // Dates are seconds since 2001-01-01 00:00:00 UTC, so 90000 = 86400 + 3600 is one day and one
    // hour later.
    EXPECT_EQ(MQStatsDataPoint(1.5, -2).description(), u"x(1.5)=-2"_s);
    // 2001-01-02 01:00:00 UTC.
    EXPECT_EQ(MQStatsDataPoint(90000, 3).descriptionWithDate(), u"x(2001-01-02 01:00:00 +0000)=3"_s);
}

TEST(MQStatsDataSerie, ConstructionFromNumbersAndDates)
{
    // The flat list is read as x, y, x, y; a last number without a partner is dropped, so five
    // numbers give two points and one number gives none.
    EXPECT_EQ(pairsOf(*MQStatsDataSerie::dataSerieWithArrayOfDouble({1, 2, 3, 4, 5})), (Pairs{{1, 2}, {3, 4}}));
    EXPECT_EQ(MQStatsDataSerie::dataSerieWithArrayOfDouble({1})->count(), 0);
    EXPECT_EQ(MQStatsDataSerie::dataSerieWithArrayOfDouble({})->count(), 0);

    // With separate lists for x and y the shorter one sets the count: the x of 30 has no y and
    // makes no point.
    EXPECT_EQ(pairsOf(MQStatsDataSerie({10, 20, 30}, {1, 2})), (Pairs{{10, 1}, {20, 2}}));
}

TEST(MQStatsDataSerie, SharesPointsWithTheSeriesItWasMadeFrom)
{
    const auto source = serieOf({{0, 1}, {1, 2}});
    const auto shared = MQStatsDataSerie::dataSerieWithPoints(source->dataPoints());
    // The change goes in through one series and is read through the other: 2 + 40 = 42 in the
    // source proves that the point is shared and was not copied.
    shared->dataPointAtIndex(1)->addPoint(MQStatsDataPoint(0, 40));
    EXPECT_EQ(source->dataPointAtIndex(1)->y_data(), 42);

    // A sorted copy reorders its own list only.
    shared->sortByReverseDate();
    EXPECT_EQ(pairsOf(*source), (Pairs{{0, 1}, {1, 42}}));
    EXPECT_EQ(pairsOf(*shared), (Pairs{{1, 42}, {0, 1}}));
}

// Guards against stale values: a series may remember what it has read from its points, but a point
// can be changed through another series that shares it. Range, sum and sort must then answer from
// the point's present values.
TEST(MQStatsDataSerie, ChangesThroughAnyHolderReachEveryReadingOfThePoint)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(MQStatsDataPoint&);
        // Expected extremes in the order x_min, x_max, y_min, y_max. For "multiply", the y values
        // 1, 2, 3 become 1, -4, 3, which gives -4 and 3 for y and leaves x at 0 and 2.
        MQStatsRange expected;
    };
    // The source holds (0, 1), (1, 2), (2, 3); every case changes its middle point.
    const Case cases[] = {
        {"y", [](MQStatsDataPoint& p) { p.setY_data(9); }, {0, 2, 1, 9}},
        {"x", [](MQStatsDataPoint& p) { p.setX_data(-5); }, {-5, 2, 1, 3}},
        {"date", [](MQStatsDataPoint& p) { p.setDate(7); }, {0, 7, 1, 3}},
        {"date and value", [](MQStatsDataPoint& p) { p.setDate(7, -1); }, {0, 7, -1, 3}},
        {"add", [](MQStatsDataPoint& p) { p.addPoint(MQStatsDataPoint(0, 10)); }, {0, 2, 1, 12}},
        {"multiply", [](MQStatsDataPoint& p) { p.multiplyPoint(MQStatsDataPoint(0, -2)); }, {0, 2, -4, 3}},
        {"divide", [](MQStatsDataPoint& p) { p.divideByDouble(4); }, {0, 2, 0.5, 3}},
        {"max", [](MQStatsDataPoint& p) { p.setToMax(MQStatsDataPoint(0, 8)); }, {0, 2, 1, 8}},
        {"min", [](MQStatsDataPoint& p) { p.setToMin(MQStatsDataPoint(0, -8)); }, {0, 2, -8, 3}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto source = serieOf({{0, 1}, {1, 2}, {2, 3}});
        const auto sharing = MQStatsDataSerie::dataSerieWithPoints(source->dataPoints());
        // Filtering the series by itself drops nothing, since its y values 1, 2 and 3 are nonzero;
        // it gives a third series that holds the same points by another route.
        const auto filtered = source->filterForNonZeroIn(*source);
        // Read once, so that every series has taken its values.
        for (const auto& serie : {source, sharing, filtered})
            serie->range();
        test.change(*sharing->dataPointAtIndex(1));
        for (const auto& serie : {source, sharing, filtered}) {
            const MQStatsRange range = serie->range();
            EXPECT_EQ(range.x_min, test.expected.x_min);
            EXPECT_EQ(range.x_max, test.expected.x_max);
            EXPECT_EQ(range.y_min, test.expected.y_min);
            EXPECT_EQ(range.y_max, test.expected.y_max);
            // The outer points keep their y of 1 and 3 in each case, so the sum depends only on
            // the changed middle one.
            EXPECT_EQ(serie->sum()->dataPointAtIndex(0)->y_data(), 1 + sharing->dataPointAtIndex(1)->y_data() + 3);
        }
    }

    // A sort looks at the x it holds now.
    const auto source = serieOf({{0, 1}, {1, 2}, {2, 3}});
    // After the first sort, moving point 0 to x = 5 breaks the order behind the series' back. A
    // sort that relied on having sorted before would leave 5, 1, 2.
    source->sortByX();
    source->dataPointAtIndex(0)->setX_data(5);
    source->sortByX();
    EXPECT_EQ(pairsOf(*source), (Pairs{{1, 2}, {2, 3}, {5, 1}}));
}

TEST(MQStatsDataSerie, AResultsPointsAreOneBlockThatOutlivesTheSeries)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    for (int i = 0; i < 5000; ++i)
        serie->addDataPointWithX(i, i % 7);
    // owner_before orders shared pointers by their control block, not by address. When neither
    // comes before the other, both share one owner, even though they point at different points.
    const auto sameOwner = [](const std::shared_ptr<MQStatsDataPoint>& a, const std::shared_ptr<MQStatsDataPoint>& b) {
        return !a.owner_before(b) && !b.owner_before(a);
    };
    for (const auto& result : {serie->movingAverageForUnit(10), serie->cumulativeValue(), serie->normalizedSerie(3, 2),
                               serie->xyCumulativeValue(), serie->filledSerieForUnit(3, 1)}) {
        // With a single point, first and last would be the same pointer and the ownership check
        // below would prove nothing.
        ASSERT_GT(result->count(), 1);
        EXPECT_TRUE(sameOwner(result->dataPointAtIndex(0), result->dataPointAtIndex(result->count() - 1)));
    }

    std::shared_ptr<MQStatsDataSerie> averages = serie->movingAverageForUnit(2);
    // Points are taken out singly and both series are then released, so the block has to stay
    // alive through these pointers alone. A point that only borrowed its memory from the series
    // would dangle here.
    const std::shared_ptr<MQStatsDataPoint> kept = averages->dataPointAtIndex(4000);
    auto holder = std::make_shared<MQStatsDataSerie>();
    holder->addDataPoint(averages->dataPointAtIndex(10));
    holder->addDataPoint(averages->dataPointAtIndex(20));
    // A span of 2 includes both ends, so the window at x = 4000 holds 3998, 3999 and 4000. Their
    // remainders by 7 are 1, 2 and 3, so the average is 2.
    const double expected = (3998 % 7 + 3999 % 7 + 4000 % 7) / 3.0;
    averages.reset();
    serie.reset();
    EXPECT_DOUBLE_EQ(kept->y_data(), expected);
    EXPECT_EQ(pairsOf(*holder), (Pairs{{10, (8 % 7 + 9 % 7 + 10 % 7) / 3.0}, {20, (18 % 7 + 19 % 7 + 20 % 7) / 3.0}}));
}

TEST(MQStatsDataSerie, AddsEveryKindOfPointAtTheEnd)
{
    MQStatsDataSerie serie;
    serie.addDataPointWithX(5, 1);
    serie.addDataPointWithDate(3, 2);
    // The date 10 is stored relative to the reference 4, hence x = 6 in the list below.
    serie.addDataPointWithDate(10, 4.0, 3);
    serie.addDataPointWithX(1, 4, 9);
    serie.addDataPointNoValueWithX(0);
    // Points stay in the order they were added although their x values jump about; nothing sorts
    // on insertion. A point without value reads as y = 0.
    EXPECT_EQ(pairsOf(serie), (Pairs{{5, 1}, {3, 2}, {6, 3}, {1, 4}, {0, 0}}));
    EXPECT_EQ(std::dynamic_pointer_cast<MQStatsDataPointMulti>(serie.dataPointAtIndex(3))->z_data(), 9);
    EXPECT_TRUE(std::dynamic_pointer_cast<MQStatsDataPointNoValue>(serie.dataPointAtIndex(4)));
    serie.removeAllPoints();
    EXPECT_EQ(serie.count(), 0);
}

TEST(MQStatsDataSerie, SortsByEachKeyWithValuesThatAreNoNumberLast)
{
    // A value that is not a number compares false with everything, which breaks the strict
    // ordering a standard sort needs. The sort therefore has to place such values explicitly.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto serie = serieOf({{3, 1}, {nan, 5}, {1, 3}, {2, 2}});
    serie->sortByX();
    EXPECT_EQ(serie->dataPointAtIndex(0)->x_data(), 1);
    EXPECT_EQ(serie->dataPointAtIndex(2)->x_data(), 3);
    EXPECT_TRUE(std::isnan(serie->dataPointAtIndex(3)->x_data()));
    // Reversing does not bring the missing x to the front: the three real values fill indices 0 to
    // 2 and it stays last.
    serie->sortByReverseDate();
    EXPECT_EQ(serie->dataPointAtIndex(0)->x_data(), 3);
    EXPECT_EQ(serie->dataPointAtIndex(2)->x_data(), 1);
    // Sorting by value looks at y only, so the point whose x is not a number ranks normally by its
    // y of 5.
    serie->sortByValue();
    EXPECT_EQ(serie->dataPointAtIndex(0)->y_data(), 1);
    EXPECT_EQ(serie->dataPointAtIndex(3)->y_data(), 5);
}

TEST(MQStatsDataSerie, RangeAndExtremes)
{
    // Empty series answer a default range and null points, so callers must test max() and min()
    // before using them.
    EXPECT_EQ(MQStatsDataSerie().range(), MQStatsRange());
    EXPECT_FALSE(MQStatsDataSerie().max());
    EXPECT_FALSE(MQStatsDataSerie().min());

    const auto serie = serieOf({{4, 2}, {-1, 9}, {7, 9}, {2, -3}, {0, -3}});
    EXPECT_EQ(serie->range(), (MQStatsRange{-1, 7, -3, 9}));
    // Both extremes occur twice, 9 at indices 1 and 2 and -3 at 3 and 4. The pointer comparison
    // fixes that the first occurrence wins.
    EXPECT_EQ(serie->max(), serie->dataPointAtIndex(1));
    EXPECT_EQ(serie->min(), serie->dataPointAtIndex(3));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The gap comes first on purpose: extremes seeded from it would never be replaced, because
    // comparisons with a value that is not a number are false.
    const auto withGap = serieOf({{nan, nan}, {1, 5}, {2, 3}});
    EXPECT_EQ(withGap->range(), (MQStatsRange{1, 2, 3, 5}));
    EXPECT_EQ(withGap->max()->y_data(), 5);
    EXPECT_EQ(withGap->min()->y_data(), 3);
}

TEST(MQStatsDataSerie, IndexForXValBracketsAndFindsExactPoints)
{
    const auto serie = serieOf({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    struct Case {
        double x;
        int64_t from;
        // The first two numbers are the indices around x, equal when a point lies exactly there:
        // 25 gives 2 and 3, 20 gives 2 and 2. Outside the series the nearest end pair is given, 0
        // and 1 for -5, 3 and 4 for 45. The third depends on the start index: 20 gives 0 from
        // index 2 but 3 from index 0. Start indices beyond the ends, such as 99 or -7, are
        // accepted.
        MQStatsIndexBracket expected;
    };
    const Case cases[] = {
        {20, 2, {2, 2, 0}},  {20, 0, {2, 2, 3}},   {20, 4, {2, 2, 3}},  {25, 0, {2, 3, 3}},
        {25, 4, {2, 3, 2}},  {15, 2, {1, 2, 1}},   {-5, 0, {0, 1, 0}},  {-5, 3, {0, 1, 3}},
        {45, 4, {3, 4, 0}},  {45, 1, {3, 4, 3}},   {0, 3, {0, 0, 3}},   {40, 0, {4, 4, 4}},
        {35, 99, {3, 4, 1}}, {5, -7, {0, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serie->indexForXVal(c.x, c.from), c.expected) << c.x << " from " << c.from;
}

TEST(MQStatsDataSerie, IndexForXValOnTinySeriesStaysInside)
{
    // The -1 indices mean that there is no point, so they must not be used for access. With one
    // point both indices are 0 whatever x is, even when x is not a number.
    EXPECT_EQ(MQStatsDataSerie().indexForXVal(3, 0), (MQStatsIndexBracket{-1, -1, 0}));
    const auto one = serieOf({{5, 1}});
    for (double x : {0.0, 5.0, 9.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(one->indexForXVal(x, 0), (MQStatsIndexBracket{0, 0, 0})) << x;
    const auto two = serieOf({{0, 1}, {1, 2}});
    EXPECT_EQ(two->indexForXVal(std::numeric_limits<double>::quiet_NaN(), 0), (MQStatsIndexBracket{0, 1, 1}));
}

TEST(MQStatsDataSerie, EqualityAndNonZeroFilter)
{
    // Equality allows tiny differences, here 1e-12 in y, but needs the same number of points.
    EXPECT_TRUE(serieOf({{0, 1}, {1, 2}})->isEqualToSerie(*serieOf({{0, 1}, {1, 2 + 1e-12}})));
    EXPECT_FALSE(serieOf({{0, 1}, {1, 2}})->isEqualToSerie(*serieOf({{0, 1}})));
    EXPECT_FALSE(serieOf({{0, 1}, {1, 2}})->isEqualToSerie(*serieOf({{0, 1}, {1, 3}})));

    const auto values = serieOf({{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    // Zero is meant with a tolerance: 1e-6 still counts as nonzero, and so does a negative value.
    // The fourth point, with x = 9 and y = 1e-8, lets nothing through.
    const auto mask = serieOf({{0, 0}, {1, 1e-6}, {2, -1}, {9, 1e-8}});
    const auto filtered = values->filterForNonZeroIn(*mask);
    EXPECT_EQ(pairsOf(*filtered), (Pairs{{1, 2}, {2, 3}}));
    EXPECT_EQ(filtered->dataPointAtIndex(0), values->dataPointAtIndex(1));
    // A shorter mask limits the result: one nonzero mask point keeps one of the four values.
    EXPECT_EQ(values->filterForNonZeroIn(*serieOf({{0, 1}}))->count(), 1);
}

TEST(MQStatsDataSerie, DescriptionShowsFiveFirstAndTheLastPoint)
{
    struct Case {
        int size;
        QString expected;
    };
    // Sizes 6 and 7 straddle the point where dots appear. With six points the last one follows
    // index 4 directly; with seven, index 5 is left out and the dots stand for it.
    const Case cases[] = {
        {0, u"DataSerie(0 points)\n"_s},
        {3, u"DataSerie(3 points)\n  [0]x(0)=0\n  [1]x(1)=10\n  [2]x(2)=20\n"_s},
        {6, u"DataSerie(6 points)\n  [0]x(0)=0\n  [1]x(1)=10\n  [2]x(2)=20\n  [3]x(3)=30\n  [4]x(4)=40\n"
            u"  [5]x(5)=50\n"_s},
        {7, u"DataSerie(7 points)\n  [0]x(0)=0\n  [1]x(1)=10\n  [2]x(2)=20\n  [3]x(3)=30\n  [4]x(4)=40\n"
            u"  ...\n  [6]x(6)=60\n"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serieOfSize(c.size)->description(), c.expected) << c.size;
    // One heading line plus seven points makes eight line ends, with no shortening.
    EXPECT_EQ(serieOfSize(7)->descriptionAllPoints().count(u'\n'), 8);
    EXPECT_TRUE(serieOfSize(7)->descriptionAllPoints().contains(u"  [5]x(5)=50\n"_s));
    const QString dated = serieOfSize(7)->descriptionWithDate();
    EXPECT_TRUE(dated.contains(u"  ...\n  [6]x(2001-01-01 00:00:06 +0000)=60\n"_s)) << dated.toStdString();
}

TEST(MQStatsDataSerie, CsvWithAndWithoutDates)
{
    const auto serie = serieOf({{0, 2}, {1.5, 3}});
    EXPECT_EQ(serie->asCSVString(false), u"i;x;y\n0,0.000000,2.000000\n1,1.500000,3.000000\n"_s);
    // Dates are cut to whole seconds: x = 1.5 prints as second 01, whereas the plain form keeps
    // 1.500000.
    EXPECT_EQ(serie->asCSVString(true),
              u"i;x;y\n0,2001-01-01 00:00:00 +0000,2.000000\n1,2001-01-01 00:00:01 +0000,3.000000\n"_s);
}

TEST(MQStatsDataSerie, OperateMergesMatchingPoints)
{
    const Pairs a{{0, 1}, {1, 2}, {2, 3}};
    const Pairs b{{1, 10}, {2, 20}, {3, 30}};
    struct Case {
        int code;
        Pairs expected;
    };
    // Points with a match in the other series are combined, for example 2 + 10 = 12 at x = 1.
    // Unmatched points from either side pass through, except for the product, which keeps matches
    // only. An unknown code such as 7 keeps the first series' value at a match.
    const Case cases[] = {
        {MQStatsDataSerie::kOperateSum, {{0, 1}, {1, 12}, {2, 23}, {3, 30}}},
        {MQStatsDataSerie::kOperateMax, {{0, 1}, {1, 10}, {2, 20}, {3, 30}}},
        {MQStatsDataSerie::kOperateMin, {{0, 1}, {1, 2}, {2, 3}, {3, 30}}},
        {MQStatsDataSerie::kOperateProduct, {{1, 20}, {2, 60}}},
        {7, {{0, 1}, {1, 2}, {2, 3}, {3, 30}}},
    };
    LogCapture log;
    for (const Case& c : cases) {
        const auto sourceA = serieOf(a);
        const auto result = sourceA->operate(c.code, *serieOf(b));
        EXPECT_EQ(pairsOf(*result), c.expected) << c.code;
        // Computed values live in new points.
        EXPECT_NE(result->dataPointAtIndex(0), sourceA->dataPointAtIndex(0));
        // The operation must leave its receiver as it was, or a second run on the same series
        // would combine already combined values.
        EXPECT_EQ(pairsOf(*sourceA), a);
    }
    EXPECT_TRUE(log.linesContaining(u"hit safeguard"_s).isEmpty());
}

TEST(MQStatsDataSerie, OperateWithoutAnyMatchWarnsOfTheSafeguard)
{
    LogCapture log;
    const auto result = serieOf({{0, 1}})->operate(MQStatsDataSerie::kOperateSum, *serieOf({{1, 5}}));
    // The safeguard only warns: with no common x the result is still complete, 1 + 1 = 2 points.
    EXPECT_EQ(pairsOf(*result), (Pairs{{0, 1}, {1, 5}}));
    const QStringList lines = log.linesContaining(u"hit safeguard 1 x 1 -> 2 points"_s);
    ASSERT_EQ(lines.size(), 1) << log.content().toStdString();
    EXPECT_TRUE(lines.first().contains(u"WARN"_s));

    // An empty second series has nothing to match.
    EXPECT_EQ(serieOf({{0, 1}})->operate(MQStatsDataSerie::kOperateSum, MQStatsDataSerie())->count(), 1);
    // The count is still the one line from the call above, so the empty series has added no
    // warning.
    EXPECT_EQ(log.linesContaining(u"hit safeguard"_s).size(), 1);
}

TEST(MQStatsDataSerie, OperateSkipsAMatchThatDoesNotMoveForward)
{
    // The duplicate x = 1 in the first series meets the second one's x = 1 again.
    const auto result = serieOf({{0, 1}, {1, 2}, {1, 3}})->operate(MQStatsDataSerie::kOperateSum,
                                                                     *serieOf({{1, 10}, {1, 20}}));
    // The first pair at x = 1 gives 2 + 10 = 12. The repeated x = 1 points, with y of 3 and 20,
    // add neither a sum nor a point of their own.
    EXPECT_EQ(pairsOf(*result), (Pairs{{0, 1}, {1, 12}}));
}

TEST(MQStatsDataSerie, ReduceToCommonIntervalKeepsTheBoundsIncluded)
{
    auto first = std::make_shared<MQStatsDataSerie>();
    auto second = std::make_shared<MQStatsDataSerie>();
    for (int x = 0; x <= 10; ++x)
        first->addDataPointWithX(x, x);
    // Filled downwards so that the result also shows the order: the second series keeps x from 10
    // down to 5, while the first runs upwards. The shared extent of [0, 10] and [5, 20] is [5,
    // 10], six points each with both ends.
    for (int x = 20; x >= 5; --x)
        second->addDataPointWithX(x, -x);
    MQStatsDataSerie::reduceToCommonInterval(first, second);
    EXPECT_EQ(first->count(), 6);
    EXPECT_EQ(first->dataPointAtIndex(0)->x_data(), 5);
    EXPECT_EQ(first->dataPointAtIndex(5)->x_data(), 10);
    EXPECT_EQ(second->count(), 6);
    EXPECT_EQ(second->dataPointAtIndex(0)->x_data(), 10);
    EXPECT_EQ(second->dataPointAtIndex(5)->x_data(), 5);

    // An absent series counts as the extent [0, 0].
    auto alone = serieOf({{-1, 0}, {0, 1}, {3, 2}});
    MQStatsDataSerie::reduceToCommonInterval(alone, nullptr);
    EXPECT_EQ(pairsOf(*alone), (Pairs{{0, 1}}));
}

TEST(MQStatsDataSerie, ReduceToCommonRangePairsMatchingXs)
{
    auto first = serieOf({{3, 30}, {1, 10}, {2, 20}, {5, 50}});
    // The x values 5 and 5 + 1e-8 count as a match, yet each series keeps its own x. Points at 1,
    // 0 and 4 have no partner and disappear, and both series come back sorted by x.
    auto second = serieOf({{5 + 1e-8, -5}, {0, 0}, {2, -2}, {4, -4}, {3, -3}});
    const auto sharedPoint = first->dataPointAtIndex(0);
    MQStatsDataSerie::reduceToCommonRange(first, second);
    EXPECT_EQ(pairsOf(*first), (Pairs{{2, 20}, {3, 30}, {5, 50}}));
    EXPECT_EQ(pairsOf(*second), (Pairs{{2, -2}, {3, -3}, {5 + 1e-8, -5}}));
    // The surviving point at x = 3 is the same object as before, moved from index 0 to 1 by the
    // sort.
    EXPECT_EQ(first->dataPointAtIndex(1), sharedPoint);

    auto alone = serieOf({{1, 1}});
    // Unlike the interval version, an absent partner here leaves nothing, as no x can be paired.
    MQStatsDataSerie::reduceToCommonRange(alone, nullptr);
    EXPECT_EQ(alone->count(), 0);
}

TEST(MQStatsDataSerie, ArchiveKeepsEveryPointWithItsKind)
{
    MQStatsDataSerie serie;
    serie.addDataPointWithX(1, 2);
    serie.addDataPointWithX(3, 4, 5);
    serie.addDataPointNoValueWithX(6);
    // Infinity has to survive the encoding as well; the comparison of pairs below would fail if it
    // came back as a finite or missing value.
    serie.addDataPointWithX(-0.5, std::numeric_limits<double>::infinity());

    KeyedArchiver archiver;
    serie.encodeWithCoder(archiver);
    EXPECT_EQ(archiver.map().value(u"version"_s).toInteger(), 1);
    const std::optional<KeyedUnarchiver> unarchiver =
        KeyedUnarchiver::unarchiverForReadingFromData(archiver.encodedData());
    ASSERT_TRUE(unarchiver);
    const auto restored = MQStatsDataSerie::dataSerieWithCoder(*unarchiver);
    ASSERT_TRUE(restored);
    EXPECT_EQ(pairsOf(*restored), pairsOf(serie));
    const auto multi = std::dynamic_pointer_cast<MQStatsDataPointMulti>(restored->dataPointAtIndex(1));
    // Checked before reading z: a point restored as the plain kind would make this pointer null.
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->z_data(), 5);
    EXPECT_TRUE(std::dynamic_pointer_cast<MQStatsDataPointNoValue>(restored->dataPointAtIndex(2)));
    EXPECT_FALSE(std::dynamic_pointer_cast<MQStatsDataPointMulti>(restored->dataPointAtIndex(0)));
}

TEST(MQStatsDataSerie, DamagedArchivesAnswerNothing)
{
    const auto point = [](const QString& kind, const QCborValue& x, const QCborValue& y) {
        QCborMap map;
        map.insert(u"$class"_s, kind);
        map.insert(u"x_data"_s, x);
        map.insert(u"y_data"_s, y);
        return QCborValue(map);
    };
    const auto serieWith = [](const QCborValue& points) {
        QCborMap map;
        map.insert(u"$class"_s, u"MQStatsDataSerie"_s);
        map.insert(u"version"_s, 1);
        // An undefined value leaves the key out altogether, so the first damaged case below stands
        // for an archive without a points entry.
        if (!points.isUndefined())
            map.insert(u"dataPoints"_s, points);
        return KeyedUnarchiver(map);
    };
    const QCborValue good = point(u"MQStatsDataPoint"_s, 1.0, 2.0);
    // Proves that the hand-built map is readable, so the refusals below come from the damage and
    // not from the way the map is put together.
    ASSERT_TRUE(MQStatsDataSerie::dataSerieWithCoder(serieWith(QCborArray{good, good})));
    // An empty list is valid and gives an empty series, which is different from the null answer
    // for damage.
    EXPECT_EQ(MQStatsDataSerie::dataSerieWithCoder(serieWith(QCborArray{}))->count(), 0);

    // One bad entry refuses the whole series, even beside a good point. The cases cover a wrong
    // container, an entry that is no map, a coordinate that is text or undefined, a class that is
    // no point, and a multi point without its z.
    const QCborValue damaged[] = {
        QCborValue(),
        QCborValue(u"points"_s),
        QCborMap{{u"0"_s, good}},
        QCborArray{good, 3},
        QCborArray{good, point(u"MQStatsDataPoint"_s, u"one"_s, 2.0)},
        QCborArray{point(u"MQStatsDataPoint"_s, 1.0, QCborValue())},
        QCborArray{point(u"NSObject"_s, 1.0, 2.0)},
        QCborArray{point(u"MQStatsDataPointMulti"_s, 1.0, 2.0)},
    };
    for (const QCborValue& points : damaged)
        EXPECT_FALSE(MQStatsDataSerie::dataSerieWithCoder(serieWith(points))) << points.toDiagnosticNotation().toStdString();
}
