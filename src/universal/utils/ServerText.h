#pragma once

#include <QString>
#include <QStringView>

// Texts that come from the maker's web server, cut to a length a window or a
// URL can carry before they go anywhere: a reply may hold megabytes where a
// version number was expected.
class ServerText {
public:
    static constexpr qsizetype kMaximumVersionLength = 200;
    static constexpr qsizetype kMaximumMessageLength = 2000;

    // The text itself when it has at most maximum characters; otherwise its
    // start followed by "…", maximum characters in all (a character pair is
    // never split).
    static QString shortened(const QString& text, qsizetype maximum);

    // The text with each noncharacter (U+FDD0..U+FDEF and the last two code points of every
    // plane) as U+FFFD: they are not for interchange, and a URL cannot carry them back.
    static QString withoutNoncharacters(const QString& text);

    // The integer a text starts with, as the platform's scanners read it:
    // white space skipped, an optional sign, then digits; 0 without digits;
    // clamped to the 64-bit range.
    static long long leadingInteger(QStringView text);
};
