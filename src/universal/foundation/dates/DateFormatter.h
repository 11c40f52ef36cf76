#pragma once

#include "LockedPimpl.h"

#include <QString>

#include <memory>
#include <optional>

// Turns time stamps (seconds since 2001-01-01 00:00:00 UTC) into text and
// back, either with a Unicode date pattern (UTS #35, e.g. "MMM yy") or with a
// locale's date and time styles. Parsing is strict and must use the whole text.
//
// Safe to use from several threads: each operation runs under the formatter's
// own lock.
class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };

    // DateDefaults' locale and time zone, no styles and no pattern (formats as empty text).
    DateFormatter();
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    ~DateFormatter();

    // A formatter for the user's locale and time zone with a fixed pattern, or with styles.
    static std::shared_ptr<DateFormatter> formatterWithDateFormat(const QString& pattern);
    static std::shared_ptr<DateFormatter> formatterWithStyles(Style dateStyle, Style timeStyle);

    // The pattern in use: the one set, or the locale's pattern for the styles.
    QString dateFormat() const;
    // A pattern replaces the styles.
    void setDateFormat(const QString& pattern);
    Style dateStyle() const;
    // Setting a style replaces a pattern set before.
    void setDateStyle(Style style);
    Style timeStyle() const;
    void setTimeStyle(Style style);

    QString localeIdentifier() const;
    void setLocale(const QString& localeIdentifier);
    QString timeZoneIdentifier() const;
    // False (and no change) for a zone identifier that is not known.
    bool setTimeZone(const QString& timeZoneIdentifier);

    // Empty text for a time stamp that is not a representable date.
    QString stringFromDate(double date) const;
    std::optional<double> dateFromString(const QString& text) const;

private:
    class Private;
    LockedPimpl<Private> d;
};
