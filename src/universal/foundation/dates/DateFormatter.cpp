/*
 * Formats and parses dates through an ICU formatter that is built on first need and kept until a
 * setting changes. Setters store plain settings under the lock and drop the ICU object; a call
 * that needs it then builds it from those settings. A new time zone is the exception, as it is
 * handed to the existing object. A non-empty pattern takes precedence over the two styles.
 */
#include "DateFormatter.h"

#include "DateDefaults.h"
#include "IcuSupport.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>


namespace {

// kNone leaves that half out of the text, so Short with None gives a date without a time.
// hasFormat() keeps the pair None and None from getting this far.
icu::DateFormat::EStyle icuStyle(DateFormatter::Style style)
{
    switch (style) {
    case DateFormatter::Style::Short:
        return icu::DateFormat::kShort;
    case DateFormatter::Style::Medium:
        return icu::DateFormat::kMedium;
    case DateFormatter::Style::Long:
        return icu::DateFormat::kLong;
    case DateFormatter::Style::Full:
        return icu::DateFormat::kFull;
    case DateFormatter::Style::None:
        break;
    }
    return icu::DateFormat::kNone;
}

}

class DateFormatter::Private {
public:
    Private()
        : localeIdentifier(DateDefaults::localeIdentifier())
        , timeZoneIdentifier(DateDefaults::timeZoneIdentifier())
    {
    }

    // Leaves the ICU object out, so the copy builds its own on first use and the two share no
    // mutable state.
    Private(const Private& other)
        : localeIdentifier(other.localeIdentifier)
        , timeZoneIdentifier(other.timeZoneIdentifier)
        , pattern(other.pattern)
        , dateStyle(other.dateStyle)
        , timeStyle(other.timeStyle)
    {
    }

    bool hasFormat() const { return !pattern.isEmpty() || dateStyle != Style::None || timeStyle != Style::None; }

    // The ICU formatter for the current settings, made again after any change; null without a format.
    icu::DateFormat* formatter()
    {
        // A failed build leaves the pointer null, so the next call tries again.
        if (!format && hasFormat())
            format = makeFormatter();
        return format.get();
    }

    std::unique_ptr<icu::DateFormat> makeFormatter() const
    {
        const icu::Locale locale = IcuSupport::locale(localeIdentifier);
        std::unique_ptr<icu::DateFormat> made;
        if (!pattern.isEmpty()) {
            UErrorCode status = U_ZERO_ERROR;
            made = std::make_unique<icu::SimpleDateFormat>(IcuSupport::toUnicode(pattern), locale, status);
            if (U_FAILURE(status))
                return nullptr;
        } else {
            made.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), locale));
            if (!made)
                return nullptr;
        }
        // adoptTimeZone() takes ownership, hence the release. An identifier that gives no zone
        // leaves ICU's default zone in place.
        if (std::unique_ptr<icu::TimeZone> zone = IcuSupport::timeZone(timeZoneIdentifier))
            made->adoptTimeZone(zone.release());
        // Strict parsing refuses 31 February instead of rolling it into March.
        made->setLenient(false);
        return made;
    }

    void invalidate() { format.reset(); }

    QString localeIdentifier;
    QString timeZoneIdentifier;
    QString pattern;
    Style dateStyle = Style::None;
    Style timeStyle = Style::None;
    std::unique_ptr<icu::DateFormat> format;
};

DateFormatter::DateFormatter() = default;

DateFormatter::DateFormatter(const DateFormatter&) = default;
DateFormatter& DateFormatter::operator=(const DateFormatter&) = default;

DateFormatter::~DateFormatter() = default;

std::shared_ptr<DateFormatter> DateFormatter::formatterWithDateFormat(const QString& pattern)
{
    auto formatter = std::make_shared<DateFormatter>();
    formatter->setDateFormat(pattern);
    return formatter;
}

std::shared_ptr<DateFormatter> DateFormatter::formatterWithStyles(Style dateStyle, Style timeStyle)
{
    auto formatter = std::make_shared<DateFormatter>();
    formatter->setDateStyle(dateStyle);
    formatter->setTimeStyle(timeStyle);
    return formatter;
}

QString DateFormatter::dateFormat() const
{
    std::lock_guard lock(d.mutex());
    if (!d->pattern.isEmpty())
        return d->pattern;
    // Without a format the pointer is null, the cast yields null too, and the result is empty
    // text.
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(d->formatter());
    if (!simple)
        return {};
    icu::UnicodeString pattern;
    return IcuSupport::fromUnicode(simple->toPattern(pattern));
}

void DateFormatter::setDateFormat(const QString& pattern)
{
    std::lock_guard lock(d.mutex());
    // The styles stay stored, so an empty pattern brings them back into use.
    d->pattern = pattern;
    d->invalidate();
}

DateFormatter::Style DateFormatter::dateStyle() const
{
    std::lock_guard lock(d.mutex());
    return d->dateStyle;
}

void DateFormatter::setDateStyle(Style style)
{
    std::lock_guard lock(d.mutex());
    d->dateStyle = style;
    // makeFormatter() prefers a pattern, so one left here would hide the new style.
    d->pattern.clear();
    d->invalidate();
}

DateFormatter::Style DateFormatter::timeStyle() const
{
    std::lock_guard lock(d.mutex());
    return d->timeStyle;
}

void DateFormatter::setTimeStyle(Style style)
{
    std::lock_guard lock(d.mutex());
    d->timeStyle = style;
    d->pattern.clear();
    d->invalidate();
}

QString DateFormatter::localeIdentifier() const
{
    std::lock_guard lock(d.mutex());
    return d->localeIdentifier;
}

void DateFormatter::setLocale(const QString& localeIdentifier)
{
    std::lock_guard lock(d.mutex());
    d->localeIdentifier = localeIdentifier;
    d->invalidate();
}

QString DateFormatter::timeZoneIdentifier() const
{
    std::lock_guard lock(d.mutex());
    return d->timeZoneIdentifier;
}

bool DateFormatter::setTimeZone(const QString& timeZoneIdentifier)
{
    std::unique_ptr<icu::TimeZone> zone = IcuSupport::timeZone(timeZoneIdentifier);
    if (!zone)
        return false;
    std::lock_guard lock(d.mutex());
    d->timeZoneIdentifier = timeZoneIdentifier;
    // An existing ICU object takes the zone directly and needs no rebuild; otherwise the zone is
    // freed here and makeFormatter() looks it up again from the identifier.
    if (d->format)
        d->format->adoptTimeZone(zone.release());
    return true;
}

QString DateFormatter::stringFromDate(double date) const
{
    // Checked before the lock, as it uses none of the formatter's settings.
    if (!IcuSupport::isRepresentable(date))
        return {};
    std::lock_guard lock(d.mutex());
    const icu::DateFormat* formatter = d->formatter();
    if (!formatter)
        return {};
    icu::UnicodeString text;
    return IcuSupport::fromUnicode(formatter->format(IcuSupport::toUDate(date), text));
}

std::optional<double> DateFormatter::dateFromString(const QString& text) const
{
    std::lock_guard lock(d.mutex());
    const icu::DateFormat* formatter = d->formatter();
    if (!formatter || text.isEmpty())
        return std::nullopt;
    const icu::UnicodeString unicode = IcuSupport::toUnicode(text);
    icu::ParsePosition position(0);
    const UDate date = formatter->parse(unicode, position);
    // The error index is -1 after a successful parse. The end position must equal the text length,
    // so with the pattern "yyyy" the text "2024x" stops at 4 of 5 and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length())
        return std::nullopt;
    return IcuSupport::fromUDate(date);
}
