/*
 * Checks how units divide an axis into knobs and how date and calendar units write their values.
 * Most units come from the process-wide registry through the unit and unitAs helpers, and knob
 * lists are compared by expectKnobs with a tolerance. Plain units use round decimal steps,
 * calendar-based ones whole days, weeks, months or years, and a performance range uses its own
 * bounds. Expected texts and stamps rely on the date defaults installed by the test environment,
 * and the test that replaces the registry's calendar has to put it back.
 */
#include "DateTestSupport.h"
#include "DateFormatter.h"
#include "GregorianCalendar.h"
#include "MQUnit.h"
#include "MQUnitCalendarUnit.h"
#include "MQUnitDate.h"
#include "MQUnitPerformanceRange.h"

#include <cmath>

using namespace Qt::StringLiterals;
using DateTestSupport::timeStamp;

namespace {

// Initialising this constant registers the environment before main runs the tests, so its setup
// comes before the first of them. GoogleTest takes ownership of the object and deletes it.
const auto* const fixedDates = testing::AddGlobalTestEnvironment(new DateTestSupport::FixedDateDefaults);

constexpr double kDay = 86400;
// A twelfth of a 365-day year in seconds: 365 * 86400 / 12 = 2628000.
constexpr double kMonth = 2628000;
// The narrow no-break space that stands between the time and PM; an ordinary space would not
// compare equal.
const QString kNarrowSpace = u"\u202f"_s;

// An unknown key records a failure that names the key and still returns null, so the message
// appears before a caller uses the pointer.
std::shared_ptr<MQUnit> unit(const char* key)
{
    auto found = MQUnit::unitForKey(QString::fromUtf8(key));
    EXPECT_TRUE(found) << key;
    return found;
}

// The registry hands out base pointers, so tests of class-specific members cast here; a unit of
// another class is reported by its key.
template <typename T>
std::shared_ptr<T> unitAs(const char* key)
{
    auto found = std::dynamic_pointer_cast<T>(unit(key));
    EXPECT_TRUE(found) << key;
    return found;
}

// The size check must be an ASSERT, because the loop indexes both lists. The tolerance is
// relative, with a floor of 1e-6: a stamp of 1e9 may be off by 1000 seconds, still far less than a
// day.
void expectKnobs(const QList<double>& knobs, const QList<double>& expected, const std::string& label)
{
    ASSERT_EQ(knobs.size(), expected.size()) << label;
    for (qsizetype i = 0; i < knobs.size(); ++i)
        EXPECT_NEAR(knobs[i], expected[i], 1e-6 * std::max(1.0, std::fabs(expected[i]))) << label << " knob " << i;
}

}

// A step is the range divided by the gaps between knobs, rounded up to one leading digit: 100 with
// 5 knobs is 100 / 4 = 25, so 30. The sign of the range is dropped. Fewer than two knobs or a
// vanishing range give 0, and there the tolerance is 0 as well.
TEST(MQUnitAxisKnobs, SizesAreRoundStepsInSinglePrecision)
{
    struct Case {
        double range;
        uint64_t knobs;
        double expected;
    };
    const Case cases[] = {
        {100, 5, 30},  {100, 11, 10}, {1, 2, 1},        {0.5, 11, 0.05f}, {7, 4, 3},
        {1234, 6, 300}, {100, 1, 0},  {100, 0, 0},      {0, 5, 0},        {1e-13, 5, 0},
        {-100, 5, 30},
    };
    const auto meter = unit("meter");
    for (const Case& c : cases)
        EXPECT_NEAR(meter->axisKnobSizeFor(c.range, c.knobs), c.expected, 1e-7 * c.expected)
            << c.range << " / " << c.knobs;
}

TEST(MQUnitAxisKnobs, KnobsFromMinimumToMaximum)
{
    struct Case {
        uint64_t knobs;
        double min;
        double max;
        bool extend;
        QList<double> expected;
    };
    // Knobs lie on multiples of the step: 7 to 33 with 3 knobs has step 20 and starts at 0.
    // Extending runs past the maximum to 40; without it the outer knobs become the bounds 7 and
    // 33. With reversed bounds, 100 rounds down to 90 on the step of 30.
    const Case cases[] = {
        {5, 0, 100, true, {0, 30, 60, 90, 120}},
        {5, 0, 100, false, {0, 30, 60, 90, 100}},
        {5, 10, 10, true, {5, 10, 15}},
        {5, 0, 0, true, {0, 1}},
        {3, 7, 33, true, {0, 20, 40}},
        {3, 7, 33, false, {7, 20, 33}},
        {0, 3, 9, true, {1.5}},
        {5, 100, 0, true, {90, 120}},
    };
    const auto meter = unit("meter");
    for (const Case& c : cases) {
        expectKnobs(meter->axisKnobs(c.knobs, c.min, c.max, c.extend), c.expected,
                    std::to_string(c.knobs) + " " + std::to_string(c.min) + ".." + std::to_string(c.max));
    }
}

// The request has to be limited before the step is computed. For 1000 knobs the step would
// otherwise be 0.1, and a list cut off at 101 entries would end at 10 instead of 100.
TEST(MQUnitAxisKnobs, AtMostOneHundredAndOneKnobs)
{
    for (uint64_t asked : {100ull, 101ull, 1000ull, ~0ull}) {
        const QList<double> knobs = unit("meter")->axisKnobs(asked, 0, 99, true);
        EXPECT_EQ(knobs.size(), 101) << asked;
        EXPECT_EQ(knobs.last(), 100.0) << asked;
    }
}

// NaN and infinite bounds could keep a loop that adds steps from reaching its end. Just the length
// is pinned, at one more than the 10 knobs asked for; the values are left open.
TEST(MQUnitAxisKnobs, HostileBoundsStayBounded)
{
    const double nan = std::nan("");
    for (const auto& [min, max] : {std::pair{nan, 1.0}, std::pair{0.0, HUGE_VAL}, std::pair{-HUGE_VAL, HUGE_VAL}})
        EXPECT_LE(unit("meter")->axisKnobs(10, min, max, true).size(), 11);
}

TEST(MQUnitDateUnits, DatesReadInTheLocalesStylesAndPatterns)
{
    struct Case {
        const char* key;
        QString expected;
    };
    // "Jan 21" is the month with a two-digit year, not a day. Date units have no unit text, so
    // both formatting calls below must agree.
    const Case cases[] = {
        {"date", u"Jan 15, 2021"_s},
        {"dateshort", u"1/15/21"_s},
        {"datetime", u"Jan 15, 2021, 5:45"_s + kNarrowSpace + u"PM"_s},
        {"timeofday", u"5:45"_s + kNarrowSpace + u"PM"_s},
        {"datemonth", u"Jan 21"_s},
        {"dateyear", u"2021"_s},
    };
    const double date = timeStamp(2021, 1, 15, 17, 45);
    for (const Case& c : cases) {
        EXPECT_EQ(unit(c.key)->formatDouble(date), c.expected) << c.key;
        EXPECT_EQ(unit(c.key)->formatDoubleNoUnits(date), c.expected) << c.key;
    }
}

// Month and year units step their knobs by calendar units, while the two full date units carry no
// calendar unit and use number steps.
TEST(MQUnitDateUnits, RegistryDateUnitsAndTheirKnobSettings)
{
    struct Case {
        const char* key;
        bool useCalendarUnit;
        uint64_t calendarUnit;
        const char* pattern;
    };
    const Case cases[] = {
        {"date", false, 0, "MMM d, y"},   {"dateshort", false, 0, "M/d/yy"},
        {"datemonth", true, CalendarUnitMonth, "MMM yy"}, {"dateyear", true, CalendarUnitYear, "yyyy"},
    };
    for (const Case& c : cases) {
        const auto date = unitAs<MQUnitDate>(c.key);
        EXPECT_EQ(date->useCalendarUnit(), c.useCalendarUnit) << c.key;
        EXPECT_EQ(date->calendarUnit(), c.calendarUnit) << c.key;
        // An ASSERT, since the next line dereferences the formatter.
        ASSERT_TRUE(date->dateFormatter()) << c.key;
        EXPECT_EQ(date->dateFormatter()->dateFormat(), QString::fromUtf8(c.pattern)) << c.key;
        EXPECT_FALSE(date->referenceUnit());
        EXPECT_EQ(date->format(), 0);
    }
    EXPECT_EQ(unitAs<MQUnitCalendarUnit>("weekly")->calendarUnit(), CalendarUnitWeekOfYear);
    EXPECT_EQ(unitAs<MQUnitCalendarUnit>("monthly")->calendarUnit(), CalendarUnitMonth);
    EXPECT_EQ(unitAs<MQUnitCalendarUnit>("yearly")->calendarUnit(), CalendarUnitYear);
}

// The formatter is created by the first formatting call. A calendar appears at that point only if
// the unit uses calendar units, which is why it is still null here until the flag is set and a
// value is formatted again.
TEST(MQUnitDateUnits, ADateUnitWithoutFormatterUsesTheShortStyle)
{
    const auto date = std::make_shared<MQUnitDate>(QStringList{u"plain"_s, u"Plain"_s, QString()});
    EXPECT_EQ(date->formatDouble(timeStamp(2021, 1, 15, 12)), u"1/15/21"_s);
    ASSERT_TRUE(date->dateFormatter());
    EXPECT_FALSE(date->calendar());
    date->setUseCalendarUnit(true);
    date->formatDouble(0);
    EXPECT_TRUE(date->calendar());
    // The generic number rules still make the pieces.
    EXPECT_EQ(date->formatComponentsForDouble(7), QStringList{u"07"_s});
    // The two-argument call follows the number rules, unlike the one-argument call above, which
    // gives a date.
    EXPECT_EQ(date->formatDouble(7, true), u"07"_s);
}

// A year over 4 knobs steps by 3 months. Knobs start on the first of the minimum's month, and the
// maximum itself closes the list even when extending. The step does not fall below one month, and
// a maximum that is already a knob is not added twice.
TEST(MQUnitDateUnits, MonthKnobsStepByWholeMonths)
{
    const double min = timeStamp(2021, 1, 15, 12);
    const double max = timeStamp(2022, 1, 15, 12);
    expectKnobs(unit("datemonth")->axisKnobs(4, min, max, true),
                {timeStamp(2021, 1, 1), timeStamp(2021, 4, 1), timeStamp(2021, 7, 1), timeStamp(2021, 10, 1),
                 timeStamp(2022, 1, 1), max},
                "4 knobs over a year");
    expectKnobs(unit("datemonth")->axisKnobs(12, timeStamp(2021, 3, 1), timeStamp(2021, 6, 1), false),
                {timeStamp(2021, 3, 1), timeStamp(2021, 4, 1), timeStamp(2021, 5, 1), timeStamp(2021, 6, 1)},
                "more knobs than months");
}

TEST(MQUnitDateUnits, YearAndWeekKnobs)
{
    // Five years over two knobs step by 2 years from the start of 2015, and the maximum ends the
    // list in place of 2021.
    expectKnobs(unit("dateyear")->axisKnobs(2, timeStamp(2015, 6, 1), timeStamp(2020, 6, 1), true),
                {timeStamp(2015, 1, 1), timeStamp(2017, 1, 1), timeStamp(2019, 1, 1), timeStamp(2020, 6, 1)},
                "years");

    const auto weeks = std::make_shared<MQUnitDate>(QStringList{u"weeks"_s, u"Weeks"_s, QString()});
    weeks->setUseCalendarUnit(true);
    weeks->setCalendarUnit(CalendarUnitWeekOfYear);
    // The first knob is Sunday, February 28, the start of the week that holds Wednesday, March 3.
    expectKnobs(weeks->axisKnobs(2, timeStamp(2021, 3, 3), timeStamp(2021, 3, 24), true),
                {timeStamp(2021, 2, 28), timeStamp(2021, 3, 7), timeStamp(2021, 3, 14), timeStamp(2021, 3, 21),
                 timeStamp(2021, 3, 24)},
                "three weeks in two knobs step by one week");
    EXPECT_TRUE(weeks->calendar());

    // Without calendar units a date unit treats its seconds as plain numbers, so it gets the same
    // knobs as a meter axis.
    expectKnobs(unit("date")->axisKnobs(5, 0, 100, true), {0, 30, 60, 90, 120}, "plain date knobs");
    expectKnobs(unit("datemonth")->axisKnobs(0, 0, 100, true), {0}, "no knobs");
}

// Calendar sizes divide by the knob count, not by the gaps, and round up to whole days or months:
// one second over 30 days makes 11 days instead of 10, and 366 days over 4 knobs make 4 months
// instead of 3. The plain date unit keeps the number rule.
TEST(MQUnitDateUnits, CalendarKnobSizesDivideByTheKnobCount)
{
    EXPECT_DOUBLE_EQ(unit("datemonth")->axisKnobSizeFor(30 * kDay, 3), 10 * kDay);
    EXPECT_DOUBLE_EQ(unit("datemonth")->axisKnobSizeFor(30 * kDay + 1, 3), 11 * kDay);
    EXPECT_DOUBLE_EQ(unit("dateyear")->axisKnobSizeFor(365 * kDay, 4), 3 * kMonth);
    EXPECT_DOUBLE_EQ(unit("dateyear")->axisKnobSizeFor(366 * kDay, 4), 4 * kMonth);
    EXPECT_DOUBLE_EQ(unit("date")->axisKnobSizeFor(100, 5), 30);
    EXPECT_DOUBLE_EQ(unit("monthly")->axisKnobSizeFor(10 * kDay, 4), 3 * kDay);
    EXPECT_DOUBLE_EQ(unit("weekly")->axisKnobSizeFor(7 * kDay, 7), kDay);
    EXPECT_DOUBLE_EQ(unit("yearly")->axisKnobSizeFor(12 * kMonth, 5), 3 * kMonth);
}

TEST(MQUnitCalendarUnits, WeekdayMonthAndDayTexts)
{
    struct Case {
        const char* key;
        double offset;
        const char* expected;
    };
    // Offsets count in seconds from the start of the week, month or year. Weekdays take the day
    // already begun, so 6.5 days is still Sat, and wrap both ways: -1 day is Sat. Days of the
    // month round to the nearest, so 2.6 gives 3.
    const Case cases[] = {
        {"weekly", 0, "Sun"},          {"weekly", kDay, "Mon"},        {"weekly", 6.5 * kDay, "Sat"},
        {"weekly", 7 * kDay, "Sun"},   {"weekly", -kDay, "Sat"},       {"yearly", 0, "Jan"},
        {"yearly", kMonth, "Feb"},     {"yearly", 11 * kMonth, "Dec"}, {"yearly", 12 * kMonth, "Jan"},
        {"monthly", 2 * kDay, "2"},    {"monthly", 2.6 * kDay, "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit(c.key)->formatDouble(c.offset).toStdString(), c.expected) << c.key << " " << c.offset;
        EXPECT_EQ(unit(c.key)->formatDouble(c.offset, false).toStdString(), c.expected) << c.key << " " << c.offset;
    }
    EXPECT_EQ(unit("weekly")->formatDouble(std::nan("")), u"nan"_s);
    const QStringList weekdays{u"Sun"_s, u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s};
    // Values too large for an integer must still lead to a valid weekday; which one is left open.
    EXPECT_TRUE(weekdays.contains(unit("weekly")->formatDouble(1e300)));
    EXPECT_TRUE(weekdays.contains(unit("weekly")->formatDouble(-1e300)));
}

// The weekly unit ignores both the bounds and the count and returns the eight boundaries of a
// week. The monthly unit honours them: 30 days over 3 knobs step by 10 days.
TEST(MQUnitCalendarUnits, WeeklyKnobsAreTheEightDayBoundaries)
{
    expectKnobs(unit("weekly")->axisKnobs(3, 500, 9000, true), {0, kDay, 2 * kDay, 3 * kDay, 4 * kDay, 5 * kDay,
                                                                6 * kDay, 7 * kDay}, "weekly");
    expectKnobs(unit("monthly")->axisKnobs(3, 0, 30 * kDay, true), {0, 10 * kDay, 20 * kDay, 30 * kDay}, "monthly");
}

TEST(MQUnitCalendarUnits, SetCalendarInstallsTheCalendarInTheCalendarUnits)
{
    auto monday = std::make_shared<GregorianCalendar>(u"en_US"_s, u"Europe/Paris"_s);
    // Weekdays are numbered from Sunday as 1, so 2 starts the week on Monday.
    monday->setFirstWeekday(2);
    MQUnit::setCalendar(monday);
    for (const char* key : {"datemonth", "dateyear", "timeofday"})
        EXPECT_EQ(unitAs<MQUnitDate>(key)->calendar(), monday) << key;
    for (const char* key : {"weekly", "monthly", "yearly"})
        EXPECT_EQ(unitAs<MQUnitCalendarUnit>(key)->calendar(), monday) << key;
    for (const char* key : {"date", "dateshort", "datetime"})
        EXPECT_NE(unitAs<MQUnitDate>(key)->calendar(), monday) << key;

    // Weekday texts count from the calendar's first weekday, so offset 0 moves from Sun to Mon;
    // month names are unaffected.
    EXPECT_EQ(unit("weekly")->formatDouble(0), u"Mon"_s);
    EXPECT_EQ(unit("weekly")->formatDouble(6 * kDay), u"Sun"_s);
    EXPECT_EQ(unit("yearly")->formatDouble(5 * kMonth), u"Jun"_s);
    // The registry is the process's: the units go back to the user's calendar for the tests after this one.
    MQUnit::setCalendar(nullptr);
}

// 150 lies halfway between 100 and 200 and reads 50.0; values outside are not clamped, so 250
// reads 150.0. The unit has an empty key and cannot be found in the registry.
TEST(MQUnitPerformanceRanges, PercentOfTheRange)
{
    const auto range = MQUnitPerformanceRange::performanceUnitFrom(100, 200);
    EXPECT_EQ(range->key(), QString());
    EXPECT_FALSE(MQUnit::unitForKey(QString()));
    EXPECT_EQ(range->min(), 100.0);
    EXPECT_EQ(range->max(), 200.0);
    EXPECT_EQ(range->formatDouble(150), u"50.0"_s);
    EXPECT_EQ(range->formatDouble(250), u"150.0"_s);
    EXPECT_EQ(range->formatDouble(100, true), u"0.0"_s);
    // The pieces show the raw value, not the percentage.
    EXPECT_EQ(range->formatComponentsForDouble(150), QStringList{u"150"_s});
    // The range passed in is ignored in favour of the unit's own width: 100 / 4 = 25, rounded up
    // to 30. The knobs below likewise fall on multiples of 30, with the outer ones pulled in to
    // 100 and 200.
    EXPECT_DOUBLE_EQ(range->axisKnobSizeFor(1e6, 5), 30);
    expectKnobs(range->axisKnobs(5, -1000, 1000, true), {100, 120, 150, 180, 200}, "performance");
}
