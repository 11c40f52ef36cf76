#pragma once

#include "DateComponents.h"
#include "DateFormatter.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class GregorianCalendar;

// Fixed-pattern date texts (ours and those of several outside services),
// calendar-day comparison and a display relative to today. Dates are time
// stamps: seconds since 2001-01-01 00:00:00 UTC.
//
// Every formatter used here except those of calendarUnitFormat and
// dateFormatFromToday is made on first use, with DateDefaults' locale and time
// zone of that moment, and kept for the life of the process; creation is safe
// from several threads and the formatters are never changed afterwards.
class NSDateDXHelper {
public:
    NSDateDXHelper() = delete;

    // "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.000Z'", en_US_POSIX, UTC.
    static std::shared_ptr<DateFormatter> rfc3339DateFormatter();
    // "yyyy'-'MM'-'dd' 'HH':'mm':'ss".
    static std::shared_ptr<DateFormatter> babolatDateFormatter();
    // "yyyy'-'MM'-'dd'T'HH':'mm':'ssX" (the same for both).
    static std::shared_ptr<DateFormatter> stravaDateFormatter();
    static std::shared_ptr<DateFormatter> sportTracksDateFormatter();
    // "yyyy'-'MM'-'dd".
    static std::shared_ptr<DateFormatter> dashedDateFormatter();

    static std::optional<double> dateForRFC3339DateTimeString(const QString& text);
    static std::optional<double> dateForBabolatTimeString(const QString& text);
    static std::optional<double> dateForStravaTimeString(const QString& text);
    // Falls back to the Strava form when the text is not in the SportTracks form.
    static std::optional<double> dateForSportTracksTimeString(const QString& text);
    static std::optional<double> dateForDashedDate(const QString& text);
    // FIT files count seconds from 1989-12-31 00:00:00 UTC.
    static std::optional<double> dateForFitTimestamp(uint64_t seconds);

    static QString formatAsRFC3339(double date);
    static QString YYYYdashMMdashDD(double date);
    static QString YYYYMMDDhhmm(double date);
    static QString YYYYMMDDhhmmGMT(double date);
    static QString YYYYMMDDhhmmssGMT(double date);
    static QString YYYYMMDD(double date);
    // The weekday's name.
    static QString dayFormat(double date);
    // Medium date style, no time.
    static QString dateShortFormat(double date);
    // Short time style, no date.
    static QString timeShortFormat(double date);

    // A period label: "MMM yyyy" for months, "yyyy" for years, the short date style otherwise.
    static QString calendarUnitFormat(double date, uint64_t calendarUnit);
    // "Today", the weekday in the same week, "EEEE d" in the same month, "MMMM d" in
    // the same year, else the medium date style; in the user's current calendar.
    static QString dateFormatFromToday(double date);
    static QString dateFormatFromToday(double date, double now);

    // Same day, month and year in the calendar; false for dates it cannot place.
    static bool isSameCalendarDay(double date, double other, const GregorianCalendar& calendar);
    // -1 or +1, never 0: on the same day -1 when include is true and +1 when it is
    // false; otherwise +1 when date is later than other.
    static int compareCalendarDay(double date, double other, bool include, const GregorianCalendar& calendar);

    // One day earlier in the user's current calendar.
    static std::optional<double> previousDay(double date);
    // In one Gregorian calendar made on first use and kept.
    static std::optional<double> dateByAddingGregorianComponents(double date, const DateComponents& components);
};
