/*
 * Pins down what the date helpers return: the settings of the shared formatters, the texts they
 * read and write, and the calendar arithmetic beside them. Dates travel as doubles counting
 * seconds from the start of 2001 in UTC, and expected values are built with timeStamp, which reads
 * wall-clock parts in New York unless it is given another zone. The tests share one process and
 * its date defaults, so one that changes the locale or zone has to put it back before the next
 * test runs.
 */
#include "DateTestSupport.h"
#include "GregorianCalendar.h"
#include "NSDateDXHelper.h"

#include <QDateTime>
#include <QTimeZone>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using DateTestSupport::timeStamp;

namespace {

// The shared formatters take the user's locale and zone when first used: they are
// fixed for the whole binary (en_US, America/New_York) before any test runs.
const auto* const fixedDates = testing::AddGlobalTestEnvironment(new DateTestSupport::FixedDateDefaults);

const QString kUtc = QStringLiteral("UTC");

// Seconds are added by the callers, as in utc(2021, 3, 14, 7, 30) + 5 for 07:30:05, since the
// result is a plain count of seconds.
double utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return timeStamp(year, month, day, hour, minute, kUtc);
}

// Restores the user's locale and zone after a test that changes them.
class ScopedDateDefaults {
public:
    ScopedDateDefaults(const QString& locale, const QString& timeZone)
    {
        DateDefaults::setLocaleIdentifier(locale);
        DateDefaults::setTimeZoneIdentifier(timeZone);
    }
    // Goes back to the binary's fixed defaults and not to the values found on construction, so the
    // end of an inner scope would also end the effect of an outer one.
    ~ScopedDateDefaults()
    {
        DateDefaults::setLocaleIdentifier(DateTestSupport::kLocale);
        DateDefaults::setTimeZoneIdentifier(DateTestSupport::kTimeZone);
    }
    // A copy would put the defaults back when it died, while the original's scope was still
    // running.
    ScopedDateDefaults(const ScopedDateDefaults&) = delete;
    ScopedDateDefaults& operator=(const ScopedDateDefaults&) = delete;
};

}

TEST(NSDateDXHelper, SharedFormattersHaveTheirPatternsLocalesAndZones)
{
    struct Case {
        const char* name;
        std::shared_ptr<DateFormatter> formatter;
        const char* pattern;
        const char* locale;
        const char* timeZone;
    };
    // In the rfc3339 pattern the quotes cover the whole of .000Z, so the Z is plain text and
    // carries no offset: the formatter itself must be in UTC for that Z to be true. The X in the
    // strava and sportTracks patterns is a real zone field, so a text read with them brings its
    // own offset and the formatter's zone does not shift it.
    const Case cases[] = {
        {"rfc3339", NSDateDXHelper::rfc3339DateFormatter(), "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.000Z'", "en_US_POSIX",
         "UTC"},
        {"babolat", NSDateDXHelper::babolatDateFormatter(), "yyyy'-'MM'-'dd' 'HH':'mm':'ss", "en_US",
         "America/New_York"},
        {"strava", NSDateDXHelper::stravaDateFormatter(), "yyyy'-'MM'-'dd'T'HH':'mm':'ssX", "en_US",
         "America/New_York"},
        {"sportTracks", NSDateDXHelper::sportTracksDateFormatter(), "yyyy'-'MM'-'dd'T'HH':'mm':'ssX", "en_US",
         "America/New_York"},
        {"dashed", NSDateDXHelper::dashedDateFormatter(), "yyyy'-'MM'-'dd", "en_US", "America/New_York"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.formatter->dateFormat(), QString::fromUtf8(c.pattern)) << c.name;
        EXPECT_EQ(c.formatter->localeIdentifier(), QString::fromUtf8(c.locale)) << c.name;
        EXPECT_EQ(c.formatter->timeZoneIdentifier(), QString::fromUtf8(c.timeZone)) << c.name;
    }
    // These compare pointers: a second call hands out the same object, while strava and
    // sportTracks are two objects despite their equal settings.
    EXPECT_EQ(NSDateDXHelper::rfc3339DateFormatter(), NSDateDXHelper::rfc3339DateFormatter());
    EXPECT_NE(NSDateDXHelper::stravaDateFormatter(), NSDateDXHelper::sportTracksDateFormatter());
}

TEST(NSDateDXHelper, ParsersReadTheirServicesForms)
{
    struct Case {
        const char* name;
        std::function<std::optional<double>(const QString&)> parse;
        const char* text;
        // Empty for a text that the parser must refuse.
        std::optional<double> date;
    };
    // Offsets are taken into account: 18:00 at +02 is 16:00 UTC, and 18:00 at -05 is 23:00 UTC.
    // Babolat and dashed texts name no zone and are read as New York time, a dashed one at
    // midnight. The whole text has to fit the pattern, so a missing .000, a missing zone or a
    // trailing 10:00 gives no date instead of a partly read one.
    const Case cases[] = {
        {"rfc3339", NSDateDXHelper::dateForRFC3339DateTimeString, "2021-03-14T07:30:05.000Z",
         utc(2021, 3, 14, 7, 30) + 5},
        {"rfc3339 without millis", NSDateDXHelper::dateForRFC3339DateTimeString, "2021-03-14T07:30:05Z", {}},
        {"rfc3339 other millis", NSDateDXHelper::dateForRFC3339DateTimeString, "2021-03-14T07:30:05.123Z", {}},
        {"babolat", NSDateDXHelper::dateForBabolatTimeString, "2021-07-01 18:00:00", timeStamp(2021, 7, 1, 18)},
        {"babolat with T", NSDateDXHelper::dateForBabolatTimeString, "2021-07-01T18:00:00", {}},
        {"strava Z", NSDateDXHelper::dateForStravaTimeString, "2021-07-01T18:00:00Z", utc(2021, 7, 1, 18)},
        {"strava offset", NSDateDXHelper::dateForStravaTimeString, "2021-07-01T18:00:00+02", utc(2021, 7, 1, 16)},
        {"strava no zone", NSDateDXHelper::dateForStravaTimeString, "2021-07-01T18:00:00", {}},
        {"sportTracks", NSDateDXHelper::dateForSportTracksTimeString, "2021-07-01T18:00:00-05",
         utc(2021, 7, 1, 23)},
        {"dashed", NSDateDXHelper::dateForDashedDate, "2021-11-07", timeStamp(2021, 11, 7)},
        {"dashed with time", NSDateDXHelper::dateForDashedDate, "2021-11-07 10:00", {}},
        {"empty", NSDateDXHelper::dateForDashedDate, "", {}},
        {"letters", NSDateDXHelper::dateForStravaTimeString, "yesterday", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parse(QString::fromUtf8(c.text)), c.date) << c.name;
}

TEST(NSDateDXHelper, FitTimestampsCountFromTheLastDayOf1989)
{
    EXPECT_EQ(NSDateDXHelper::dateForFitTimestamp(0), utc(1989, 12, 31));
    // One day and 3661 seconds, that is 1 h 1 min 1 s, after the start of 31 December 1989 is
    // 01:01:01 on 1 January 1990.
    EXPECT_EQ(NSDateDXHelper::dateForFitTimestamp(86400 + 3661), utc(1990, 1, 1, 1, 1) + 1);
    // The largest stamp must count as 4294967295 seconds; a signed 32-bit step on the way would
    // turn it into -1.
    EXPECT_EQ(NSDateDXHelper::dateForFitTimestamp(UINT32_MAX), utc(1989, 12, 31) + 4294967295.0);
}

TEST(NSDateDXHelper, FormattingFollowsTheTable)
{
    // 23:05:09 in New York on 6 July 2021 is already 7 July in UTC.
    const double date = timeStamp(2021, 7, 6, 23, 5) + 9;
    struct Case {
        const char* name;
        std::function<QString(double)> format;
        const char* text;
    };
    // New York is four hours behind UTC in July, so the rfc3339 and GMT rows read 03:05 on the 7th
    // while the others stay on Tuesday the 6th.
    const Case cases[] = {
        {"rfc3339", NSDateDXHelper::formatAsRFC3339, "2021-07-07T03:05:09.000Z"},
        {"dashed", NSDateDXHelper::YYYYdashMMdashDD, "2021-07-06"},
        {"minute", NSDateDXHelper::YYYYMMDDhhmm, "202107062305"},
        {"minute GMT", NSDateDXHelper::YYYYMMDDhhmmGMT, "202107070305"},
        {"second GMT", NSDateDXHelper::YYYYMMDDhhmmssGMT, "20210707030509"},
        {"day", NSDateDXHelper::YYYYMMDD, "20210706"},
        {"weekday", NSDateDXHelper::dayFormat, "Tuesday"},
        {"medium date", NSDateDXHelper::dateShortFormat, "Jul 6, 2021"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.format(date), QString::fromUtf8(c.text)) << c.name;
    // ICU writes a narrow no-break space before AM/PM.
    EXPECT_EQ(NSDateDXHelper::timeShortFormat(date).simplified().replace(QChar(0x202F), u' '),
              QStringLiteral("11:05 PM"));
    // The round trip is exact because date is a whole number of seconds; the pattern writes .000
    // for any fraction.
    EXPECT_EQ(NSDateDXHelper::dateForRFC3339DateTimeString(NSDateDXHelper::formatAsRFC3339(date)), date);
    // NaN has no calendar date, and the answer is an empty text.
    EXPECT_TRUE(NSDateDXHelper::formatAsRFC3339(std::numeric_limits<double>::quiet_NaN()).isEmpty());
}

TEST(NSDateDXHelper, GmtTextsIgnoreTheUsersZoneWhileTheOthersFollowIt)
{
    // The kept formatters took New York at first use; the GMT texts must match UTC's wall clock whatever it is.
    const double date = utc(2021, 1, 15, 2, 30) + 41;
    // 978307200 is the number of seconds from 1970 to 2001, which turns the helpers' count into
    // Unix time. Qt then works out both wall clocks without going through the helpers under test.
    const QDateTime inUtc = QDateTime::fromSecsSinceEpoch(qint64(date) + 978307200, QTimeZone::utc());
    const QDateTime inNewYork = inUtc.toTimeZone(QTimeZone(DateTestSupport::kTimeZone.toUtf8()));
    EXPECT_EQ(NSDateDXHelper::YYYYMMDDhhmmssGMT(date), inUtc.toString(QStringLiteral("yyyyMMddHHmmss")));
    EXPECT_EQ(NSDateDXHelper::YYYYMMDDhhmmGMT(date), inUtc.toString(QStringLiteral("yyyyMMddHHmm")));
    EXPECT_EQ(NSDateDXHelper::YYYYMMDDhhmm(date), inNewYork.toString(QStringLiteral("yyyyMMddHHmm")));
    EXPECT_EQ(NSDateDXHelper::YYYYMMDD(date), inNewYork.toString(QStringLiteral("yyyyMMdd")));
    // 02:30:41 UTC on the 15th is 21:30:41 on the 14th in New York, so the day stamps are 20210114
    // and 20210115. An instant on the same day in both zones would let a wrong zone pass the day
    // check.
    EXPECT_NE(NSDateDXHelper::YYYYMMDD(date), inUtc.toString(QStringLiteral("yyyyMMdd")));
}

TEST(NSDateDXHelper, CompactStampsHaveAsciiDigitsInEveryLocale)
{
    // A locale with digits of its own, in force before and after the kept formatters are made.
    DateDefaults::setLocaleIdentifier(QStringLiteral("ar_EG"));
    const double date = utc(2021, 7, 7, 3, 5) + 9;
    const QString stamps[] = {NSDateDXHelper::YYYYMMDDhhmm(date), NSDateDXHelper::YYYYMMDDhhmmGMT(date),
                              NSDateDXHelper::YYYYMMDDhhmmssGMT(date), NSDateDXHelper::YYYYMMDD(date)};
    // Put back before the first ASSERT, which leaves the test on failure and would otherwise hand
    // ar_EG on to the tests that follow.
    DateDefaults::setLocaleIdentifier(DateTestSupport::kLocale);
    for (const QString& stamp : stamps) {
        // An empty stamp would pass the digit loop without a single check.
        ASSERT_FALSE(stamp.isEmpty());
        for (const QChar digit : stamp)
            EXPECT_TRUE(digit >= u'0' && digit <= u'9') << stamp.toStdString();
    }
}

TEST(NSDateDXHelper, CalendarUnitLabels)
{
    const double date = timeStamp(2021, 9, 30, 22);
    EXPECT_EQ(NSDateDXHelper::calendarUnitFormat(date, CalendarUnitMonth), QStringLiteral("Sep 2021"));
    EXPECT_EQ(NSDateDXHelper::calendarUnitFormat(date, CalendarUnitYear), QStringLiteral("2021"));
    // The week label is the date itself, a Thursday, and not the first day of its week. A unit
    // given as the bare 16 gets the same short form.
    EXPECT_EQ(NSDateDXHelper::calendarUnitFormat(date, CalendarUnitWeekOfYear), QStringLiteral("9/30/21"));
    EXPECT_EQ(NSDateDXHelper::calendarUnitFormat(date, 16), QStringLiteral("9/30/21"));
    // Made afresh on each call: a change of the user's zone shows at once.
    const ScopedDateDefaults tokyo(QStringLiteral("en_US"), QStringLiteral("Asia/Tokyo"));
    // 22:00 on 30 September in New York is 11:00 on 1 October in Tokyo, so the same instant moves
    // to the next month.
    EXPECT_EQ(NSDateDXHelper::calendarUnitFormat(date, CalendarUnitMonth), QStringLiteral("Oct 2021"));
}

TEST(NSDateDXHelper, DatesRelativeToToday)
{
    // Wednesday 17 March 2021, week 12 of the en_US calendar.
    const double now = timeStamp(2021, 3, 17, 9);
    struct Case {
        const char* name;
        double date;
        const char* text;
    };
    // The rows go from the nearest match to the farthest, and the text grows as the date moves
    // away. The week runs from Sunday the 14th, so both the 14th and the coming 18th get a bare
    // weekday. The week number decides without the year: 18 March 2020 is also in week 12 and
    // reads Wednesday. 2 March shares only the month, so its day number is added.
    const Case cases[] = {
        {"same day", timeStamp(2021, 3, 17, 23, 59), "Today"},
        {"same week", timeStamp(2021, 3, 14, 1), "Sunday"},
        {"same week next day", timeStamp(2021, 3, 18, 1), "Thursday"},
        {"same week number a year earlier", timeStamp(2020, 3, 18, 12), "Wednesday"},
        {"same month", timeStamp(2021, 3, 2, 12), "Tuesday 2"},
        {"same year", timeStamp(2021, 7, 4, 12), "July 4"},
        {"other year", timeStamp(2019, 7, 4, 12), "Jul 4, 2019"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSDateDXHelper::dateFormatFromToday(c.date, now), QString::fromUtf8(c.text)) << c.name;
    EXPECT_TRUE(NSDateDXHelper::dateFormatFromToday(std::numeric_limits<double>::infinity(), now).isEmpty());
    // Without a second argument the reference day is not fixed by the test, so no exact text can
    // be expected, only that there is one.
    EXPECT_FALSE(NSDateDXHelper::dateFormatFromToday(now - 400 * 86400.0).isEmpty());
}

TEST(NSDateDXHelper, CalendarDaysCompareInTheCalendarsZone)
{
    const GregorianCalendar newYork;
    const GregorianCalendar tokyo(QStringLiteral("en_US"), QStringLiteral("Asia/Tokyo"));
    const double morning = timeStamp(2021, 3, 14, 8);
    const double evening = timeStamp(2021, 3, 14, 20);
    struct Case {
        const char* name;
        double date;
        double other;
        bool include;
        // Held by reference, so both calendars must outlive the table; they are declared before
        // it.
        const GregorianCalendar& calendar;
        bool sameDay;
        int order;
    };
    // Two dates on one day never compare as equal: include gives -1 and its absence gives 1,
    // whichever is later and even for the same instant. On different days include has no say and
    // the order of the days decides. Morning and evening share 14 March in New York but fall on
    // two dates in Tokyo, which turns -1 into 1. NaN shares no day with anything and sorts first.
    const Case cases[] = {
        {"same day include", evening, morning, true, newYork, true, -1},
        {"same day exclude", morning, evening, false, newYork, true, 1},
        {"same instant include", morning, morning, true, newYork, true, -1},
        {"later day", timeStamp(2021, 3, 15), evening, true, newYork, false, 1},
        {"earlier day", morning, timeStamp(2021, 3, 15), false, newYork, false, -1},
        // 08:00 and 20:00 New York time are 22:00 and 10:00 the next day in Tokyo.
        {"other zone", evening, morning, true, tokyo, false, 1},
        {"not a date", std::numeric_limits<double>::quiet_NaN(), morning, true, newYork, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NSDateDXHelper::isSameCalendarDay(c.date, c.other, c.calendar), c.sameDay) << c.name;
        EXPECT_EQ(NSDateDXHelper::compareCalendarDay(c.date, c.other, c.include, c.calendar), c.order) << c.name;
    }
}

TEST(NSDateDXHelper, DayArithmetic)
{
    // The day New York moves its clocks forward is 23 hours long.
    EXPECT_EQ(NSDateDXHelper::previousDay(timeStamp(2021, 3, 15, 12)), timeStamp(2021, 3, 14, 12));
    // Stepping back over the start of a month has to find its predecessor's length, 28 days here.
    EXPECT_EQ(NSDateDXHelper::previousDay(timeStamp(2021, 3, 1)), timeStamp(2021, 2, 28));
    // An infinite date has no day before it, so the result holds no value.
    EXPECT_FALSE(NSDateDXHelper::previousDay(std::numeric_limits<double>::infinity()));
    // One month after 31 January is cut back to 28 February, and two days more give 2 March with
    // the hour kept. If the missing days of February spilled over into March instead, the result
    // would be 5 March.
    DateComponents step;
    step.setMonth(1);
    step.setDay(2);
    EXPECT_EQ(NSDateDXHelper::dateByAddingGregorianComponents(timeStamp(2021, 1, 31, 10), step),
              timeStamp(2021, 3, 2, 10));
}

TEST(NSDateDXHelper, SharedFormattersServeSeveralThreadsFromTheFirstCall)
{
    const double date = utc(2021, 7, 6, 3, 5) + 9;
    const QString expected = QStringLiteral("2021-07-06T03:05:09.000Z");
    // The threads only count their failures, and the one assertion runs on the test's own thread
    // after all of them have ended.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The counter is shared by reference, so every thread must be joined before it goes out of
        // scope; the other captures are copies.
        threads.emplace_back([&wrong, date, expected, t] {
            for (int i = 0; i < 200; ++i) {
                // Cycles through three days, so threads are often formatting different dates at
                // once and a result leaking from one call to another shows up as a mismatch.
                const double moved = date + 86400.0 * (i % 3);
                // Even threads fetch one shared formatter and odd threads the other, so both are
                // asked for at the same time.
                const std::shared_ptr<DateFormatter> formatter = (t % 2 == 0)
                    ? NSDateDXHelper::rfc3339DateFormatter()
                    : NSDateDXHelper::sportTracksDateFormatter();
                if (NSDateDXHelper::dateForRFC3339DateTimeString(NSDateDXHelper::formatAsRFC3339(moved)) != moved)
                    ++wrong;
                // Four digits for the year and two for each of the five other parts make 14.
                if (NSDateDXHelper::YYYYMMDDhhmmssGMT(moved).size() != 14 || formatter->dateFormat().isEmpty())
                    ++wrong;
                if (NSDateDXHelper::dateForSportTracksTimeString(QStringLiteral("2021-07-06T03:05:09Z")) != date)
                    ++wrong;
                if (i == 0 && NSDateDXHelper::formatAsRFC3339(date) != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
