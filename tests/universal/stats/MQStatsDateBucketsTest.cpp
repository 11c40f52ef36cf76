/*
 * Feeds dates to calendar buckets and checks which week, month or year each bucket then covers. A
 * bucket keeps its current period between calls: a date beyond it moves the bucket, a date inside
 * it leaves the bucket alone, and a date the calendar cannot place is ignored. Without a reference
 * date, periods follow the calendar; with one, they are counted from the start of the reference's
 * day. Fixed tables cover the ordinary rules, and day-by-day runs compare the bounds with Qt's own
 * date arithmetic across clock changes. Some tests also read the captured log for the messages of
 * the fallback paths.
 */
#include "DXLCLLogFile.h"
#include "DateTestSupport.h"
#include "GregorianCalendar.h"
#include "LogCapture.h"
#include "MQStatsDateBuckets.h"

#include <QDate>
#include <QRegularExpression>
#include <QTimeZone>

#include <limits>
#include <vector>

using DateTestSupport::timeStamp;

namespace {

// Registered during static initialization, so the date defaults are in place before the first test
// runs. GoogleTest owns the object and deletes it; the pointer exists only to make the call happen
// and must not be deleted here.
const auto* const fixedDates = testing::AddGlobalTestEnvironment(new DateTestSupport::FixedDateDefaults);

// Seconds in a day without a clock change; a day on which the clocks move is longer or shorter
// than this.
constexpr double kDay = 86400;

class MQStatsDateBucketsTest : public testing::Test {
protected:
    QString logText() const { return capturedLog.content(); }

    // GoogleTest builds a new fixture object for each test, so every test has a capture of its
    // own.
    LogCapture capturedLog;
};

// One call of bucket() and the state expected right after it. Steps depend on the ones before
// them, because the bucket carries its period from one to the next.
struct Step {
    double date;
    // Expected return value of bucket(): true when the period was set up or changed, which
    // includes the first date, and false when the date fell in the current period.
    bool moved;
    double start;
    double end;
};

// A named sequence of steps for a single bucket. An empty reference means periods aligned to the
// calendar, such as 1 January to 1 February; a reference on the 15th gives periods from one 15th
// to the next.
struct Walk {
    const char* name;
    uint64_t unit;
    std::optional<double> reference;
    std::vector<Step> steps;
};

void expectWalk(const Walk& walk, const std::shared_ptr<GregorianCalendar>& calendar)
{
    // One bucket serves the whole walk, so the order of the steps matters. It has no start until
    // the first date arrives.
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(walk.unit, walk.reference, calendar);
    EXPECT_FALSE(bucket->bucketStart()) << walk.name;
    for (size_t i = 0; i < walk.steps.size(); ++i) {
        const Step& step = walk.steps[i];
        EXPECT_EQ(bucket->bucket(step.date), step.moved) << walk.name << " step " << i;
        EXPECT_EQ(bucket->bucketStart(), step.start) << walk.name << " step " << i;
        EXPECT_EQ(bucket->bucketEnd(), step.end) << walk.name << " step " << i;
        // Holds even when the date equals the end of the period, since contains() counts both
        // ends.
        EXPECT_TRUE(bucket->contains(step.date)) << walk.name << " step " << i;
    }
}

// The level and call site of a line logged by the buckets' source file.
QRegularExpression logSite(const char* level, int line)
{
    // The line number is part of the match, so the expected numbers in the tests must be changed
    // whenever the logging statements in the buckets' source file move. Levels are padded to four
    // characters, as in "ERR ", and the file suffix is optional.
    const QString pattern = QStringLiteral("%1:MQStatsDateBuckets(\\.cpp)?:%2:");
    return QRegularExpression(pattern.arg(QString::fromUtf8(level)).arg(line));
}

// The first instant of a calendar day, from Qt's own time-zone data.
double dayStart(QDate day, const QTimeZone& zone)
{
    // startOfDay gives the first instant that exists, which is 01:00 where the clocks skip
    // midnight. The subtraction turns Unix seconds into seconds since 1 January 2001 UTC, the
    // scale the buckets are compared on.
    return static_cast<double>(day.startOfDay(zone).toSecsSinceEpoch()) - 978307200.0;
}

double wallClock(QDate day, int hour, const QTimeZone& zone)
{
    return static_cast<double>(QDateTime(day, QTime(hour, 0), zone).toSecsSinceEpoch()) - 978307200.0;
}

}

TEST_F(MQStatsDateBucketsTest, WalksMoveThroughCalendarPeriods)
{
    // Shared by the walks counted from 15 March 2021. A first date exactly on the reference lands
    // in the period that ends there, 15 February to 15 March; giving the same date again moves on
    // to 15 March to 15 April. That is why this walk repeats its date and expects a move both
    // times.
    const double ref = timeStamp(2021, 3, 15);
    const Walk walks[] = {
        {"month",
         CalendarUnitMonth,
         std::nullopt,
         {{timeStamp(2021, 1, 10), true, timeStamp(2021, 1, 1), timeStamp(2021, 2, 1)},
          {timeStamp(2021, 1, 20), false, timeStamp(2021, 1, 1), timeStamp(2021, 2, 1)},
          {timeStamp(2021, 2, 2), true, timeStamp(2021, 2, 1), timeStamp(2021, 3, 1)}}},
        {"empty months skipped in one call",
         CalendarUnitMonth,
         std::nullopt,
         {{timeStamp(2021, 1, 10), true, timeStamp(2021, 1, 1), timeStamp(2021, 2, 1)},
          {timeStamp(2021, 4, 5), true, timeStamp(2021, 4, 1), timeStamp(2021, 5, 1)},
          {timeStamp(2021, 4, 30, 23, 59), false, timeStamp(2021, 4, 1), timeStamp(2021, 5, 1)}}},
        {"the day of the end already belongs to the next period",
         CalendarUnitMonth,
         std::nullopt,
         {{timeStamp(2021, 1, 31, 23, 59), true, timeStamp(2021, 1, 1), timeStamp(2021, 2, 1)},
          {timeStamp(2021, 2, 1), true, timeStamp(2021, 2, 1), timeStamp(2021, 3, 1)},
          {timeStamp(2021, 3, 1, 8), true, timeStamp(2021, 3, 1), timeStamp(2021, 4, 1)}}},
        {"an earlier date sets the period up again",
         CalendarUnitMonth,
         std::nullopt,
         {{timeStamp(2021, 3, 10), true, timeStamp(2021, 3, 1), timeStamp(2021, 4, 1)},
          {timeStamp(2021, 1, 5), true, timeStamp(2021, 1, 1), timeStamp(2021, 2, 1)}}},
        {"weeks start on the locale's first weekday",
         CalendarUnitWeekOfYear,
         std::nullopt,
         {{timeStamp(2021, 3, 17, 15), true, timeStamp(2021, 3, 14), timeStamp(2021, 3, 21)},
          {timeStamp(2021, 3, 20, 23), false, timeStamp(2021, 3, 14), timeStamp(2021, 3, 21)},
          {timeStamp(2021, 4, 1), true, timeStamp(2021, 3, 28), timeStamp(2021, 4, 4)}}},
        {"years",
         CalendarUnitYear,
         std::nullopt,
         {{timeStamp(2020, 6, 1), true, timeStamp(2020, 1, 1), timeStamp(2021, 1, 1)},
          {timeStamp(2023, 2, 1), true, timeStamp(2023, 1, 1), timeStamp(2024, 1, 1)}}},
        {"reference later than the first date",
         CalendarUnitMonth,
         ref,
         {{timeStamp(2021, 1, 20), true, timeStamp(2021, 1, 15), timeStamp(2021, 2, 15)},
          {timeStamp(2021, 2, 14, 23), false, timeStamp(2021, 1, 15), timeStamp(2021, 2, 15)},
          {timeStamp(2021, 5, 20), true, timeStamp(2021, 5, 15), timeStamp(2021, 6, 15)}}},
        {"reference earlier than the first date",
         CalendarUnitMonth,
         ref,
         {{timeStamp(2021, 3, 20), true, timeStamp(2021, 3, 15), timeStamp(2021, 4, 15)}}},
        {"reference far earlier",
         CalendarUnitMonth,
         ref,
         {{timeStamp(2021, 7, 1), true, timeStamp(2021, 6, 15), timeStamp(2021, 7, 15)},
          {timeStamp(2021, 1, 10), true, timeStamp(2020, 12, 15), timeStamp(2021, 1, 15)}}},
        {"first date at the reference",
         CalendarUnitMonth,
         ref,
         {{ref, true, timeStamp(2021, 2, 15), ref}, {ref, true, ref, timeStamp(2021, 4, 15)}}},
        {"reference cut to its day",
         CalendarUnitWeekOfYear,
         timeStamp(2021, 3, 17, 10, 30),
         {{timeStamp(2021, 3, 30, 9), true, timeStamp(2021, 3, 24), timeStamp(2021, 3, 31)},
          {timeStamp(2021, 3, 31, 0, 1), true, timeStamp(2021, 3, 31), timeStamp(2021, 4, 7)}}},
        {"years from a reference",
         CalendarUnitYear,
         timeStamp(2020, 7, 1),
         {{timeStamp(2018, 3, 1), true, timeStamp(2017, 7, 1), timeStamp(2018, 7, 1)},
          {timeStamp(2020, 7, 1, 12), true, timeStamp(2020, 7, 1), timeStamp(2021, 7, 1)}}},
        // Stepped one month at a time: once a short month cuts the day, it stays cut.
        {"reference at the end of a month",
         CalendarUnitMonth,
         timeStamp(2021, 1, 31),
         {{timeStamp(2021, 2, 10), true, timeStamp(2021, 1, 31), timeStamp(2021, 2, 28)},
          {timeStamp(2021, 3, 5), true, timeStamp(2021, 2, 28), timeStamp(2021, 3, 28)}}},
    };
    const auto calendar = GregorianCalendar::currentCalendar();
    for (const Walk& walk : walks)
        expectWalk(walk, calendar);
}

TEST_F(MQStatsDateBucketsTest, ContainsIncludesBothEnds)
{
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(CalendarUnitMonth, std::nullopt,
                                                               GregorianCalendar::currentCalendar());
    // Before any date is given, the bucket has no period and no step, so it contains nothing.
    EXPECT_FALSE(bucket->contains(timeStamp(2021, 1, 10)));
    EXPECT_FALSE(bucket->componentUnit());
    bucket->bucket(timeStamp(2021, 1, 10));
    EXPECT_TRUE(bucket->contains(timeStamp(2021, 1, 1)));
    // The end counts as contained here, although bucket() given this same instant would move on to
    // February. The two methods treat the end differently, so contains() cannot be used to predict
    // whether bucket() will move.
    EXPECT_TRUE(bucket->contains(timeStamp(2021, 2, 1)));
    EXPECT_FALSE(bucket->contains(timeStamp(2021, 2, 1) + 1));
    EXPECT_FALSE(bucket->contains(timeStamp(2021, 1, 1) - 1));
    // The step from start to end: one month, with the week and year fields set to zero explicitly.
    DateComponents oneMonth;
    oneMonth.setWeekOfYear(0);
    oneMonth.setMonth(1);
    oneMonth.setYear(0);
    EXPECT_EQ(bucket->componentUnit(), oneMonth);
}

TEST_F(MQStatsDateBucketsTest, ComponentUnitSetsTheFieldOfTheUnit)
{
    struct Case {
        uint64_t unit;
        int week;
        int month;
        int year;
    };
    const Case cases[] = {
        {CalendarUnitWeekOfYear, -3, 0, 0}, {CalendarUnitMonth, 0, -3, 0}, {CalendarUnitYear, 0, 0, -3}};
    for (const Case& c : cases) {
        const auto bucket = MQStatsDateBuckets::statsDateBucketFor(c.unit, std::nullopt, nullptr);
        // A negative count must be stored as it is, and only in the field of the bucket's own
        // unit; the other two fields stay at zero.
        bucket->setComponentUnitFor(-3);
        // Stops the test when the value is missing, because the lines below dereference it.
        ASSERT_TRUE(bucket->componentUnit()) << c.unit;
        EXPECT_EQ(bucket->componentUnit()->weekOfYear(), c.week) << c.unit;
        EXPECT_EQ(bucket->componentUnit()->month(), c.month) << c.unit;
        EXPECT_EQ(bucket->componentUnit()->year(), c.year) << c.unit;
        EXPECT_EQ(bucket->componentUnitValueFrom(*bucket->componentUnit()), -3) << c.unit;
        EXPECT_EQ(bucket->componentUnitValueFrom(DateComponents()), 0) << c.unit;
        // No calendar was passed in, so the bucket has to supply one itself, here in the time zone
        // of the test defaults.
        EXPECT_EQ(bucket->calendar()->timeZoneIdentifier(), DateTestSupport::kTimeZone);
    }
}

TEST_F(MQStatsDateBucketsTest, UnsupportedUnitLogsAndUsesMonths)
{
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(16, std::nullopt, GregorianCalendar::currentCalendar());
    // The bucket reports the unit it fell back to, not the 16 it was asked for, and then works in
    // whole calendar months: 9 May gives 1 May to 1 June.
    EXPECT_EQ(bucket->calendarUnit(), uint64_t(CalendarUnitMonth));
    EXPECT_TRUE(bucket->bucket(timeStamp(2021, 5, 9)));
    EXPECT_EQ(bucket->bucketStart(), timeStamp(2021, 5, 1));
    EXPECT_EQ(bucket->bucketEnd(), timeStamp(2021, 6, 1));
    const QString log = logText();
    EXPECT_TRUE(log.contains(logSite("ERR ", 33))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("unsupported calendar unit 16, using month"))) << log.toStdString();
}

TEST_F(MQStatsDateBucketsTest, ReferenceNearTheEndOfAMonthWarnsForMonthsAndYearsOnly)
{
    struct Case {
        uint64_t unit;
        double reference;
        bool warns;
    };
    // The warning starts at day 29, since day 28 exists in every month; 28 January at 23:59 is
    // still quiet. Weeks never depend on the length of a month. Unit 16 gives no such warning on
    // the 30th, even though its bucket ends up using months.
    const Case cases[] = {
        {CalendarUnitMonth, timeStamp(2021, 1, 29, 18), true},
        {CalendarUnitYear, timeStamp(2021, 1, 31), true},
        {16, timeStamp(2021, 1, 30), false},
        {CalendarUnitWeekOfYear, timeStamp(2021, 1, 31), false},
        {CalendarUnitMonth, timeStamp(2021, 1, 28, 23, 59), false},
    };
    for (const Case& c : cases) {
        // Cases that expect no warning come after cases that do, so the earlier text has to be
        // gone before the next bucket is made.
        DXLCLLogFile::reset();
        const auto bucket = MQStatsDateBuckets::statsDateBucketFor(c.unit, c.reference,
                                                                   GregorianCalendar::currentCalendar());
        const QString log = logText();
        EXPECT_EQ(log.contains(logSite("WARN", 41)), c.warns) << log.toStdString();
        // Whatever the unit and whether or not it warns, the reference is kept as the start of its
        // day.
        EXPECT_EQ(bucket->refOrNil(), *GregorianCalendar().startOfUnit(CalendarUnitDay, c.reference));
    }
    // 29 January 18:00 in New York is 23:00 UTC.
    DXLCLLogFile::reset();
    MQStatsDateBuckets::statsDateBucketFor(CalendarUnitMonth, timeStamp(2021, 1, 29, 18), nullptr);
    // The message shows the reference as it was passed in, in UTC. Cut to its day first, it would
    // read 05:00 instead of 23:00.
    EXPECT_TRUE(logText().contains(QStringLiteral("Ref date too close to end of month 2021-01-29 23:00:00 +0000")));
}

TEST_F(MQStatsDateBucketsTest, DatesOutsideTheCalendarChangeNothing)
{
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(CalendarUnitWeekOfYear, std::nullopt,
                                                               GregorianCalendar::currentCalendar());
    // NaN, both infinities and finite values too far away for the calendar. All of them must be
    // refused without setting up a period.
    const double unplaceable[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), 1e300, -1e15};
    for (const double date : unplaceable) {
        EXPECT_FALSE(bucket->bucket(date)) << date;
        EXPECT_FALSE(bucket->bucketStart()) << date;
        EXPECT_FALSE(bucket->contains(date)) << date;
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("outside the calendar, ignored")));
    ASSERT_TRUE(bucket->bucket(timeStamp(2021, 3, 17)));
    // Refusing a date must also leave an existing period alone: the week of 14 March is still
    // current afterwards.
    EXPECT_FALSE(bucket->bucket(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(bucket->bucketStart(), timeStamp(2021, 3, 14));

    const auto withBadReference = MQStatsDateBuckets::statsDateBucketFor(
        CalendarUnitMonth, std::numeric_limits<double>::quiet_NaN(), GregorianCalendar::currentCalendar());
    // A reference that cannot be placed is dropped, and the bucket then behaves as if none had
    // been given, starting at 1 March rather than at some counted day.
    EXPECT_FALSE(withBadReference->refOrNil());
    EXPECT_TRUE(withBadReference->bucket(timeStamp(2021, 3, 17)));
    EXPECT_EQ(withBadReference->bucketStart(), timeStamp(2021, 3, 1));
}

TEST_F(MQStatsDateBucketsTest, ADateFarAheadEndsInItsPeriod)
{
    const auto calendar = GregorianCalendar::currentCalendar();
    struct Case {
        uint64_t unit;
        std::optional<double> reference;
        double date;
    };
    // The large values lie millions of years ahead; 9.9e13 seconds is about 160 million weeks, to
    // be covered in a single call.
    const Case cases[] = {
        {CalendarUnitWeekOfYear, std::nullopt, 9.9e13},
        {CalendarUnitMonth, std::nullopt, 5e13},
        {CalendarUnitYear, std::nullopt, 9e13},
        {CalendarUnitWeekOfYear, timeStamp(2021, 3, 17), 9.9e13},
        {CalendarUnitMonth, std::nullopt, timeStamp(2140, 5, 3)},
    };
    for (const Case& c : cases) {
        const auto bucket = MQStatsDateBuckets::statsDateBucketFor(c.unit, c.reference, calendar);
        // Sets up a period in 2021 first, so that the next call has to jump from there instead of
        // starting fresh.
        ASSERT_TRUE(bucket->bucket(timeStamp(2021, 3, 17)));
        EXPECT_TRUE(bucket->bucket(c.date)) << c.unit;
        EXPECT_TRUE(bucket->contains(c.date)) << c.unit;
        // Stricter than contains(): the date must lie before the end, not on it.
        EXPECT_GT(*bucket->bucketEnd(), c.date) << c.unit;
        EXPECT_EQ(bucket->bucketEnd(),
                  calendar->dateByAddingComponents(*bucket->componentUnit(), *bucket->bucketStart()));
        // Only calendar-aligned periods can be compared with startOfUnit; those counted from a
        // reference start on other days.
        if (!c.reference) {
            EXPECT_EQ(bucket->bucketStart(), calendar->startOfUnit(c.unit, c.date)) << c.unit;
        }
    }
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(CalendarUnitMonth, std::nullopt, calendar);
    bucket->bucket(timeStamp(2021, 3, 17));
    EXPECT_TRUE(bucket->bucket(timeStamp(2140, 5, 3)));
    EXPECT_EQ(bucket->bucketStart(), timeStamp(2140, 5, 1));
}

// Period starts checked against Qt's time-zone data, across clock changes: Paris
// (at 02:00 and 03:00), São Paulo (midnight skipped on Sundays in spring),
// Asunción (midnight of 1 October 2017 skipped), Lord Howe (half-hour changes),
// Havana (midnight of Sunday 1 November 2020 came twice).
TEST_F(MQStatsDateBucketsTest, PeriodStartsAcrossClockChangesMatchQt)
{
    struct Zone {
        const char* name;
        const char* locale;
        QDate from;
        QDate to;
    };
    const Zone zones[] = {
        {"Europe/Paris", "fr_FR", QDate(2020, 1, 1), QDate(2022, 1, 10)},
        {"America/Sao_Paulo", "en_US", QDate(2013, 9, 1), QDate(2019, 3, 1)},
        {"America/Asuncion", "en_US", QDate(2017, 8, 1), QDate(2018, 5, 1)},
        {"Australia/Lord_Howe", "en_AU", QDate(2020, 9, 1), QDate(2021, 5, 1)},
        {"America/Havana", "en_US", QDate(2019, 1, 1), QDate(2020, 12, 31)},
    };
    const uint64_t units[] = {CalendarUnitMonth, CalendarUnitWeekOfYear, CalendarUnitYear};
    for (const Zone& zone : zones) {
        const QTimeZone qtZone(zone.name);
        ASSERT_TRUE(qtZone.isValid()) << zone.name;
        const auto calendar =
            std::make_shared<GregorianCalendar>(QString::fromUtf8(zone.locale), QString::fromUtf8(zone.name));
        // Converts the calendar's numbering, where 1 is Sunday, to Qt's, where 1 is Monday and 7
        // is Sunday. So 1 becomes 7 and 2 becomes 1.
        const int firstWeekday = calendar->firstWeekday() == 1 ? 7 : calendar->firstWeekday() - 1;
        for (const uint64_t unit : units) {
            const auto periodStart = [&](QDate day) {
                if (unit == CalendarUnitMonth)
                    return QDate(day.year(), day.month(), 1);
                if (unit == CalendarUnitYear)
                    return QDate(day.year(), 1, 1);
                // Steps back to the first day of the week. Adding 7 keeps the remainder from going
                // negative: for Wednesday (3) with weeks starting on Sunday (7), (3 - 7 + 7) % 7
                // is 3 days back.
                return day.addDays(-((day.dayOfWeek() - firstWeekday + 7) % 7));
            };
            const auto nextStart = [&](QDate start) {
                if (unit == CalendarUnitMonth)
                    return start.addMonths(1);
                if (unit == CalendarUnitYear)
                    return start.addYears(1);
                return start.addDays(7);
            };
            // The same bucket is used for the zone's whole range, so its periods are reached by
            // moving on from earlier ones across each clock change.
            const auto bucket = MQStatsDateBuckets::statsDateBucketFor(unit, std::nullopt, calendar);
            for (QDate day = zone.from; day <= zone.to; day = day.addDays(1)) {
                // The first instant of a day is the hard case: on the first day of a period it
                // equals the end of the previous one, and the bucket must already have moved. Noon
                // checks an ordinary time on the same day.
                for (const double date : {dayStart(day, qtZone), wallClock(day, 12, qtZone)}) {
                    bucket->bucket(date);
                    const QDate start = periodStart(day);
                    ASSERT_EQ(bucket->bucketStart(), dayStart(start, qtZone))
                        << zone.name << " unit " << unit << " day " << day.toString(Qt::ISODate).toStdString();
                    ASSERT_EQ(bucket->bucketEnd(), dayStart(nextStart(start), qtZone))
                        << zone.name << " unit " << unit << " day " << day.toString(Qt::ISODate).toStdString();
                }
            }
        }
    }
}

// With a reference on the 15th every period runs from a 15th to the next, whatever the clocks do.
TEST_F(MQStatsDateBucketsTest, PeriodsFromAReferenceAcrossClockChangesMatchQt)
{
    const QTimeZone qtZone("America/Sao_Paulo");
    const auto calendar =
        std::make_shared<GregorianCalendar>(QStringLiteral("en_US"), QStringLiteral("America/Sao_Paulo"));
    // The reference day, 15 October 2017, began at 01:00: the clocks skipped midnight.
    const double referenceMorning = dayStart(QDate(2017, 10, 15), qtZone) + 5 * 3600;
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(CalendarUnitMonth, referenceMorning, calendar);
    // The reference passed in is 06:00 local time, and it must be cut to 01:00, the first instant
    // that day really had.
    EXPECT_EQ(bucket->refOrNil(), dayStart(QDate(2017, 10, 15), qtZone));
    // Starts well before the reference and runs past it, so periods are counted both backwards and
    // forwards from October 2017.
    for (QDate day(2016, 1, 1); day <= QDate(2019, 1, 1); day = day.addDays(1)) {
        bucket->bucket(wallClock(day, 12, qtZone));
        // Days before the 15th belong to the period that began in the previous month: 1 January
        // 2016 falls in the one from 15 December 2015.
        const QDate start = day.day() >= 15 ? QDate(day.year(), day.month(), 15)
                                            : QDate(day.year(), day.month(), 15).addMonths(-1);
        ASSERT_EQ(bucket->bucketStart(), dayStart(start, qtZone)) << day.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(bucket->bucketEnd(), dayStart(start.addMonths(1), qtZone)) << day.toString(Qt::ISODate).toStdString();
    }
    // Confirms that Qt's data really has the skipped hour: 15 October lasts from 01:00 to
    // midnight, 23 hours or 82800 seconds. Without that gap the checks above would not exercise
    // the case.
    EXPECT_EQ(dayStart(QDate(2017, 10, 16), qtZone) - dayStart(QDate(2017, 10, 15), qtZone), kDay - 3600);
}
