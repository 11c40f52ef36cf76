/*
 * Tests calendar arithmetic on dates held as seconds in a double: period starts and lengths,
 * splitting into components, differences, additions and their inverse. A shared environment fixes
 * the default locale and time zone, so calendars built without arguments behave the same on every
 * machine. Expected values come from timeStamp, which turns local date fields into such a number.
 * Many cases sit on clock changes, month ends or year boundaries, where fixed-length arithmetic
 * would go wrong.
 */
#include "DateTestSupport.h"
#include "GregorianCalendar.h"

#include <cmath>
#include <thread>

using DateTestSupport::timeStamp;

namespace {

// Registered during static initialisation, so googletest sets it up before the first test. The
// framework owns the object and deletes it.
const auto* const fixedDates = testing::AddGlobalTestEnvironment(new DateTestSupport::FixedDateDefaults);

constexpr double kHour = 3600;
// Length of a day without a clock change; real days in the default zone may last 23 or 25 hours.
constexpr double kDay = 86400;

}

TEST(GregorianCalendar, CurrentCalendarUsesTheDefaultLocaleAndZone)
{
    const auto calendar = GregorianCalendar::currentCalendar();
    EXPECT_EQ(calendar->localeIdentifier(), DateTestSupport::kLocale);
    EXPECT_EQ(calendar->timeZoneIdentifier(), DateTestSupport::kTimeZone);
    EXPECT_EQ(calendar->firstWeekday(), 1);
}

TEST(GregorianCalendar, FirstWeekdayAndWeekRulesFollowTheLocale)
{
    struct Case {
        const char* locale;
        int firstWeekday;
        int minimumDays;
    };
    // Weekdays count from Sunday as 1, so 2 is Monday. The last column is how many days of the new
    // year a week needs to count as its week 1. The hyphen in de-DE must be accepted like an
    // underscore.
    const Case cases[] = {{"en_US", 1, 1}, {"fr_FR", 2, 4}, {"en_GB", 2, 4}, {"de-DE", 2, 4}};
    for (const Case& c : cases) {
        const GregorianCalendar calendar(QString::fromUtf8(c.locale), QStringLiteral("UTC"));
        EXPECT_EQ(calendar.firstWeekday(), c.firstWeekday) << c.locale;
        EXPECT_EQ(calendar.minimumDaysInFirstWeek(), c.minimumDays) << c.locale;
    }
    GregorianCalendar calendar;
    calendar.setFirstWeekday(2);
    EXPECT_EQ(calendar.firstWeekday(), 2);
    // Weekdays run from 1 to 7, so 9 is ignored and the earlier 2 stays.
    calendar.setFirstWeekday(9);
    EXPECT_EQ(calendar.firstWeekday(), 2);
    // Changing the locale replaces a first weekday set by hand with the locale's own, but leaves
    // the time zone alone.
    calendar.setLocale(QStringLiteral("en_US"));
    EXPECT_EQ(calendar.firstWeekday(), 1);
    EXPECT_EQ(calendar.timeZoneIdentifier(), DateTestSupport::kTimeZone);
}

TEST(GregorianCalendar, PeriodStartsInTheCalendarsZone)
{
    struct Case {
        uint64_t unit;
        double date;
        double start;
    };
    // Sunday 14 March 2021 is the day New York moves its clocks forward at 02:00.
    const double date = timeStamp(2021, 3, 14, 10, 30) + 17.25;
    // 13 March 2021 is a Saturday, so its week began on the 7th. The week of 2 January began in
    // the previous year, on 27 December. The date at 10:30 lies after the clock change while the
    // starts of its day, month and year lie before it, so the two sides have different UTC
    // offsets. A date already on a boundary is its own start, and the fraction .25 is dropped from
    // the second.
    const Case cases[] = {
        {CalendarUnitYear, date, timeStamp(2021, 1, 1)},
        {CalendarUnitMonth, date, timeStamp(2021, 3, 1)},
        {CalendarUnitWeekOfYear, date, timeStamp(2021, 3, 14)},
        {CalendarUnitWeekOfYear, timeStamp(2021, 3, 13, 23, 59), timeStamp(2021, 3, 7)},
        {CalendarUnitWeekOfYear, timeStamp(2021, 1, 2), timeStamp(2020, 12, 27)},
        {CalendarUnitDay, date, timeStamp(2021, 3, 14)},
        {CalendarUnitHour, date, timeStamp(2021, 3, 14, 10)},
        {CalendarUnitMinute, date, timeStamp(2021, 3, 14, 10, 30)},
        {CalendarUnitSecond, date, timeStamp(2021, 3, 14, 10, 30) + 17},
        {CalendarUnitMonth, timeStamp(2021, 3, 1), timeStamp(2021, 3, 1)},
        {CalendarUnitYear, timeStamp(1969, 7, 20, 20, 17), timeStamp(1969, 1, 1)},
    };
    const GregorianCalendar calendar;
    for (const Case& c : cases) {
        const std::optional<double> start = calendar.startOfUnit(c.unit, c.date);
        ASSERT_TRUE(start) << c.unit;
        EXPECT_DOUBLE_EQ(*start, c.start) << "unit " << c.unit << " date " << c.date;
    }
}

TEST(GregorianCalendar, HourStartWhenTheClockGoesBack)
{
    // On 7 November 2021 New York shows 01:00-01:59 twice; the second 01:30 is 6:30 UTC.
    const GregorianCalendar calendar;
    // Counted from midnight, because the local time 01:00 is ambiguous on this day. The first
    // 01:00 is 5:00 UTC, and 1.5 hours later is the second 01:30. Its hour starts at 6:00 UTC, one
    // hour after the first 01:00 and not at it.
    const double firstOneOClock = timeStamp(2021, 11, 7, 0) + kHour;
    const double secondHalfPastOne = firstOneOClock + 1.5 * kHour;
    EXPECT_DOUBLE_EQ(*calendar.startOfUnit(CalendarUnitHour, secondHalfPastOne), firstOneOClock + kHour);
    EXPECT_DOUBLE_EQ(*calendar.startOfUnit(CalendarUnitDay, secondHalfPastOne), timeStamp(2021, 11, 7));
}

TEST(GregorianCalendar, WeeksStartOnTheFirstWeekday)
{
    GregorianCalendar calendar(QStringLiteral("fr_FR"), QStringLiteral("Europe/Paris"));
    const double wednesday = timeStamp(2021, 3, 17, 15, 0, QStringLiteral("Europe/Paris"));
    // 17 March 2021 is a Wednesday, so a French week starts on Monday the 15th.
    EXPECT_DOUBLE_EQ(*calendar.startOfUnit(CalendarUnitWeekOfYear, wednesday),
                     timeStamp(2021, 3, 15, 0, 0, QStringLiteral("Europe/Paris")));
    // Day 4 is Wednesday, which makes the date's own midnight the start of its week.
    calendar.setFirstWeekday(4);
    EXPECT_DOUBLE_EQ(*calendar.startOfUnit(CalendarUnitWeekOfYear, wednesday),
                     timeStamp(2021, 3, 17, 0, 0, QStringLiteral("Europe/Paris")));
}

TEST(GregorianCalendar, PeriodLengthsFollowTheCalendar)
{
    struct Case {
        uint64_t unit;
        double date;
        double duration;
    };
    // The day is 23 hours long when clocks go forward and 25 when they go back. Over the whole of
    // 2020 the two changes cancel out, leaving exactly 366 days.
    const Case cases[] = {
        {CalendarUnitDay, timeStamp(2021, 3, 14, 12), 23 * kHour},
        {CalendarUnitDay, timeStamp(2021, 11, 7, 12), 25 * kHour},
        {CalendarUnitDay, timeStamp(2021, 6, 1, 12), kDay},
        {CalendarUnitMonth, timeStamp(2020, 2, 10), 29 * kDay},
        {CalendarUnitMonth, timeStamp(2021, 2, 10), 28 * kDay},
        {CalendarUnitYear, timeStamp(2020, 6, 1), 366 * kDay},
        {CalendarUnitWeekOfYear, timeStamp(2021, 6, 2), 7 * kDay},
        {CalendarUnitHour, timeStamp(2021, 6, 2, 5, 5), kHour},
    };
    const GregorianCalendar calendar;
    for (const Case& c : cases) {
        const std::optional<CalendarPeriod> period = calendar.rangeOfUnit(c.unit, c.date);
        ASSERT_TRUE(period) << c.unit;
        EXPECT_DOUBLE_EQ(period->duration, c.duration) << "unit " << c.unit << " date " << c.date;
        // Both ways of asking for a period must agree on where it starts.
        EXPECT_DOUBLE_EQ(*calendar.startOfUnit(c.unit, c.date), period->start);
    }
}

TEST(GregorianCalendar, ComponentsOfADate)
{
    const GregorianCalendar calendar;
    const DateComponents parts = calendar.components(
        CalendarUnitYear | CalendarUnitMonth | CalendarUnitDay | CalendarUnitHour | CalendarUnitMinute
            | CalendarUnitSecond | CalendarUnitWeekday | CalendarUnitWeekOfYear,
        timeStamp(2021, 3, 17, 15, 4) + 5);
    EXPECT_EQ(parts.year(), 2021);
    EXPECT_EQ(parts.month(), 3);
    EXPECT_EQ(parts.day(), 17);
    EXPECT_EQ(parts.hour(), 15);
    EXPECT_EQ(parts.minute(), 4);
    EXPECT_EQ(parts.second(), 5);
    EXPECT_EQ(parts.weekday(), 4);
    // In US rules week 1 is the one holding 1 January, so week 2 starts on Sunday 3 January. 14
    // March is 70 days, or ten weeks, later and opens week 12.
    EXPECT_EQ(parts.weekOfYear(), 12);
    // The era was not among the requested units, so it stays unset.
    EXPECT_FALSE(parts.era());
}

TEST(GregorianCalendar, WeekOfYearDependsOnTheLocalesRules)
{
    // 1 January 2021 is a Friday: week 1 in the US, the last week of 2020 under ISO rules.
    struct Case {
        const char* locale;
        int week;
        int yearForWeek;
    };
    // The week from 28 December to 3 January has only three days in 2021. That is enough for the
    // US minimum of one but not for the German minimum of four.
    const Case cases[] = {{"en_US", 1, 2021}, {"de_DE", 53, 2020}};
    for (const Case& c : cases) {
        const GregorianCalendar calendar(QString::fromUtf8(c.locale), DateTestSupport::kTimeZone);
        const double date = timeStamp(2021, 1, 1, 12);
        EXPECT_EQ(calendar.component(CalendarUnitWeekOfYear, date), c.week) << c.locale;
        // The year that belongs to the week can differ from the calendar year, here 2020 for a
        // date in 2021.
        EXPECT_EQ(calendar.component(CalendarUnitYearForWeekOfYear, date), c.yearForWeek) << c.locale;
    }
}

TEST(GregorianCalendar, DifferencesCountWholeUnitsLargestFirst)
{
    struct Case {
        uint64_t units;
        double from;
        double to;
        DateComponents expected;
    };
    // Units that are not listed stay unset, so the comparison below also catches results for units
    // nobody asked for.
    auto components = [](std::initializer_list<std::pair<uint64_t, int>> values) {
        DateComponents made;
        for (const auto& [unit, value] : values)
            made.setValue(value, unit);
        return made;
    };
    // Incomplete units are dropped towards zero: 1 March back to 15 January is -1 month. 20
    // November 2019 to 5 January 2021 takes one year to 20 November 2020, one month to 20
    // December, then 16 days. From 3 January to 1 March is 57 days, so 8 weeks. Noon to noon
    // across the clock change is one day and no hours, but 23 hours when only hours are requested.
    // Equal dates give 0, not an unset value.
    const Case cases[] = {
        {CalendarUnitMonth, timeStamp(2021, 1, 15), timeStamp(2022, 1, 15, 12), components({{CalendarUnitMonth, 12}})},
        {CalendarUnitMonth, timeStamp(2021, 1, 31), timeStamp(2021, 3, 1), components({{CalendarUnitMonth, 1}})},
        {CalendarUnitMonth, timeStamp(2021, 3, 1), timeStamp(2021, 1, 15), components({{CalendarUnitMonth, -1}})},
        {CalendarUnitYear | CalendarUnitMonth | CalendarUnitDay, timeStamp(2019, 11, 20), timeStamp(2021, 1, 5),
         components({{CalendarUnitYear, 1}, {CalendarUnitMonth, 1}, {CalendarUnitDay, 16}})},
        {CalendarUnitWeekOfYear, timeStamp(2021, 1, 3), timeStamp(2021, 3, 1),
         components({{CalendarUnitWeekOfYear, 8}})},
        {CalendarUnitDay | CalendarUnitHour, timeStamp(2021, 3, 13, 12), timeStamp(2021, 3, 14, 12),
         components({{CalendarUnitDay, 1}, {CalendarUnitHour, 0}})},
        {CalendarUnitHour, timeStamp(2021, 3, 13, 12), timeStamp(2021, 3, 14, 12),
         components({{CalendarUnitHour, 23}})},
        {CalendarUnitYear, timeStamp(2021, 5, 5), timeStamp(2021, 5, 5), components({{CalendarUnitYear, 0}})},
    };
    const GregorianCalendar calendar;
    for (const Case& c : cases) {
        const DateComponents difference = calendar.components(c.units, c.from, c.to);
        for (CalendarUnit unit : DateComponents::kUnits)
            EXPECT_EQ(difference.value(unit), c.expected.value(unit)) << "units " << c.units << " unit " << unit;
    }
}

TEST(GregorianCalendar, AddingComponentsClampsToTheMonthsEnd)
{
    struct Case {
        double date;
        uint64_t unit;
        int amount;
        double expected;
    };
    // A day missing from the target month becomes its last day, so 31 January 2020 plus a month is
    // 29 February. Adding one day keeps noon on the clock although only 23 hours pass, while
    // adding 24 hours counts elapsed time and ends at 13:00.
    const Case cases[] = {
        {timeStamp(2020, 1, 31, 9), CalendarUnitMonth, 1, timeStamp(2020, 2, 29, 9)},
        {timeStamp(2020, 2, 29, 9), CalendarUnitYear, 1, timeStamp(2021, 2, 28, 9)},
        {timeStamp(2021, 3, 13, 12), CalendarUnitDay, 1, timeStamp(2021, 3, 14, 12)},
        {timeStamp(2021, 3, 13, 12), CalendarUnitHour, 24, timeStamp(2021, 3, 14, 13)},
        {timeStamp(2021, 1, 3), CalendarUnitWeekOfYear, 3, timeStamp(2021, 1, 24)},
        {timeStamp(2021, 1, 3), CalendarUnitMonth, -2, timeStamp(2020, 11, 3)},
    };
    const GregorianCalendar calendar;
    for (const Case& c : cases) {
        DateComponents amount;
        amount.setValue(c.amount, c.unit);
        EXPECT_DOUBLE_EQ(*calendar.dateByAddingComponents(amount, c.date), c.expected) << c.unit << " " << c.amount;
    }
    // Without components the date comes back unchanged, fraction included.
    EXPECT_DOUBLE_EQ(*calendar.dateByAddingComponents(DateComponents(), 12.5), 12.5);
}

TEST(GregorianCalendar, DateFromComponents)
{
    const GregorianCalendar calendar;
    DateComponents parts;
    parts.setYear(2021);
    parts.setMonth(7);
    parts.setDay(4);
    parts.setHour(18);
    // The unset minute and second count as zero.
    EXPECT_DOUBLE_EQ(*calendar.dateFromComponents(parts), timeStamp(2021, 7, 4, 18));
    // Month 13 is not rejected but carried over into January of the next year.
    parts.setMonth(13);
    EXPECT_DOUBLE_EQ(*calendar.dateFromComponents(parts), timeStamp(2022, 1, 4, 18));

    DateComponents week;
    week.setYearForWeekOfYear(2021);
    week.setWeekOfYear(2);
    // No weekday is given, so the result is the first day of week 2, Sunday 3 January.
    EXPECT_DOUBLE_EQ(*calendar.dateFromComponents(week), timeStamp(2021, 1, 3));
}

TEST(GregorianCalendar, DatesOutsideTheCalendarGiveNothing)
{
    const GregorianCalendar calendar;
    // 1e300 is finite, yet far beyond any date the calendar can represent, so it must fail just
    // like NaN and the infinities.
    for (double date : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300}) {
        EXPECT_FALSE(calendar.startOfUnit(CalendarUnitDay, date));
        EXPECT_FALSE(calendar.rangeOfUnit(CalendarUnitMonth, date));
        EXPECT_TRUE(calendar.components(CalendarUnitYear, date).isEmpty());
        // A valid start does not help when the end of the difference is unusable.
        EXPECT_TRUE(calendar.components(CalendarUnitYear, 0, date).isEmpty());
        // Even an empty addition, which returns a valid date unchanged, must refuse these.
        EXPECT_FALSE(calendar.dateByAddingComponents(DateComponents(), date));
    }
    // Zero is a valid date here, so the missing results are due to the unit alone.
    EXPECT_FALSE(calendar.startOfUnit(CalendarUnitEra, 0));
    EXPECT_FALSE(calendar.startOfUnit(3, 0));
}

TEST(GregorianCalendar, TimeZoneCanBeChangedButNotToAnUnknownOne)
{
    GregorianCalendar calendar;
    // A refused zone returns false and leaves the previous one in force.
    EXPECT_FALSE(calendar.setTimeZone(QStringLiteral("Mars/Olympus_Mons")));
    EXPECT_EQ(calendar.timeZoneIdentifier(), DateTestSupport::kTimeZone);
    ASSERT_TRUE(calendar.setTimeZone(QStringLiteral("Asia/Kolkata")));
    // Kolkata is 5:30 ahead of UTC, so 10:45 is 5:15 UTC. Rounding down to a full UTC hour would
    // give 10:30 local time; the right start, 10:00, is 4:30 UTC.
    const double date = timeStamp(2021, 6, 1, 10, 45, QStringLiteral("Asia/Kolkata"));
    EXPECT_DOUBLE_EQ(*calendar.startOfUnit(CalendarUnitHour, date),
                     timeStamp(2021, 6, 1, 10, 0, QStringLiteral("Asia/Kolkata")));
    EXPECT_DOUBLE_EQ(*calendar.startOfUnit(CalendarUnitDay, date),
                     timeStamp(2021, 6, 1, 0, 0, QStringLiteral("Asia/Kolkata")));
}

TEST(GregorianCalendar, CopiesAreIndependent)
{
    GregorianCalendar original;
    GregorianCalendar copy(original);
    copy.setTimeZone(QStringLiteral("UTC"));
    copy.setFirstWeekday(3);
    // Changes to the copy must not reach the original, which would happen if the two shared
    // mutable state.
    EXPECT_EQ(original.timeZoneIdentifier(), DateTestSupport::kTimeZone);
    EXPECT_EQ(original.firstWeekday(), 1);
    // Assignment carries over both the zone and the weekday set by hand.
    original = copy;
    EXPECT_EQ(original.timeZoneIdentifier(), QStringLiteral("UTC"));
    EXPECT_EQ(original.firstWeekday(), 3);
}

TEST(GregorianCalendar, OneCalendarServesSeveralThreads)
{
    // The threads share one const calendar without a lock, so its const methods must tolerate
    // concurrent calls.
    const GregorianCalendar calendar;
    const double expected = timeStamp(2021, 3, 1);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The loop variable t is captured by value because the loop changes it while threads
        // already run.
        threads.emplace_back([&calendar, &mismatches, expected, t] {
            for (int i = 0; i < 500; ++i) {
                // Dates reach at most 27 days and 3 hours past the start of March, or 28 March
                // 04:00 after the clock change. Each one therefore has the same month start.
                const double date = expected + (i % 28) * kDay + t * kHour;
                if (calendar.startOfUnit(CalendarUnitMonth, date) != expected)
                    ++mismatches;
            }
        });
    }
    // Joining first makes the count final and keeps the locals captured by reference alive until
    // the threads are done.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}
