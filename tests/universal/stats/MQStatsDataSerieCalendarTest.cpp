/*
 * Checks how MQStatsDataSerie groups dated points by calendar period: statistics per period,
 * points overlaid from the start of their period, and running totals split by the dates of a
 * second series. Small cases have hand-written expectations, while a long pseudo-random series is
 * checked against a plain two-pass computation whose periods come from Qt's time zones. Helpers
 * turn series into vectors and maps of numbers, so that comparisons go by value and not by
 * pointer. Dates are seconds held in doubles, and a period is named by the time stamp of its
 * start.
 */
#include "DateTestSupport.h"
#include "GregorianCalendar.h"
#include "LogCapture.h"
#include "MQStatsDataSerie.h"

#include <QDate>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using DateTestSupport::timeStamp;

namespace {

// The initialiser runs before main(), so the environment is registered before any test starts.
// GoogleTest owns the object from then on, and the pointer must not be deleted here.
const auto* const fixedDates = testing::AddGlobalTestEnvironment(new DateTestSupport::FixedDateDefaults);

constexpr double kDay = 86400;
constexpr double kHour = 3600;
// In alphabetical order, because it is compared with QMap::keys(), which comes sorted.
const QStringList kStatistics{QStringLiteral("average"), QStringLiteral("count"), QStringLiteral("max"),
                              QStringLiteral("min"),     QStringLiteral("std"),   QStringLiteral("sum")};

using Points = std::vector<std::pair<double, double>>;

// Points are added in the order given, sorted or not; several tests depend on unsorted input.
std::shared_ptr<MQStatsDataSerie> serieOf(const Points& points)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    for (const auto& point : points)
        serie->addDataPointWithX(point.first, point.second);
    return serie;
}

Points pointsOf(const MQStatsDataSerie& serie)
{
    Points points;
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie)
        points.emplace_back(point->x_data(), point->y_data());
    return points;
}

std::vector<double> xsOf(const MQStatsDataSerie& serie)
{
    std::vector<double> xs;
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie)
        xs.push_back(point->x_data());
    return xs;
}

std::vector<double> ysOf(const MQStatsDataSerie& serie)
{
    std::vector<double> ys;
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie)
        ys.push_back(point->y_data());
    return ys;
}

// Time stamps count seconds from a zero that lies 978307200 seconds after the Unix epoch.
// toDateTime() adds the same number back, so the two undo each other.
double toTimeStamp(const QDateTime& dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0 - 978307200.0;
}

QDateTime toDateTime(double date, const QTimeZone& zone)
{
    // Rounded, because the product can land just below a whole millisecond and a plain cast would
    // then lose that millisecond.
    return QDateTime::fromMSecsSinceEpoch(qRound64((date + 978307200.0) * 1000.0), zone);
}

// Deterministic pseudo-random numbers in [0, 1).
class Sequence {
public:
    double next()
    {
        // Unsigned arithmetic wraps at 2^64, which serves as the modulus of this generator.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Shifting by 11 leaves 53 bits, which a double holds exactly, and the divisor is 2^53;
        // the largest result is therefore just under 1.
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }

private:
    // A fixed seed gives the same points on each run, so a failure can be repeated.
    uint64_t m_state = 42;
};

// The statistics of one period, computed the plain way: two passes over its values.
struct Expected {
    double sum = 0;
    double count = 0;
    double average = 0;
    double std = 0;
    // The infinities make the first value replace both limits.
    double max = -std::numeric_limits<double>::infinity();
    double min = std::numeric_limits<double>::infinity();
};

// Needs at least one value. For {2, 4} the average is 3, the squares add up to 2 and std is the
// root of 2 / 1, about 1.414.
Expected twoPass(const std::vector<double>& values)
{
    Expected expected;
    for (const double y : values) {
        expected.sum += y;
        expected.max = std::max(expected.max, y);
        expected.min = std::min(expected.min, y);
    }
    expected.count = static_cast<double>(values.size());
    expected.average = expected.sum / expected.count;
    double squares = 0;
    for (const double y : values)
        squares += (y - expected.average) * (y - expected.average);
    // Divides by one less than the count, the sample form. A single value gives 0 / 0, which is
    // not a number, and expectStatistics() expects the same of the series.
    expected.std = std::sqrt(squares / (expected.count - 1));
    return expected;
}

void expectStatistics(const QMap<QString, std::shared_ptr<MQStatsDataSerie>>& results,
                      const std::map<double, std::vector<double>>& periods, double relativeTolerance,
                      const char* name)
{
    // An ASSERT leaves only this helper and not the test that called it. It is still needed here,
    // as the lines below look up each statistic by name.
    ASSERT_EQ(results.keys(), kStatistics) << name;
    std::vector<double> starts;
    // std::map runs through its keys in ascending order, so the results must list their periods by
    // date as well.
    for (const auto& period : periods)
        starts.push_back(period.first);
    // Equal lists of starts also mean equal lengths, which makes index i below valid in each
    // series.
    for (const QString& statistic : kStatistics)
        ASSERT_EQ(xsOf(*results[statistic]), starts) << name << " " << statistic.toStdString();
    qsizetype i = 0;
    for (const auto& period : periods) {
        const Expected expected = twoPass(period.second);
        const auto near = [&](const char* statistic, double value) {
            const double actual = results[QString::fromLatin1(statistic)]->dataPointAtIndex(i)->y_data();
            // Not-a-number differs even from itself, so EXPECT_NEAR could never accept it and it
            // needs a test of its own.
            if (std::isnan(value)) {
                EXPECT_TRUE(std::isnan(actual)) << name << " " << statistic << " period " << i;
            } else {
                // The small absolute part keeps the tolerance above zero when the expected value
                // is 0, such as the std of equal values.
                EXPECT_NEAR(actual, value, relativeTolerance * std::fabs(value) + 1e-12)
                    << name << " " << statistic << " period " << i;
            }
        };
        near("sum", expected.sum);
        near("count", expected.count);
        near("average", expected.average);
        near("std", expected.std);
        near("max", expected.max);
        near("min", expected.min);
        ++i;
    }
}

}

TEST(MQStatsDataSerieCalendar, OnePointPerMonthGivesOnePointPerMonthInEachStatistic)
{
    Points points;
    std::vector<double> starts;
    for (int month = 1; month <= 6; ++month) {
        // The values are 1.5, 3, 4.5 and so on up to 9, one in the middle of each month. With one
        // value per period, sum, average, max and min must all equal it.
        points.emplace_back(timeStamp(2021, month, 10, 15), month * 1.5);
        starts.push_back(timeStamp(2021, month, 1));
    }
    const auto results = serieOf(points)->aggregatedStatsByCalendarUnit(CalendarUnitMonth, std::nullopt,
                                                                        GregorianCalendar::currentCalendar());
    ASSERT_EQ(results.keys(), kStatistics);
    for (const QString& statistic : kStatistics)
        EXPECT_EQ(xsOf(*results[statistic]), starts) << statistic.toStdString();
    EXPECT_EQ(ysOf(*results[QStringLiteral("sum")]), (std::vector<double>{1.5, 3, 4.5, 6, 7.5, 9}));
    EXPECT_EQ(ysOf(*results[QStringLiteral("count")]), (std::vector<double>(6, 1)));
    EXPECT_EQ(ysOf(*results[QStringLiteral("max")]), ysOf(*results[QStringLiteral("min")]));
    EXPECT_EQ(ysOf(*results[QStringLiteral("average")]), ysOf(*results[QStringLiteral("sum")]));
    // One value has no sample deviation, so the period keeps its place in the series with a std
    // that is not a number.
    for (const double std : ysOf(*results[QStringLiteral("std")]))
        EXPECT_TRUE(std::isnan(std));
}

// A value that is not a number, first in its period or not, is neither the
// largest nor the smallest of it; a period of nothing else has none.
TEST(MQStatsDataSerieCalendar, MaxAndMinPassOverValuesThatAreNotNumbers)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> values;
        double max;
        double min;
    };
    // The odd value stands first, in the middle and last. First is the hard place: a maximum
    // started from it would stay there, since comparisons with it are false.
    const Case cases[] = {
        {{kNaN, 3, 1}, 3, 1},
        {{2, kNaN, 5}, 5, 2},
        {{4, 1, kNaN}, 4, 1},
        {{kNaN, kNaN}, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        Points points;
        // Days start at 2 March, so the values share one month and form a single period.
        for (std::size_t day = 0; day < c.values.size(); ++day)
            points.emplace_back(timeStamp(2021, 3, static_cast<int>(day) + 2, 12), c.values[day]);
        const auto results = serieOf(points)->aggregatedStatsByCalendarUnit(CalendarUnitMonth, std::nullopt,
                                                                            GregorianCalendar::currentCalendar());
        const std::vector<double> max = ysOf(*results[QStringLiteral("max")]);
        const std::vector<double> min = ysOf(*results[QStringLiteral("min")]);
        // Asserted, because front() on an empty vector is undefined.
        ASSERT_EQ(max.size(), 1u);
        ASSERT_EQ(min.size(), 1u);
        if (std::isnan(c.max)) {
            EXPECT_TRUE(std::isnan(max.front()));
            EXPECT_TRUE(std::isnan(min.front()));
        } else {
            EXPECT_EQ(max.front(), c.max) << c.values.front();
            EXPECT_EQ(min.front(), c.min) << c.values.front();
        }
    }
}

TEST(MQStatsDataSerieCalendar, AggregationByWeekYearAndReference)
{
    const double ref = timeStamp(2021, 3, 15);
    struct Case {
        const char* name;
        uint64_t unit;
        std::optional<double> reference;
        Points points;
        // Start of each expected period, with the values that belong in it.
        std::map<double, std::vector<double>> periods;
    };
    // Weeks start on Sunday in this calendar: midnight of 21 March opens a new week, and the week
    // of 28 March, without points, gives no period; nor does the year 2020. A reference also
    // counts backwards: from 15 March, both 20 January and 14 February at 23:00 fall in the month
    // that starts on 15 January. Unit 16 is handled as months.
    const Case cases[] = {
        {"weeks, unsorted input",
         CalendarUnitWeekOfYear,
         std::nullopt,
         {{timeStamp(2021, 3, 21), 4}, {timeStamp(2021, 3, 17, 9), 2}, {timeStamp(2021, 4, 10, 23), 7},
          {timeStamp(2021, 3, 18, 22), 4}, {timeStamp(2021, 3, 27, 12), 5}},
         {{timeStamp(2021, 3, 14), {2, 4}}, {timeStamp(2021, 3, 21), {4, 5}}, {timeStamp(2021, 4, 4), {7}}}},
        {"years",
         CalendarUnitYear,
         std::nullopt,
         {{timeStamp(2019, 2, 1), 1}, {timeStamp(2019, 12, 31, 23, 59), 3}, {timeStamp(2021, 1, 1), 8},
          {timeStamp(2021, 7, 1), -2}, {timeStamp(2021, 8, 1), 6}},
         {{timeStamp(2019, 1, 1), {1, 3}}, {timeStamp(2021, 1, 1), {8, -2, 6}}}},
        {"months from a reference",
         CalendarUnitMonth,
         ref,
         {{timeStamp(2021, 1, 20), 1}, {timeStamp(2021, 2, 14, 23), 2}, {timeStamp(2021, 3, 20), 3}},
         {{timeStamp(2021, 1, 15), {1, 2}}, {ref, {3}}}},
        // The first date at the reference: no empty period before it.
        {"first date at the reference",
         CalendarUnitMonth,
         ref,
         {{ref, 1}, {ref + kDay, 2}, {timeStamp(2021, 4, 15), 5}},
         {{ref, {1, 2}}, {timeStamp(2021, 4, 15), {5}}}},
        {"unsupported unit gives months",
         16,
         std::nullopt,
         {{timeStamp(2021, 5, 9), 1}, {timeStamp(2021, 5, 30), 2}, {timeStamp(2021, 6, 1), 3}},
         {{timeStamp(2021, 5, 1), {1, 2}}, {timeStamp(2021, 6, 1), {3}}}},
    };
    const auto calendar = GregorianCalendar::currentCalendar();
    for (const Case& c : cases) {
        const LogCapture log;
        const auto serie = serieOf(c.points);
        const auto results = serie->aggregatedStatsByCalendarUnit(c.unit, c.reference, calendar);
        expectStatistics(results, c.periods, 1e-12, c.name);
        // Grouping needs the points by date, yet the call must not sort the series itself; the
        // first case is out of order and would show it.
        EXPECT_EQ(pointsOf(*serie), c.points) << "the receiver keeps its order: " << c.name;
    }
}

TEST(MQStatsDataSerieCalendar, EmptySeriesAndDatesOutsideTheCalendar)
{
    const auto calendar = GregorianCalendar::currentCalendar();
    const MQStatsDataSerie empty;
    // Without points the six statistics are still present, each as an empty series, so callers can
    // look them up without checking first.
    const auto results = empty.aggregatedStatsByCalendarUnit(CalendarUnitMonth, std::nullopt, calendar);
    ASSERT_EQ(results.keys(), kStatistics);
    for (const QString& statistic : kStatistics)
        EXPECT_EQ(results[statistic]->count(), 0) << statistic.toStdString();
    EXPECT_TRUE(empty.rescaleWithinCalendarUnit(CalendarUnitMonth, false, std::nullopt, calendar).isEmpty());
    EXPECT_TRUE(empty.rescaleWithinCalendarUnit(CalendarUnitMonth, true, std::nullopt, calendar).isEmpty());

    // Dates the calendar cannot place are left out, with a line in the log.
    const LogCapture log;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The bad dates carry large values on purpose: had one been counted, the sum would be far from
    // 1 + 3 and the maximum far from 3.
    const auto serie = serieOf({{-infinity, 100}, {timeStamp(2021, 5, 9), 1}, {nan, 50}, {timeStamp(2021, 5, 19), 3},
                                {infinity, 70}});
    expectStatistics(serie->aggregatedStatsByCalendarUnit(CalendarUnitMonth, std::nullopt, calendar),
                     {{timeStamp(2021, 5, 1), {1, 3}}}, 1e-12, "outside the calendar");
    const auto overlay = serie->rescaleWithinCalendarUnit(CalendarUnitMonth, true, std::nullopt, calendar);
    // Merged points are filed under the first date that has a place in the calendar, so minus
    // infinity, though the smallest, must not become the key.
    ASSERT_EQ(overlay.keys(), QList<double>{timeStamp(2021, 5, 9)});
    // Measured from 1 May: the 9th is 8 days on and the 19th is 18.
    EXPECT_EQ(pointsOf(*overlay.first()), (Points{{8 * kDay, 1}, {18 * kDay, 3}}));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("outside the calendar, ignored")).isEmpty());
}

// Every period's statistics against a plain two-pass loop over the points of that
// period, the periods found with Qt's time-zone data; values far from 0 with a small
// spread, as time stamps are, must keep their standard deviation.
TEST(MQStatsDataSerieCalendar, StatisticsMatchAPlainLoopAcrossClockChanges)
{
    const QTimeZone paris("Europe/Paris");
    const auto calendar = std::make_shared<GregorianCalendar>(QStringLiteral("fr_FR"), QStringLiteral("Europe/Paris"));
    struct Case {
        const char* name;
        uint64_t unit;
        double offset;
        double spread;
        double tolerance;
    };
    // The large offsets guard against taking the variance as a difference of large squares. Near
    // 1e9 a square is about 1e18, where neighbouring doubles are 128 apart, while the variance
    // sought for a spread of 1 is only about 0.08.
    const Case cases[] = {
        {"months", CalendarUnitMonth, 0, 100, 1e-10},
        {"weeks", CalendarUnitWeekOfYear, -50, 10, 1e-10},
        {"years", CalendarUnitYear, 3, 1, 1e-10},
        // The oracle's own mean is off by up to an ulp of the offset, which costs it about 1e-9 of the std.
        {"months far from zero", CalendarUnitMonth, 1e9, 1, 1e-7},
        {"weeks of time stamps", CalendarUnitWeekOfYear, 6.5e8, 0.01, 1e-7},
    };
    // Weeks start on Monday here, as dayOfWeek() is 1 for Monday: a Wednesday gives 3 and goes
    // back two days. That differs from the Sunday weeks of the tests with the current calendar.
    const auto periodStart = [&paris](uint64_t unit, double date) {
        const QDate day = toDateTime(date, paris).date();
        QDate start = day.addDays(1 - day.dayOfWeek());
        if (unit == CalendarUnitMonth)
            start = QDate(day.year(), day.month(), 1);
        else if (unit == CalendarUnitYear)
            start = QDate(day.year(), 1, 1);
        // Asks the zone for the start of the day, so the offset in force on that date is used,
        // winter or summer.
        return toTimeStamp(start.startOfDay(paris));
    };
    for (const Case& c : cases) {
        // Made anew in each case, so that the cases share the same dates and differ only in unit
        // and values.
        Sequence random;
        // One point alone in its week, month and year: its std is not a number, for the oracle too (0 / 0).
        Points points{{toTimeStamp(QDateTime(QDate(2018, 6, 15), QTime(12, 0), paris)), c.offset}};
        const double to = toTimeStamp(QDateTime(QDate(2022, 1, 10), QTime(0, 0), paris));
        // Steps are from 2 to just under 22 hours, which puts points on both sides of the spring
        // and autumn clock changes of 2020 and 2021 and near many period starts.
        for (double date = toTimeStamp(QDateTime(QDate(2020, 1, 1), QTime(0, 0), paris)); date < to;
             date += 2 * kHour + random.next() * 20 * kHour)
            points.emplace_back(date, c.offset + c.spread * random.next());
        // Built from the definition of a period alone, without using the class under test.
        std::map<double, std::vector<double>> periods;
        for (const auto& point : points)
            periods[periodStart(c.unit, point.first)].push_back(point.second);
        const auto results = serieOf(points)->aggregatedStatsByCalendarUnit(c.unit, std::nullopt, calendar);
        expectStatistics(results, periods, c.tolerance, c.name);
        // Written as "not below zero" so that the lone point of 2018 passes: a comparison with
        // not-a-number is false, and EXPECT_GE would fail on it.
        for (const double std : ysOf(*results[QStringLiteral("std")]))
            EXPECT_FALSE(std < 0) << c.name;
    }
}

TEST(MQStatsDataSerieCalendar, OverlayMeasuresFromEachPeriodStart)
{
    const QTimeZone paris("Europe/Paris");
    const auto parisCalendar =
        std::make_shared<GregorianCalendar>(QStringLiteral("fr_FR"), QStringLiteral("Europe/Paris"));
    const auto newYork = GregorianCalendar::currentCalendar();
    // Period starts in Paris time. The current calendar lies in another zone, so its timeStamp()
    // values would not match them.
    const double parisMarch = toTimeStamp(QDate(2021, 3, 1).startOfDay(paris));
    const double parisApril = toTimeStamp(QDate(2021, 4, 1).startOfDay(paris));
    const double parisLastDay = toTimeStamp(QDateTime(QDate(2021, 3, 31), QTime(12, 0), paris));
    const double ref = timeStamp(2021, 3, 15);
    struct Case {
        const char* name;
        uint64_t unit;
        bool merged;
        std::optional<double> reference;
        std::shared_ptr<GregorianCalendar> calendar;
        Points points;
        // For each key, the expected points with x as seconds since the start of their period.
        std::map<double, Points> series;
    };
    // 10 January at noon is 9.5 days into its month. Merging keeps that x but uses the first date
    // itself as the key, and the February point follows with a smaller x. From 15 February to 14
    // March is 27 days. The week of 14 March loses an hour to the New York clock change that day,
    // hence 3 days less one hour for the 17th. In Paris, noon on 31 March is 30.5 days less one
    // hour, which is 30 days and 11 hours.
    const Case cases[] = {
        {"months",
         CalendarUnitMonth,
         false,
         std::nullopt,
         newYork,
         {{timeStamp(2021, 2, 2), 3}, {timeStamp(2021, 1, 10, 12), 1}, {timeStamp(2021, 1, 20), 2}},
         {{timeStamp(2021, 1, 1), {{9.5 * kDay, 1}, {19 * kDay, 2}}},
          {timeStamp(2021, 2, 1), {{kDay, 3}}}}},
        {"merged under the first date",
         CalendarUnitMonth,
         true,
         std::nullopt,
         newYork,
         {{timeStamp(2021, 2, 2), 3}, {timeStamp(2021, 1, 10, 12), 1}, {timeStamp(2021, 1, 20), 2}},
         {{timeStamp(2021, 1, 10, 12), {{9.5 * kDay, 1}, {19 * kDay, 2}, {kDay, 3}}}}},
        {"from a reference",
         CalendarUnitMonth,
         false,
         ref,
         newYork,
         {{timeStamp(2021, 3, 14), 1}, {timeStamp(2021, 3, 16), 2}},
         {{timeStamp(2021, 2, 15), {{27 * kDay, 1}}}, {ref, {{kDay, 2}}}}},
        {"weeks",
         CalendarUnitWeekOfYear,
         false,
         std::nullopt,
         newYork,
         {{timeStamp(2021, 3, 17), 1}, {timeStamp(2021, 3, 25, 6), 2}},
         {{timeStamp(2021, 3, 14), {{3 * kDay - kHour, 1}}}, {timeStamp(2021, 3, 21), {{4 * kDay + 6 * kHour, 2}}}}},
        // Paris moved its clocks forward on 28 March: the last day of March is one hour closer to its start.
        {"across a clock change",
         CalendarUnitMonth,
         false,
         std::nullopt,
         parisCalendar,
         {{parisLastDay, 1}, {parisApril + kHour, 2}},
         {{parisMarch, {{30 * kDay + 11 * kHour, 1}}}, {parisApril, {{kHour, 2}}}}},
    };
    for (const Case& c : cases) {
        const auto overlay = serieOf(c.points)->rescaleWithinCalendarUnit(c.unit, c.merged, c.reference, c.calendar);
        std::map<double, Points> series;
        // Copied into plain numbers, as the overlay holds pointers whose addresses would never be
        // equal.
        for (auto entry = overlay.cbegin(); entry != overlay.cend(); ++entry)
            series[entry.key()] = pointsOf(*entry.value());
        EXPECT_EQ(series, c.series) << c.name;
    }
}

TEST(MQStatsDataSerieCalendar, CumulativeSeriesPerPeriodOfAnotherSeriesDates)
{
    const auto calendar = GregorianCalendar::currentCalendar();
    // Value i goes with date i of the other series. The y values of that series play no part and
    // are left at 0.
    const auto values = serieOf({{1, 10}, {2, 20}, {3, 30}, {4, 40}});
    const auto times = serieOf({{timeStamp(2021, 1, 5), 0},
                                {timeStamp(2021, 2, 3), 0},
                                {timeStamp(2021, 1, 25), 0},
                                {timeStamp(2021, 2, 4), 0}});
    const auto perMonth = values->xyCumulativeRescaledByCalendarUnit(CalendarUnitMonth, *times, calendar);
    ASSERT_TRUE(perMonth);
    std::map<double, Points> series;
    for (auto entry = perMonth->cbegin(); entry != perMonth->cend(); ++entry)
        series[entry.key()] = pointsOf(*entry.value());
    // Both x and y are running totals within a month. January gets the first and third values: 1
    // and 10, then 1 + 3 and 10 + 30. February gets the second and fourth: 2 and 20, then 6 and
    // 60.
    EXPECT_EQ(series, (std::map<double, Points>{{timeStamp(2021, 1, 1), {{1, 10}, {4, 40}}},
                                                {timeStamp(2021, 2, 1), {{2, 20}, {6, 60}}}}));

    const auto perYear = values->xyCumulativeRescaledByCalendarUnit(CalendarUnitYear, *times, calendar);
    ASSERT_TRUE(perYear);
    ASSERT_EQ(perYear->keys(), QList<double>{timeStamp(2021, 1, 1)});
    // A single period takes the values in their own order and not by date: 1, 3, 6, 10. Sorted by
    // date, 25 January would come second and the total would go from 1 to 4.
    EXPECT_EQ(pointsOf(*perYear->first()), (Points{{1, 10}, {3, 30}, {6, 60}, {10, 100}}));

    // Four values against one date cannot be paired, and the result tests false. Two empty series
    // do pair up, and give a result that is present but holds no periods.
    EXPECT_FALSE(values->xyCumulativeRescaledByCalendarUnit(CalendarUnitMonth, *serieOf({{0, 0}}), calendar));
    const MQStatsDataSerie empty;
    const auto none = empty.xyCumulativeRescaledByCalendarUnit(CalendarUnitMonth, empty, calendar);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());

    const LogCapture log;
    // The second date has no period, so the value paired with it must drop out of the totals
    // without shifting the later pairs.
    const auto withBadDate = serieOf({{timeStamp(2021, 1, 5), 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
                                      {timeStamp(2021, 1, 6), 0}, {timeStamp(2021, 1, 7), 0}});
    const auto kept = values->xyCumulativeRescaledByCalendarUnit(CalendarUnitMonth, *withBadDate, calendar);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1);
    // The pair 2 and 20 is missing: 1, then 1 + 3 = 4, then 4 + 4 = 8, and likewise 10, 40 and 80.
    EXPECT_EQ(pointsOf(*kept->first()), (Points{{1, 10}, {4, 40}, {8, 80}}));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("1 dates without a calendar period")).isEmpty());
}
