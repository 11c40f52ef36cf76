/*
 * Translates strings, time stamps, locales and zones between Qt's and ICU's forms. The functions
 * keep no state; a caller is expected to test a time stamp with isRepresentable, since toUDate
 * converts whatever it is given.
 */
#include "IcuSupport.h"

#include <cmath>

namespace {

constexpr double kSecondsFrom1970To2001 = 978307200.0;
// ICU's calendars cover about ±5.8 million years; stay well inside.
constexpr double kLargestTimeStamp = 1.0e14;

}

namespace IcuSupport {

icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString& text)
{
    // The length is passed because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate toUDate(double timeStamp)
{
    // Shift first, then scale: time stamp 0 becomes 978307200000 ms.
    return (timeStamp + kSecondsFrom1970To2001) * 1000.0;
}

double fromUDate(UDate date)
{
    return date / 1000.0 - kSecondsFrom1970To2001;
}

bool isRepresentable(double timeStamp)
{
    return std::isfinite(timeStamp) && std::fabs(timeStamp) < kLargestTimeStamp;
}

icu::Locale locale(const QString& identifier)
{
    QString name = identifier;
    name.replace(u'-', u'_');
    return icu::Locale::createFromName(name.toUtf8().constData());
}

std::unique_ptr<icu::TimeZone> timeZone(const QString& identifier)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(identifier)));
    // ICU answers an unknown identifier with its placeholder zone, which behaves like GMT, so
    // without this test a misspelt name would pass as GMT.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

}
