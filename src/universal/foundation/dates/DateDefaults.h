#pragma once

#include <QString>

// The locale and time zone that the user's calendars and date formatters start
// with. Until one is set, the system's own (from the environment) is used;
// tests set both so that date texts do not depend on the machine.
class DateDefaults {
public:
    // A locale identifier such as "en_US" or "de_DE".
    static QString localeIdentifier();
    // An empty identifier goes back to the system's locale.
    static void setLocaleIdentifier(const QString& identifier);

    // A time zone identifier such as "Europe/Paris" or "UTC".
    static QString timeZoneIdentifier();
    // An empty identifier goes back to the system's time zone; an unknown one is refused.
    static bool setTimeZoneIdentifier(const QString& identifier);
};
