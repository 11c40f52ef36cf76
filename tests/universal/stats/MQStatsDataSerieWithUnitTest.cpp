/*
 * Checks how a series of x/y points behaves when a unit is attached to its y values and,
 * optionally, another to its x values. Most tests build a wrapper from literal pairs, run one
 * operation and compare the resulting pairs and unit keys. Two rules recur: in-place conversion
 * rewrites the point objects, so another series holding the same points sees the new numbers, and
 * a conversion that is impossible leaves both numbers and unit as they were. Later tests cover
 * adding numbers, statistics, bucketing, range reduction and archiving. The unit system is
 * process-wide state, so the test that changes it restores it through a scope guard.
 */
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"
#include "LogCapture.h"
#include "MQNumberWithUnit.h"
#include "MQStatsDataPointMulti.h"
#include "MQStatsDataSerie.h"
#include "MQStatsDataSerieWithUnit.h"
#include "MQUnit.h"
#include "SerieTestSupport.h"

#include <QCborMap>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

using namespace SerieTestSupport;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Several tests compare the returned pointers directly, which works only as long as looking up the
// same key twice gives the same unit object.
std::shared_ptr<MQUnit> unit(const char* key)
{
    return MQUnit::unitForKey(QString::fromUtf8(key));
}

// A null key builds a series without a unit. The x unit is never set here, so tests that need one
// call setXUnit afterwards.
std::shared_ptr<MQStatsDataSerieWithUnit> withUnit(const char* key, const Pairs& pairs)
{
    return MQStatsDataSerieWithUnit::dataSerieWithUnit(key ? unit(key) : nullptr, serieOf(pairs));
}

// Turns a missing unit into the text "none", so that case tables can state the absence of a unit
// as an ordinary expected value and a failure prints a readable key.
QString keyOf(const std::shared_ptr<MQUnit>& unit)
{
    return unit ? unit->key() : u"none"_s;
}

// Compares within 1e-9 because conversions multiply and divide doubles. The size assertion comes
// first to keep the indexing in range; when it fails it leaves this helper only, and the calling
// test carries on.
void expectNear(const Pairs& actual, const Pairs& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << what << " x[" << i << "]";
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << what << " y[" << i << "]";
    }
}

// Restores the process-wide unit system at the end of a test.
class GlobalSystemGuard {
public:
    // The previous system is read in the initializer list, before the body overwrites it. Swapping
    // the two would make the destructor restore the new system and leak it into later tests.
    explicit GlobalSystemGuard(int32_t system)
        : m_previous(MQUnit::getGlobalSystem())
    {
        MQUnit::setGlobalSystem(system);
    }
    ~GlobalSystemGuard() { MQUnit::setGlobalSystem(m_previous); }
    // A copy would restore the old system when it died, while the original guard was still meant
    // to be in force.
    GlobalSystemGuard(const GlobalSystemGuard&) = delete;
    GlobalSystemGuard& operator=(const GlobalSystemGuard&) = delete;

private:
    int32_t m_previous;
};

}

TEST(MQStatsDataSerieWithUnit, WrapsTheSeriesItIsGiven)
{
    const auto points = serieOf({{1, 2}, {3, 4}});
    const auto wrapped = MQStatsDataSerieWithUnit::dataSerieWithUnit(unit("meter"), points);
    // Pointer equality: the wrapper holds the very series it was given, not a copy, so changes
    // made through either are visible in both.
    EXPECT_EQ(wrapped->serie(), points);
    EXPECT_EQ(wrapped->unit(), unit("meter"));
    EXPECT_FALSE(wrapped->xUnit());
    EXPECT_EQ(wrapped->count(), 2);
    EXPECT_EQ(wrapped->dataPointAtIndex(1), points->dataPointAtIndex(1));
    Pairs walked;
    for (const auto& point : *wrapped)
        walked.append({point->x_data(), point->y_data()});
    EXPECT_EQ(walked, pairsOf(*points));

    // Without a series argument the wrapper creates an empty one, and setting a null series below
    // still leaves a non-null one. Callers can therefore dereference serie() without a check.
    const auto empty = MQStatsDataSerieWithUnit::dataSerieWithUnit(unit("kph"));
    ASSERT_TRUE(empty->serie());
    EXPECT_EQ(empty->count(), 0);
    EXPECT_EQ(empty->unit(), unit("kph"));
    empty->setSerie(nullptr);
    ASSERT_TRUE(empty->serie());

    EXPECT_EQ(wrapped->description(), u"<MQStatsDataSerieWithUnit meter 2 points>"_s);
    EXPECT_EQ(MQStatsDataSerieWithUnit::dataSerieWithUnit(nullptr)->description(),
              u"<MQStatsDataSerieWithUnit (null) 0 points>"_s);
}

TEST(MQStatsDataSerieWithUnit, ConvertsInPlaceThroughTheSharedPoints)
{
    const auto speeds = withUnit("kph", {{0, 36}, {1, 72}});
    // This is a second series built on the same point objects. It is never converted itself, yet
    // it must read 10 and 20 afterwards, because 36 and 72 km/h are divided by 3.6 inside the
    // shared points.
    const auto sharing = MQStatsDataSerie::dataSerieWithPoints(speeds->serie()->dataPoints());
    speeds->convertToUnit(unit("mps"));
    expectNear(pairsOf(*speeds->serie()), {{0, 10}, {1, 20}}, "converted");
    EXPECT_EQ(keyOf(speeds->unit()), u"mps"_s);
    expectNear(pairsOf(*sharing), {{0, 10}, {1, 20}}, "a series sharing the points");

    // The same point object sits in the series at two positions. Converting once per position
    // would divide 36 by 3.6 twice and give about 2.78 instead of 10.
    const auto twice = MQStatsDataSerieWithUnit::dataSerieWithUnit(unit("kph"), std::make_shared<MQStatsDataSerie>());
    const auto point = MQStatsDataPoint::dataPointWithX(0, 36);
    twice->serie()->addDataPoint(point);
    twice->serie()->addDataPoint(point);
    twice->convertToUnit(unit("mps"));
    EXPECT_NEAR(point->y_data(), 10, 1e-9) << "a point held twice converts once";

    // A speed cannot become a time, so neither the values nor the unit may change. Changing only
    // the unit would relabel 10 m/s as 10 seconds.
    speeds->convertToUnit(unit("second"));
    expectNear(pairsOf(*speeds->serie()), {{0, 10}, {1, 20}}, "not convertible");
    EXPECT_EQ(keyOf(speeds->unit()), u"mps"_s);
}

TEST(MQStatsDataSerieWithUnit, ConvertsEachCoordinateOnlyWhereItsUnitConverts)
{
    struct Case {
        const char* unit;
        const char* xUnit;
        // A null target leaves that coordinate alone. The two coordinates are decided separately:
        // a missing or inconvertible unit on one side does not stop the other from converting.
        const char* toUnit;
        const char* toXUnit;
        Pairs expected;
        QString unitAfter;
        QString xUnitAfter;
    };
    // In the first row x goes from 1 and 2 minutes to 60 and 120 seconds, and y from 2 and 3
    // kilometres to 2000 and 3000 metres. The later rows take away one target or one source unit
    // at a time, or ask for targets of another kind, and the side affected keeps both its numbers
    // and its unit.
    const Case cases[] = {
        {"kilometer", "minute", "meter", "second", {{60, 2000}, {120, 3000}}, u"meter"_s, u"second"_s},
        {"kilometer", "minute", "meter", nullptr, {{1, 2000}, {2, 3000}}, u"meter"_s, u"minute"_s},
        {"kilometer", "minute", nullptr, "second", {{60, 2}, {120, 3}}, u"kilometer"_s, u"second"_s},
        {"kilometer", "minute", "kilometer", "minute", {{1, 2}, {2, 3}}, u"kilometer"_s, u"minute"_s},
        {"kilometer", "minute", "kph", "meter", {{1, 2}, {2, 3}}, u"kilometer"_s, u"minute"_s},
        {"kilometer", nullptr, "meter", "second", {{1, 2000}, {2, 3000}}, u"meter"_s, u"none"_s},
        {nullptr, "minute", "meter", "second", {{60, 2}, {120, 3}}, u"none"_s, u"second"_s},
        {nullptr, nullptr, "meter", "second", {{1, 2}, {2, 3}}, u"none"_s, u"none"_s},
    };
    for (const Case& c : cases) {
        const auto serie = withUnit(c.unit, {{1, 2}, {2, 3}});
        serie->setXUnit(c.xUnit ? unit(c.xUnit) : nullptr);
        serie->convertToUnit(c.toUnit ? unit(c.toUnit) : nullptr, c.toXUnit ? unit(c.toXUnit) : nullptr);
        const std::string what = std::string(c.unit ? c.unit : "none") + "/" + (c.xUnit ? c.xUnit : "none") +
                                 " to " + (c.toUnit ? c.toUnit : "none") + "/" + (c.toXUnit ? c.toXUnit : "none");
        expectNear(pairsOf(*serie->serie()), c.expected, what);
        EXPECT_EQ(keyOf(serie->unit()), c.unitAfter) << what;
        EXPECT_EQ(keyOf(serie->xUnit()), c.xUnitAfter) << what;
    }
}

TEST(MQStatsDataSerieWithUnit, AValueThatIsNotFiniteTakesTheLastOneWritten)
{
    struct Case {
        // Speed is 60 divided by the pace, so 5 gives 12 and 6 gives 10. A result that is not
        // finite repeats the previous y written, which turns 5, 0, 6 into 12, 12, 10. With no
        // earlier value to repeat, as when the first pace is 0, the result is 0.
        Pairs paces;
        Pairs speeds;
    };
    // A pace of 0 minutes per kilometre is an infinite speed.
    const Case cases[] = {
        {{{0, 5}, {1, 0}, {2, 6}}, {{0, 12}, {1, 12}, {2, 10}}},
        {{{0, 0}, {1, 6}}, {{0, 0}, {1, 10}}},
        {{{0, 5}, {1, 0}, {2, 0}, {3, kNaN}}, {{0, 12}, {1, 12}, {2, 12}, {3, 12}}},
    };
    for (const Case& c : cases) {
        const auto inPlace = withUnit("minperkm", c.paces);
        // The copy has to be taken before the in-place conversion below, which moves the receiver
        // itself to kph and would leave nothing to convert.
        const auto converted = inPlace->dataSerieConvertedToUnit(unit("kph"));
        ASSERT_TRUE(converted);
        expectNear(pairsOf(*converted->serie()), c.speeds, "a converted copy");
        inPlace->convertToUnit(unit("kph"));
        expectNear(pairsOf(*inPlace->serie()), c.speeds, "in place");
    }

    // The x values keep their own last value.
    const auto distances = withUnit("minperkm", {{1, 5}, {2, 0}});
    distances->setXUnit(unit("minperkm"));
    // x goes from 1 and 2 to 60 and 30. The second y is infinite and must repeat the earlier y,
    // 12; a single last value shared by both coordinates could have put an x such as 30 there.
    distances->convertToUnit(unit("kph"), unit("kph"));
    expectNear(pairsOf(*distances->serie()), {{60, 12}, {30, 12}}, "both coordinates");
}

TEST(MQStatsDataSerieWithUnit, ConvertedCopiesAreNewPointsOrTheReceiverOrNothing)
{
    const auto distances = withUnit("kilometer", {{1, 2}});
    // The third argument makes this a point with a z value, which is used below to check that a
    // converted copy keeps the point's type and its extra data.
    distances->serie()->addDataPointWithX(3, 4, 5);
    distances->setXUnit(unit("second"));
    const auto sharing = MQStatsDataSerie::dataSerieWithPoints(distances->serie()->dataPoints());

    // When the unit already matches, the receiver itself comes back rather than a copy, so
    // changing the result changes the original.
    EXPECT_EQ(distances->dataSerieConvertedToUnit(unit("kilometer")), distances);

    const auto meters = distances->dataSerieConvertedToUnit(unit("meter"));
    ASSERT_TRUE(meters);
    EXPECT_EQ(keyOf(meters->unit()), u"meter"_s);
    // The receiver's x unit is seconds, but the converted copy carries none. A caller that needs
    // it must set it again.
    EXPECT_FALSE(meters->xUnit());
    EXPECT_EQ(pairsOf(*meters->serie()), (Pairs{{1, 2000}, {3, 4000}}));
    EXPECT_NE(meters->dataPointAtIndex(0), distances->dataPointAtIndex(0));
    const auto multi = std::dynamic_pointer_cast<MQStatsDataPointMulti>(meters->dataPointAtIndex(1));
    ASSERT_TRUE(multi);
    // Only y is converted: it goes from 4 to 4000 while z stays 5.
    EXPECT_EQ(multi->z_data(), 5);
    // Unlike convertToUnit, the copying form leaves the receiver's points untouched, so a series
    // sharing them still reads kilometres.
    EXPECT_EQ(pairsOf(*sharing), (Pairs{{1, 2}, {3, 4}}));
    EXPECT_EQ(keyOf(distances->unit()), u"kilometer"_s);

    // Null is the answer for a target of another kind, for a null target and for a receiver
    // without a unit, so the result must be checked before use.
    EXPECT_FALSE(distances->dataSerieConvertedToUnit(unit("second")));
    EXPECT_FALSE(distances->dataSerieConvertedToUnit(nullptr));
    EXPECT_FALSE(withUnit(nullptr, {{1, 2}})->dataSerieConvertedToUnit(unit("meter")));

    // A receiver held by no shared pointer answers a wrapper of its own points and units.
    MQStatsDataSerieWithUnit onStack(unit("meter"), distances->serie());
    onStack.setXUnit(unit("second"));
    const auto same = onStack.dataSerieConvertedToUnit(unit("meter"));
    ASSERT_TRUE(same);
    // The new wrapper refers to the same series object, so its points are shared with the receiver
    // and not duplicated.
    EXPECT_EQ(same->serie(), distances->serie());
    EXPECT_EQ(keyOf(same->xUnit()), u"second"_s);
}

TEST(MQStatsDataSerieWithUnit, NumbersBringTheSeriesToTheirCommonUnitFirst)
{
    const auto distances = withUnit("meter", {{0, 500}, {1, 1500}});
    const auto sharing = MQStatsDataSerie::dataSerieWithPoints(distances->serie()->dataPoints());
    // The common unit of metre and kilometre is the kilometre, so the series is converted first,
    // 500 becoming 0.5 and 1500 becoming 1.5, and then the number is appended as 1. Appending
    // before converting would turn that 1 into 0.001.
    distances->addNumberWithUnitForX(MQNumberWithUnit(unit("kilometer"), 1), 2);
    EXPECT_EQ(keyOf(distances->unit()), u"kilometer"_s);
    expectNear(pairsOf(*distances->serie()), {{0, 0.5}, {1, 1.5}, {2, 1}}, "meter and a kilometer");
    // The sharing series sees the converted values but not the third point: the point objects are
    // shared, the list that holds them is not.
    expectNear(pairsOf(*sharing), {{0, 0.5}, {1, 1.5}}, "the shared points");

    // Already in the common unit: the number is expressed in it.
    distances->addNumberWithUnitForDate(MQNumberWithUnit(unit("meter"), 250), 3);
    EXPECT_EQ(keyOf(distances->unit()), u"kilometer"_s);
    expectNear(pairsOf(*distances->serie()), {{0, 0.5}, {1, 1.5}, {2, 1}, {3, 0.25}}, "a meter number");
}

// Taken in, 60 seconds read as 60 metres.
TEST(MQStatsDataSerieWithUnit, ANumberInAUnitThatDoesNotConvertIsRefused)
{
    struct Case {
        const char* serieUnit;
        const char* numberUnit;
        bool added;
    };
    // Refusal needs two units that do not convert into each other. If either the series or the
    // number has no unit, there is nothing to contradict and the number is added.
    const Case cases[] = {
        {"meter", "second", false},
        {"kph", "meter", false},
        {"meter", "kilometer", true},
        {"meter", nullptr, true},
        {nullptr, "second", true},
    };
    for (const Case& c : cases) {
        for (const bool atDate : {true, false}) {
            const std::string label = std::string(c.serieUnit ? c.serieUnit : "none") + " takes "
                                      + (c.numberUnit ? c.numberUnit : "none") + (atDate ? " at a date" : " at x");
            // Declared inside the loop so that the count of refusal lines below covers this one
            // addition and not earlier rows.
            LogCapture log;
            const auto serie = withUnit(c.serieUnit, {{0, 1}});
            const MQNumberWithUnit number(c.numberUnit ? unit(c.numberUnit) : nullptr, 60);
            if (atDate)
                serie->addNumberWithUnitForDate(number, 10);
            else
                serie->addNumberWithUnitForX(number, 10);
            EXPECT_EQ(serie->count(), c.added ? 2 : 1) << label;
            if (!c.added) {
                // Only refused rows get here, and both of them name a series unit, so the key is
                // not null. A refusal must leave the unit and the existing point as they were.
                EXPECT_EQ(keyOf(serie->unit()), QString::fromLatin1(c.serieUnit)) << label;
                EXPECT_EQ(pairsOf(*serie->serie()), (Pairs{{0, 1}})) << label;
            }
            const QStringList refusals = log.linesContaining(u"refused: it does not convert"_s);
            // A refusal is logged exactly once, as an error that names the number's unit; an
            // accepted number logs no refusal.
            EXPECT_EQ(refusals.size(), c.added ? 0 : 1) << label;
            for (const QString& line : refusals) {
                EXPECT_TRUE(line.contains(u"ERR"_s)) << line.toStdString();
                EXPECT_TRUE(line.contains(QString::fromLatin1(c.numberUnit))) << line.toStdString();
            }
        }
    }
}

TEST(MQStatsDataSerieWithUnit, ANumberThatIsNotFiniteIsAddedAtXButNotAtADate)
{
    struct Case {
        double value;
        bool atDate;
        // Includes the point the series starts with, so 1 means the number was dropped and 2 means
        // it was added.
        qsizetype countAfter;
    };
    const Case cases[] = {
        {kInf, true, 1}, {kNaN, true, 1}, {4, true, 2}, {kInf, false, 2}, {kNaN, false, 2}, {4, false, 2},
    };
    for (const Case& c : cases) {
        const auto serie = withUnit("meter", {{0, 1}});
        const MQNumberWithUnit number(unit("meter"), c.value);
        if (c.atDate)
            serie->addNumberWithUnitForDate(number, 10);
        else
            serie->addNumberWithUnitForX(number, 10);
        EXPECT_EQ(serie->count(), c.countAfter) << c.value << (c.atDate ? " at a date" : " at x");
    }
    // A pace of 0 is an infinite speed in a speed series.
    const auto speeds = withUnit("kph", {});
    // The number itself, 0, is finite; it becomes infinite only when expressed in kph. The
    // finiteness check therefore has to look at the converted value, not at the one passed in.
    speeds->addNumberWithUnitForDate(MQNumberWithUnit(unit("minperkm"), 0), 1);
    EXPECT_EQ(speeds->count(), 0);
}

TEST(MQStatsDataSerieWithUnit, CommonUnitAndGlobalSystemConversions)
{
    const auto meters = withUnit("meter", {{0, 1000}});
    // The same unit, no unit and an inconvertible unit all leave the series as it is. That is why
    // the pairs can be compared exactly afterwards.
    meters->convertToCommonUnitWith(unit("meter"));
    meters->convertToCommonUnitWith(nullptr);
    meters->convertToCommonUnitWith(unit("second"));
    EXPECT_EQ(keyOf(meters->unit()), u"meter"_s);
    EXPECT_EQ(pairsOf(*meters->serie()), (Pairs{{0, 1000}}));

    // The kilometre wins over the metre whichever of the two the receiver holds: here the series
    // stays put, while the metre series below is converted from 1000 to 1.
    const auto kilometers = withUnit("kilometer", {{0, 2}});
    kilometers->convertToCommonUnitWith(unit("meter"));
    EXPECT_EQ(keyOf(kilometers->unit()), u"kilometer"_s);
    meters->convertToCommonUnitWith(unit("kilometer"));
    EXPECT_EQ(keyOf(meters->unit()), u"kilometer"_s);
    EXPECT_EQ(pairsOf(*meters->serie()), (Pairs{{0, 1}}));

    // Must stay in scope until the end of the test, since convertToGlobalSystem reads the
    // process-wide setting when it is called.
    const GlobalSystemGuard imperial(MQUnit::kSystemImperial);
    const auto run = withUnit("kilometer", {{1000, 10}});
    run->setXUnit(unit("meter"));
    run->convertToGlobalSystem();
    EXPECT_EQ(keyOf(run->unit()), u"mile"_s);
    EXPECT_EQ(keyOf(run->xUnit()), u"yard"_s);
    // Each coordinate goes to the imperial counterpart of its own unit: 1000 m is about 1093.6
    // yards on x, and 10 km is about 6.21 miles on y.
    expectNear(pairsOf(*run->serie()), {{1000 / 0.9144, 10000 / 1609.344}}, "imperial");
    const auto unitless = withUnit(nullptr, {{1, 1}});
    unitless->convertToGlobalSystem();
    EXPECT_FALSE(unitless->unit());
}

TEST(MQStatsDataSerieWithUnit, StatisticsCarryTheUnitsOver)
{
    using Wrapped = std::function<std::shared_ptr<MQStatsDataSerieWithUnit>(MQStatsDataSerieWithUnit&)>;
    using Plain = std::function<std::shared_ptr<MQStatsDataSerie>(MQStatsDataSerie&)>;
    // Pairs each statistic of the wrapper with the plain series call it should agree with. The
    // plain result serves as the expected value, so the table holds no numbers of its own and
    // checks only that the points match and the units carry over.
    struct Case {
        const char* name;
        Wrapped withUnits;
        Plain plain;
        // The y unit is kept by every statistic listed, but the histogram and the non-zero filter
        // return a series without an x unit.
        bool keepsXUnit;
    };
    // Holds an exact zero at x 1, a tiny 1e-9 at x 3 and nothing at x 5, to give the filter
    // differing cases against the points below.
    const auto other = serieOf({{0, 1}, {1, 0}, {2, 3}, {3, 1e-9}, {4, 2}});
    const Case cases[] = {
        {"movingAverage", [](auto& s) { return s.movingAverage(2); }, [](auto& s) { return s.movingAverage(2); }, true},
        {"histogramWith", [](auto& s) { return s.histogramWith(3); }, [](auto& s) { return s.histogramWith(3); }, false},
        {"summedBy",
         [](auto& s) { return s.summedBy(2); },
         [](auto& s) { return s.summedSerieByUnit(2, 0); },
         true},
        {"filledForUnit",
         [](auto& s) { return s.filledForUnit(2); },
         [](auto& s) { return s.filledSerieForUnit(2, 0); },
         true},
        {"cumulative", [](auto& s) { return s.cumulative(); }, [](auto& s) { return s.cumulativeValue(); }, true},
        {"filterForNonZeroIn",
         [other](auto& s) { return s.filterForNonZeroIn(*other); },
         [other](auto& s) { return s.filterForNonZeroIn(*other); },
         false},
    };
    // Deliberately out of x order, because callers may add points in any order.
    const Pairs points{{4, 8}, {0, 1}, {1, 4}, {2, 2}, {3, 6}, {5, 3}};
    for (const Case& c : cases) {
        const auto serie = withUnit("kph", points);
        serie->setXUnit(unit("second"));
        const auto result = c.withUnits(*serie);
        ASSERT_TRUE(result) << c.name;
        // Computed on a fresh series, so that anything the wrapper's call does to its own points
        // cannot affect the expected result.
        const auto expected = c.plain(*serieOf(points));
        ASSERT_TRUE(expected) << c.name;
        // Without this, two empty results would compare equal and the case would prove nothing.
        EXPECT_GT(result->count(), 0) << c.name;
        EXPECT_EQ(pairsOf(*result->serie()), pairsOf(*expected)) << c.name;
        EXPECT_EQ(result->unit(), unit("kph")) << c.name;
        EXPECT_EQ(keyOf(result->xUnit()), c.keepsXUnit ? u"second"_s : u"none"_s) << c.name;
    }

    // Where the statistic answers nothing, so does the series with unit.
    EXPECT_FALSE(withUnit("kph", points)->histogramWith(0));
    EXPECT_FALSE(withUnit("kph", {{0, 1}})->summedBy(2));
    EXPECT_FALSE(withUnit("kph", {{0, 1}})->filledForUnit(2));
}

TEST(MQStatsDataSerieWithUnit, BucketsAreTakenInTheSeriesUnit)
{
    // Speeds in km/h over seconds; bands from 0 and from 18 km/h (5 m/s).
    const auto speeds = withUnit("kph", {{0, 10}, {10, 20}, {30, 10}, {40, 0}});
    struct Case {
        const char* name;
        std::shared_ptr<MQStatsDataSerieWithUnit> buckets;
        Pairs expected;
    };
    // The bounds have to be brought to the series unit first. Read as km/h, a bound of 5 would put
    // all 40 seconds in the upper band. Bounds that cannot be converted give an empty series, not
    // null, and it still carries the units.
    const Case cases[] = {
        {"the same unit", withUnit("kph", {{0, 0}, {1, 18}}), {{0, 20}, {1, 20}}},
        {"a convertible unit", withUnit("mps", {{0, 0}, {1, 5}}), {{0, 20}, {1, 20}}},
        {"an inconvertible unit", withUnit("meter", {{0, 0}, {1, 5}}), {}},
        {"no unit", withUnit(nullptr, {{0, 0}, {1, 5}}), {}},
    };
    for (const Case& c : cases) {
        const auto buckets = speeds->bucketWith(*c.buckets);
        ASSERT_TRUE(buckets) << c.name;
        expectNear(pairsOf(*buckets->serie()), c.expected, c.name);
        EXPECT_EQ(buckets->unit(), unit("kph")) << c.name;
        EXPECT_EQ(buckets->xUnit(), unit("kph")) << c.name;
    }
    const auto mps = withUnit("mps", {{0, 0}, {1, 5}});
    speeds->bucketWith(*mps);
    // The bucket series is an input only: its bounds are converted for the calculation, but its
    // own points and unit must not change.
    EXPECT_EQ(pairsOf(*mps->serie()), (Pairs{{0, 0}, {1, 5}}));
    EXPECT_EQ(keyOf(mps->unit()), u"mps"_s);

    const LogCapture log;
    // Bounds that descend, 18 then 0, give null, unlike the inconvertible bounds above that give
    // an empty series. Callers have to handle both.
    EXPECT_FALSE(speeds->bucketWith(*withUnit("kph", {{0, 18}, {1, 0}})));
}

TEST(MQStatsDataSerieWithUnit, ReduceToCommonRangeConvertsBothFirst)
{
    const auto first = withUnit("meter", {{2, 2000}, {0, 1000}, {1, 1500}});
    const auto second = withUnit("kilometer", {{1, 7}, {3, 8}, {2, 9}});
    // Both series are changed in place. The metre series moves to kilometres, then both are cut to
    // the overlap of their x values: 0 to 2 and 1 to 3 leave 1 to 2. The points come out in x
    // order although they went in unsorted.
    MQStatsDataSerieWithUnit::reduceToCommonRange(first, second);
    EXPECT_EQ(keyOf(first->unit()), u"kilometer"_s);
    EXPECT_EQ(keyOf(second->unit()), u"kilometer"_s);
    EXPECT_EQ(pairsOf(*first->serie()), (Pairs{{1, 1.5}, {2, 2}}));
    EXPECT_EQ(pairsOf(*second->serie()), (Pairs{{1, 7}, {2, 9}}));

    const auto alone = withUnit("meter", {{1, 1}});
    // With no second series there is no common range, so the first one is emptied rather than left
    // alone.
    MQStatsDataSerieWithUnit::reduceToCommonRange(alone, nullptr);
    EXPECT_EQ(alone->count(), 0);
}

TEST(MQStatsDataSerieWithUnit, ArchiveKeepsTheSeriesAndTheUnitKey)
{
    const auto serie = withUnit("minperkm", {{1, 5}, {2, 4.5}});
    serie->serie()->addDataPointWithX(3, 4, 7);
    serie->setXUnit(unit("second"));

    KeyedArchiver archiver;
    serie->encodeWithCoder(archiver);
    // The unit is stored as its key, not as an object. Reading looks the key up again, which is
    // why the restored unit is the same object as unit("minperkm").
    EXPECT_EQ(archiver.map().value(u"unit"_s).toString(), u"minperkm"_s);
    const std::optional<KeyedUnarchiver> unarchiver =
        KeyedUnarchiver::unarchiverForReadingFromData(archiver.encodedData());
    ASSERT_TRUE(unarchiver);
    const auto restored = MQStatsDataSerieWithUnit::dataSerieWithCoder(*unarchiver);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->unit(), unit("minperkm"));
    // The x unit does not survive the round trip, although it was set before encoding.
    EXPECT_FALSE(restored->xUnit());
    EXPECT_TRUE(restored->serie()->isEqualToSerie(*serie->serie()));
    EXPECT_TRUE(std::dynamic_pointer_cast<MQStatsDataPointMulti>(restored->dataPointAtIndex(2)));

    KeyedArchiver withoutUnit;
    withUnit(nullptr, {{1, 2}})->encodeWithCoder(withoutUnit);
    // A missing unit is written as no entry at all, and reading accepts an archive without that
    // entry.
    EXPECT_FALSE(withoutUnit.map().contains(u"unit"_s));
    const auto readWithoutUnit = MQStatsDataSerieWithUnit::dataSerieWithCoder(KeyedUnarchiver(withoutUnit.map()));
    ASSERT_TRUE(readWithoutUnit);
    EXPECT_FALSE(readWithoutUnit->unit());
    EXPECT_EQ(readWithoutUnit->count(), 1);
}

TEST(MQStatsDataSerieWithUnit, UnknownUnitsReadAsNoUnitAndDamagedArchivesAsNothing)
{
    KeyedArchiver good;
    withUnit("meter", {{1, 2}})->encodeWithCoder(good);
    const QCborMap archived = good.map();
    // Builds an archive that differs from the good one in a single entry. The map is copied on
    // each call so that changes do not add up, and an undefined value means the entry is removed.
    const auto changed = [&archived](const QString& key, const QCborValue& value) {
        QCborMap map = archived;
        if (value.isUndefined())
            map.remove(key);
        else
            map.insert(key, value);
        return KeyedUnarchiver(map);
    };

    // A unit entry that cannot be resolved, whether an unknown key or a value of the wrong type,
    // costs only the unit: the points are still read.
    for (const QCborValue& key : {QCborValue(u"parsec"_s), QCborValue(12), QCborValue(u""_s)}) {
        const auto read = MQStatsDataSerieWithUnit::dataSerieWithCoder(changed(u"unit"_s, key));
        ASSERT_TRUE(read) << key.toDiagnosticNotation().toStdString();
        EXPECT_FALSE(read->unit()) << key.toDiagnosticNotation().toStdString();
        EXPECT_EQ(read->count(), 1);
    }

    // Keeps the series map itself valid and replaces just its point list with a string, so the
    // failure has to be found one level down and passed up.
    QCborMap damagedSerie = archived.value(u"serie"_s).toMap();
    damagedSerie.insert(u"dataPoints"_s, u"points"_s);
    // The cases are, in order, a missing series, one that is not a map and one with broken
    // contents. A wrapper without readable points is of no use, so here the whole read gives null,
    // unlike with a bad unit.
    for (const QCborValue& serie : {QCborValue(), QCborValue(u"serie"_s), QCborValue(damagedSerie)})
        EXPECT_FALSE(MQStatsDataSerieWithUnit::dataSerieWithCoder(changed(u"serie"_s, serie)))
            << serie.toDiagnosticNotation().toStdString();
    EXPECT_FALSE(MQStatsDataSerieWithUnit::dataSerieWithCoder(KeyedUnarchiver()));
}
