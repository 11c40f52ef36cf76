/*
 * Checks a date formatter in both directions: text from dates by pattern or by locale style, and
 * dates from text. Dates are doubles counting seconds from the start of 2001 in UTC. The expected
 * texts rest on a fixed default locale and time zone, installed before the first test runs, and
 * timeStamp reads its arguments as wall time in that zone.
 */
#include "DateFormatter.h"
#include "DateTestSupport.h"

#include <cmath>
#include <thread>

using DateTestSupport::timeStamp;
using Style = DateFormatter::Style;

namespace {

// Registration happens while globals are initialized, so it precedes the run of the tests.
// googletest takes ownership of the object, which must not be deleted here.
const auto* const fixedDates = testing::AddGlobalTestEnvironment(new DateTestSupport::FixedDateDefaults);

// ICU's English time formats put a narrow no-break space before AM and PM.
const QString kNarrowSpace = QStringLiteral("\u202f");

}

TEST(DateFormatter, PatternsFollowUnicodeDatePatterns)
{
    struct Case {
        const char* pattern;
        const char* locale;
        const char* zone;
        double date;
        QString expected;
    };
    // New York is five hours behind UTC on this day, a week before daylight saving time starts, so
    // 12:05 there is 17:05 in UTC.
    const double noonInNewYork = timeStamp(2021, 3, 7, 12, 5);
    // Text between apostrophes is literal, so .000Z is copied and not computed. The Tokyo row
    // crosses a year: noon on 31 December in New York is 02:00 on 1 January in Tokyo, hence 2021.
    const Case cases[] = {
        {"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.000Z'", "en_US_POSIX", "UTC", 0, QStringLiteral("2001-01-01T00:00:00.000Z")},
        {"yyyyMMddHHmm", "en_US", "UTC", noonInNewYork, QStringLiteral("202103071705")},
        {"yyyyMMddHHmm", "en_US", "America/New_York", noonInNewYork, QStringLiteral("202103071205")},
        {"MMM yy", "en_US", "America/New_York", noonInNewYork, QStringLiteral("Mar 21")},
        {"MMM yy", "fr_FR", "America/New_York", noonInNewYork, QStringLiteral("mars 21")},
        {"yyyy", "en_US", "America/New_York", timeStamp(2021, 1, 1), QStringLiteral("2021")},
        {"yyyy", "en_US", "UTC", timeStamp(2021, 1, 1), QStringLiteral("2021")},
        {"yyyy", "en_US", "Asia/Tokyo", timeStamp(2020, 12, 31, 12), QStringLiteral("2021")},
        {"EEE", "en_US", "America/New_York", noonInNewYork, QStringLiteral("Sun")},
        {"EEEE d", "de_DE", "America/New_York", noonInNewYork, QStringLiteral("Sonntag 7")},
        {"MMMM d", "en_US", "America/New_York", noonInNewYork, QStringLiteral("March 7")},
    };
    for (const Case& c : cases) {
        DateFormatter formatter;
        formatter.setDateFormat(QString::fromUtf8(c.pattern));
        formatter.setLocale(QString::fromUtf8(c.locale));
        ASSERT_TRUE(formatter.setTimeZone(QString::fromUtf8(c.zone)));
        EXPECT_EQ(formatter.stringFromDate(c.date), c.expected) << c.pattern << " " << c.locale << " " << c.zone;
        // Locale and zone were set after the pattern and must not have altered it.
        EXPECT_EQ(formatter.dateFormat(), QString::fromUtf8(c.pattern));
    }
}

TEST(DateFormatter, StylesComeFromTheLocale)
{
    struct Case {
        const char* locale;
        Style date;
        Style time;
        QString expected;
    };
    const Case cases[] = {
        {"en_US", Style::Medium, Style::None, QStringLiteral("Mar 7, 2021")},
        {"en_US", Style::Short, Style::None, QStringLiteral("3/7/21")},
        {"en_US", Style::Medium, Style::Short,
         QStringLiteral("Mar 7, 2021, 5:05") + kNarrowSpace + QStringLiteral("PM")},
        {"en_US", Style::None, Style::Short, QStringLiteral("5:05") + kNarrowSpace + QStringLiteral("PM")},
        {"de_DE", Style::Medium, Style::None, QStringLiteral("07.03.2021")},
        {"de_DE", Style::None, Style::Short, QStringLiteral("17:05")},
        {"en_GB", Style::Short, Style::None, QStringLiteral("07/03/2021")},
    };
    // A time after noon separates the 12-hour clock from the 24-hour one: 5:05 PM in en_US, 17:05
    // in de_DE.
    const double date = timeStamp(2021, 3, 7, 17, 5);
    for (const Case& c : cases) {
        DateFormatter formatter;
        formatter.setLocale(QString::fromUtf8(c.locale));
        formatter.setDateStyle(c.date);
        formatter.setTimeStyle(c.time);
        EXPECT_EQ(formatter.stringFromDate(date), c.expected) << c.locale;
        EXPECT_EQ(formatter.dateStyle(), c.date);
        EXPECT_EQ(formatter.timeStyle(), c.time);
    }
}

// Pattern and styles exclude each other, and the one set last wins. The same formatter goes from a
// style to a pattern and back.
TEST(DateFormatter, AStyleReplacesAPatternAndAPatternReplacesStyles)
{
    const auto formatter = DateFormatter::formatterWithStyles(Style::Short, Style::None);
    // A style can be read back as the pattern the locale gives it.
    EXPECT_EQ(formatter->dateFormat(), QStringLiteral("M/d/yy"));
    formatter->setDateFormat(QStringLiteral("yyyy"));
    EXPECT_EQ(formatter->stringFromDate(timeStamp(2021, 3, 7, 12)), QStringLiteral("2021"));
    formatter->setDateStyle(Style::Medium);
    EXPECT_EQ(formatter->stringFromDate(timeStamp(2021, 3, 7, 12)), QStringLiteral("Mar 7, 2021"));
}

TEST(DateFormatter, WithoutPatternOrStyleTheTextIsEmpty)
{
    DateFormatter formatter;
    // The date itself is valid; the result is empty because nothing says how to write it.
    EXPECT_EQ(formatter.stringFromDate(0), QString());
    EXPECT_FALSE(formatter.dateFromString(QStringLiteral("2021")));
}

TEST(DateFormatter, ParsingIsStrictAndUsesTheWholeText)
{
    const auto formatter = DateFormatter::formatterWithDateFormat(QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ss"));
    // The helper call stops at minutes, so the 9 seconds are added by hand to reach 17:05:09.
    const double expected = timeStamp(2021, 3, 7, 17, 5) + 9;
    EXPECT_EQ(formatter->dateFromString(QStringLiteral("2021-03-07 17:05:09")), expected);
    EXPECT_EQ(formatter->stringFromDate(expected), QStringLiteral("2021-03-07 17:05:09"));
    // Each text breaks one rule: nothing to read, something left over, a day that does not exist,
    // a missing time, no date at all, and digits of another script followed by a stray letter. A
    // lenient parser would turn 30 February into a day in March.
    for (const QString& text : {QString(), QStringLiteral("2021-03-07 17:05:09 and more"),
                                QStringLiteral("2021-02-30 10:00:00"), QStringLiteral("2021-03-07"),
                                QStringLiteral("yesterday"), QStringLiteral("٢٠٢١-٠٣-٠٧ ١٧:٠٥:٠٩x")})
        EXPECT_FALSE(formatter->dateFromString(text)) << text.toStdString();

    const auto zoned = DateFormatter::formatterWithDateFormat(QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ssX"));
    // The offset in the text decides, not the formatter's zone: 01:00 at +01 is midnight UTC,
    // which is date 0. The pattern letter X also accepts Z.
    EXPECT_EQ(zoned->dateFromString(QStringLiteral("2001-01-01T01:00:00+01")), 0.0);
    EXPECT_EQ(zoned->dateFromString(QStringLiteral("2001-01-01T00:00:00Z")), 0.0);
}

TEST(DateFormatter, UnrepresentableDatesGiveEmptyText)
{
    const auto formatter = DateFormatter::formatterWithDateFormat(QStringLiteral("yyyy"));
    // 1e300 is a finite number but far outside any calendar range, so testing for NaN and infinity
    // alone would not be enough.
    for (double date : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300})
        EXPECT_EQ(formatter->stringFromDate(date), QString()) << date;
}

TEST(DateFormatter, UnknownTimeZoneIsRefused)
{
    DateFormatter formatter;
    EXPECT_FALSE(formatter.setTimeZone(QStringLiteral("Nowhere/Special")));
    // A refused zone leaves the one in use untouched, both in the formatter and in the shared
    // defaults.
    EXPECT_EQ(formatter.timeZoneIdentifier(), DateTestSupport::kTimeZone);
    EXPECT_FALSE(DateDefaults::setTimeZoneIdentifier(QStringLiteral("Nowhere/Special")));
    EXPECT_EQ(DateDefaults::timeZoneIdentifier(), DateTestSupport::kTimeZone);
}

TEST(DateFormatter, CopiesAreIndependent)
{
    DateFormatter original;
    original.setDateFormat(QStringLiteral("HH"));
    DateFormatter copy(original);
    copy.setTimeZone(QStringLiteral("UTC"));
    // In June New York is four hours behind UTC, so 09:00 there is 13:00 in the copy. The original
    // keeps its own zone.
    const double date = timeStamp(2021, 6, 1, 9);
    EXPECT_EQ(original.stringFromDate(date), QStringLiteral("09"));
    EXPECT_EQ(copy.stringFromDate(date), QStringLiteral("13"));
}

TEST(DateFormatter, OneFormatterServesSeveralThreads)
{
    const auto formatter = DateFormatter::formatterWithDateFormat(QStringLiteral("yyyy-MM-dd"));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. Each thread formats a
        // different year, 2020 to 2023, so a result that belongs to another thread would be
        // counted as a mismatch.
        threads.emplace_back([&formatter, &mismatches, t] {
            const double date = timeStamp(2020 + t, 5, 6, 12);
            const QString expected = QStringLiteral("%1-05-06").arg(2020 + t);
            for (int i = 0; i < 500; ++i) {
                if (formatter->stringFromDate(date) != expected)
                    ++mismatches;
            }
        });
    }
    // The threads use the formatter and the counter by reference, so they must end before either
    // goes out of scope. Destroying a std::thread that is still joinable would also terminate the
    // program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}
