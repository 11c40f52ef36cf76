#pragma once

// Conversions between our types and ICU's, for the foundation classes built
// on ICU. Only foundation sources include this header.

#include <QString>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

namespace IcuSupport {

icu::UnicodeString toUnicode(const QString& text);
QString fromUnicode(const icu::UnicodeString& text);

// Time stamps are seconds since 2001-01-01 00:00:00 UTC; ICU counts milliseconds since 1970.
UDate toUDate(double timeStamp);
double fromUDate(UDate date);
// False for time stamps that ICU cannot place on a calendar (not finite, or far outside recorded time).
bool isRepresentable(double timeStamp);

// "en_US" and "en-US" both name the same locale.
icu::Locale locale(const QString& identifier);
// The zone with that identifier, or nothing when ICU does not know it.
std::unique_ptr<icu::TimeZone> timeZone(const QString& identifier);

}
