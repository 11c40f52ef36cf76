#pragma once

#include "DateDefaults.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

// Date texts and calendar periods depend on the locale and time zone: every
// test that touches them runs with these fixed, whatever the machine says.
namespace DateTestSupport {

inline const QString kLocale = QStringLiteral("en_US");
inline const QString kTimeZone = QStringLiteral("America/New_York");

class FixedDateDefaults : public testing::Environment {
public:
    void SetUp() override
    {
        DateDefaults::setLocaleIdentifier(kLocale);
        ASSERT_TRUE(DateDefaults::setTimeZoneIdentifier(kTimeZone));
    }
};

// The time stamp (seconds since 2001-01-01 UTC) of a wall-clock time, computed
// with Qt's own time-zone data as an independent reference.
inline double timeStamp(int year, int month, int day, int hour = 0, int minute = 0,
                        const QString& zone = kTimeZone)
{
    const QDateTime local(QDate(year, month, day), QTime(hour, minute), QTimeZone(zone.toUtf8()));
    return static_cast<double>(local.toSecsSinceEpoch()) - 978307200.0;
}

}
