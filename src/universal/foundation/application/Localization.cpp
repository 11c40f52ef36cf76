/*
 * Looks strings up in one table for the process behind a read-write lock, so lookups can run side
 * by side while setTable waits to swap the whole table.
 */
#include "Localization.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

namespace {

QReadWriteLock& tableLock()
{
    static QReadWriteLock lock;
    return lock;
}

QHash<QString, QString>& table()
{
    static QHash<QString, QString> strings;
    return strings;
}

}

QString Localization::localizedString(const QString& key, const QString& defaultValue)
{
    QReadLocker locker(&tableLock());
    const auto found = table().constFind(key);
    // A key stored with an empty translation counts as found.
    if (found != table().constEnd())
        return found.value();
    return defaultValue.isEmpty() ? key : defaultValue;
}

void Localization::setTable(QHash<QString, QString> strings)
{
    QWriteLocker locker(&tableLock());
    table() = std::move(strings);
}
