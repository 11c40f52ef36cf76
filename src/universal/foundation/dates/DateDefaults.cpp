/*
 * Keeps a process-wide locale and time zone identifier behind one mutex. An empty identifier means
 * that none is set, in which case the getters ask ICU for its default at the time of the call, so
 * nothing from the system is stored here.
 */
#include "DateDefaults.h"

#include "IcuSupport.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct Defaults {
    QMutex mutex;
    QString localeIdentifier;
    QString timeZoneIdentifier;
};

Defaults& defaults()
{
    static Defaults shared;
    return shared;
}

}

QString DateDefaults::localeIdentifier()
{
    QMutexLocker locker(&defaults().mutex);
    if (!defaults().localeIdentifier.isEmpty())
        return defaults().localeIdentifier;
    return QString::fromUtf8(icu::Locale::getDefault().getName());
}

void DateDefaults::setLocaleIdentifier(const QString& identifier)
{
    QMutexLocker locker(&defaults().mutex);
    defaults().localeIdentifier = identifier;
}

QString DateDefaults::timeZoneIdentifier()
{
    QMutexLocker locker(&defaults().mutex);
    if (!defaults().timeZoneIdentifier.isEmpty())
        return defaults().timeZoneIdentifier;
    std::unique_ptr<icu::TimeZone> system(icu::TimeZone::createDefault());
    icu::UnicodeString identifier;
    return IcuSupport::fromUnicode(system->getID(identifier));
}

bool DateDefaults::setTimeZoneIdentifier(const QString& identifier)
{
    // Checked before locking, so a refused identifier leaves the stored one alone; an empty one
    // skips the check because it resets the setting.
    if (!identifier.isEmpty() && !IcuSupport::timeZone(identifier))
        return false;
    QMutexLocker locker(&defaults().mutex);
    defaults().timeZoneIdentifier = identifier;
    return true;
}
