/*
 * Turns time stamps into texts and back through formatters, and answers calendar-day questions
 * through GregorianCalendar. Most of the text methods only pass their argument to a formatter held
 * in a function-local static, so a later change of the user's locale or zone does not reach them.
 * The RFC 3339 and compact number stamps fix their locale, while the other patterns take the
 * user's. The period label and the text relative to today build their formatter on each call and
 * so follow the current settings.
 */
#include "NSDateDXHelper.h"

#include "GregorianCalendar.h"

#include <QDateTime>

namespace {

constexpr double kSecondsFrom1970To2001 = 978307200.0;
const QString kPosixLocale = QStringLiteral("en_US_POSIX");

// An empty locale or time zone leaves the formatter with the one it was created with.
std::shared_ptr<DateFormatter> patternFormatter(const QString& pattern, const QString& locale = {},
                                                const QString& timeZone = {})
{
    auto formatter = DateFormatter::formatterWithDateFormat(pattern);
    if (!locale.isEmpty())
        formatter->setLocale(locale);
    if (!timeZone.isEmpty())
        formatter->setTimeZone(timeZone);
    return formatter;
}

// Function-local statics: made once, even when several threads ask first at the same time.
// The compact stamps are read by programs, not people: their digits are ASCII in every locale.
const DateFormatter& compactMinuteFormatter()
{
    static const auto formatter = patternFormatter(QStringLiteral("yyyyMMddHHmm"), kPosixLocale);
    return *formatter;
}

const DateFormatter& compactMinuteUtcFormatter()
{
    // Differs from compactMinuteFormatter in the zone alone: for a user two hours ahead of UTC,
    // the same instant reads 201605121141 there and 201605120941 here.
    static const auto formatter = patternFormatter(QStringLiteral("yyyyMMddHHmm"), kPosixLocale, QStringLiteral("UTC"));
    return *formatter;
}

const DateFormatter& compactSecondUtcFormatter()
{
    static const auto formatter =
        patternFormatter(QStringLiteral("yyyyMMddHHmmss"), kPosixLocale, QStringLiteral("UTC"));
    return *formatter;
}

const DateFormatter& compactDayFormatter()
{
    static const auto formatter = patternFormatter(QStringLiteral("yyyyMMdd"), kPosixLocale);
    return *formatter;
}

const DateFormatter& weekdayFormatter()
{
    // No fixed locale here, because the weekday name is meant for people and comes out in the
    // user's language.
    static const auto formatter = patternFormatter(QStringLiteral("EEEE"));
    return *formatter;
}

const DateFormatter& mediumDateFormatter()
{
    static const auto formatter =
        DateFormatter::formatterWithStyles(DateFormatter::Style::Medium, DateFormatter::Style::None);
    return *formatter;
}

const DateFormatter& shortTimeFormatter()
{
    static const auto formatter =
        DateFormatter::formatterWithStyles(DateFormatter::Style::None, DateFormatter::Style::Short);
    return *formatter;
}

QString stravaPattern()
{
    return QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ssX");
}

}

// The pointer leads to the one shared object, so a caller that changed its pattern or zone would
// change every later RFC 3339 text and parse in the process.
std::shared_ptr<DateFormatter> NSDateDXHelper::rfc3339DateFormatter()
{
    // The ending .000Z is quoted, hence literal text: fractions of a second are not written, and
    // the Z is true only because the zone is set to UTC.
    static const auto formatter = patternFormatter(QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ss'.000Z'"),
                                                   kPosixLocale, QStringLiteral("UTC"));
    return formatter;
}

std::shared_ptr<DateFormatter> NSDateDXHelper::babolatDateFormatter()
{
    // The pattern carries no zone, so a text is read as local time in the zone the formatter was
    // made with.
    static const auto formatter = patternFormatter(QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ss"));
    return formatter;
}

std::shared_ptr<DateFormatter> NSDateDXHelper::stravaDateFormatter()
{
    // The X field takes the offset from the text itself, such as Z or +02, so the parsed instant
    // does not depend on the formatter's own zone.
    static const auto formatter = patternFormatter(stravaPattern());
    return formatter;
}

std::shared_ptr<DateFormatter> NSDateDXHelper::sportTracksDateFormatter()
{
    // A separate object from the Strava formatter although the pattern is the same, so each can be
    // altered without touching the other.
    static const auto formatter = patternFormatter(stravaPattern());
    return formatter;
}

std::shared_ptr<DateFormatter> NSDateDXHelper::dashedDateFormatter()
{
    static const auto formatter = patternFormatter(QStringLiteral("yyyy'-'MM'-'dd"));
    return formatter;
}

std::optional<double> NSDateDXHelper::dateForRFC3339DateTimeString(const QString& text)
{
    return rfc3339DateFormatter()->dateFromString(text);
}

std::optional<double> NSDateDXHelper::dateForBabolatTimeString(const QString& text)
{
    return babolatDateFormatter()->dateFromString(text);
}

std::optional<double> NSDateDXHelper::dateForStravaTimeString(const QString& text)
{
    return stravaDateFormatter()->dateFromString(text);
}

std::optional<double> NSDateDXHelper::dateForSportTracksTimeString(const QString& text)
{
    if (const std::optional<double> date = sportTracksDateFormatter()->dateFromString(text))
        return date;
    return dateForStravaTimeString(text);
}

std::optional<double> NSDateDXHelper::dateForDashedDate(const QString& text)
{
    return dashedDateFormatter()->dateFromString(text);
}

std::optional<double> NSDateDXHelper::dateForFitTimestamp(uint64_t seconds)
{
    // Parsed once and kept. The epoch lies 4019 days before 2001, so it comes out as -347241600,
    // and a FIT count of 347241600 gives time stamp 0.
    static const std::optional<double> fitEpoch =
        dateForRFC3339DateTimeString(QStringLiteral("1989-12-31T00:00:00.000Z"));
    if (!fitEpoch)
        return std::nullopt;
    return *fitEpoch + static_cast<double>(seconds);
}

QString NSDateDXHelper::formatAsRFC3339(double date)
{
    return rfc3339DateFormatter()->stringFromDate(date);
}

QString NSDateDXHelper::YYYYdashMMdashDD(double date)
{
    return dashedDateFormatter()->stringFromDate(date);
}

QString NSDateDXHelper::YYYYMMDDhhmm(double date)
{
    return compactMinuteFormatter().stringFromDate(date);
}

QString NSDateDXHelper::YYYYMMDDhhmmGMT(double date)
{
    return compactMinuteUtcFormatter().stringFromDate(date);
}

QString NSDateDXHelper::YYYYMMDDhhmmssGMT(double date)
{
    return compactSecondUtcFormatter().stringFromDate(date);
}

QString NSDateDXHelper::YYYYMMDD(double date)
{
    return compactDayFormatter().stringFromDate(date);
}

QString NSDateDXHelper::dayFormat(double date)
{
    return weekdayFormatter().stringFromDate(date);
}

QString NSDateDXHelper::dateShortFormat(double date)
{
    return mediumDateFormatter().stringFromDate(date);
}

QString NSDateDXHelper::timeShortFormat(double date)
{
    return shortTimeFormatter().stringFromDate(date);
}

QString NSDateDXHelper::calendarUnitFormat(double date, uint64_t calendarUnit)
{
    // Week and day codes land in the default branch and are labelled with the short form of the
    // date itself.
    switch (calendarUnit) {
    case CalendarUnitMonth:
        return DateFormatter::formatterWithDateFormat(QStringLiteral("MMM yyyy"))->stringFromDate(date);
    case CalendarUnitYear:
        return DateFormatter::formatterWithDateFormat(QStringLiteral("yyyy"))->stringFromDate(date);
    default:
        return DateFormatter::formatterWithStyles(DateFormatter::Style::Short, DateFormatter::Style::None)
            ->stringFromDate(date);
    }
}

QString NSDateDXHelper::dateFormatFromToday(double date)
{
    // The system clock counts milliseconds from 1970; dividing and then shifting brings it to the
    // 2001 base that date uses.
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kSecondsFrom1970To2001;
    return dateFormatFromToday(date, now);
}

// Takes now as an argument, so the result can be computed for any moment. The tests run from the
// narrowest match to the widest and the first hit decides. With now on Thursday 2016-05-12, the
// 25th of that month gives "Wednesday 25" and 3 August 2016 gives "August 3" in an English locale.
QString NSDateDXHelper::dateFormatFromToday(double date, double now)
{
    constexpr uint64_t units = CalendarUnitYear | CalendarUnitMonth | CalendarUnitDay | CalendarUnitWeekOfYear;
    const auto calendar = GregorianCalendar::currentCalendar();
    const DateComponents today = calendar->components(units, now);
    const DateComponents day = calendar->components(units, date);
    // A date the calendar cannot place has no fields, and yields an empty text.
    if (day.isEmpty())
        return {};
    DateFormatter formatter;
    formatter.setTimeStyle(DateFormatter::Style::None);
    // sameMonth includes the year, so May 2015 does not count as the month of a day in May 2016.
    const bool sameYear = day.year() == today.year();
    const bool sameMonth = sameYear && day.month() == today.month();
    if (sameMonth && day.day() == today.day())
        return QStringLiteral("Today");
    if (day.weekOfYear() == today.weekOfYear())
        formatter.setDateFormat(QStringLiteral("EEEE"));
    else if (sameMonth)
        formatter.setDateFormat(QStringLiteral("EEEE d"));
    else if (sameYear)
        formatter.setDateFormat(QStringLiteral("MMMM d"));
    else
        formatter.setDateStyle(DateFormatter::Style::Medium);
    return formatter.stringFromDate(date);
}

bool NSDateDXHelper::isSameCalendarDay(double date, double other, const GregorianCalendar& calendar)
{
    constexpr uint64_t units = CalendarUnitYear | CalendarUnitMonth | CalendarUnitDay;
    const DateComponents first = calendar.components(units, date);
    // Two dates that cannot be placed both give empty components, which would compare equal;
    // asking for a day first makes the answer false.
    return first.day().has_value() && first == calendar.components(units, other);
}

// Swapping two dates of the same day does not flip the sign, so this cannot serve as a sort order.
// A date the calendar cannot place fails the same-day test and is compared as a plain number.
int NSDateDXHelper::compareCalendarDay(double date, double other, bool include, const GregorianCalendar& calendar)
{
    if (isSameCalendarDay(date, other, calendar))
        return include ? -1 : 1;
    return date > other ? 1 : -1;
}

std::optional<double> NSDateDXHelper::previousDay(double date)
{
    // Steps by a calendar day instead of subtracting 86400 seconds, because a day on which
    // daylight saving changes lasts 23 or 25 hours.
    DateComponents oneDayBack;
    oneDayBack.setDay(-1);
    return GregorianCalendar::currentCalendar()->dateByAddingComponents(oneDayBack, date);
}

std::optional<double> NSDateDXHelper::dateByAddingGregorianComponents(double date, const DateComponents& components)
{
    // Keeps the zone of the first call, whereas previousDay asks for the current calendar each
    // time; after a change of zone the two may count days differently.
    static const auto gregorian = std::make_shared<const GregorianCalendar>();
    return gregorian->dateByAddingComponents(components, date);
}
