/*
 * Wraps QSettings as a preferences store and hands out one standard store, created on first use.
 * The mutex covers creating and replacing that store, not later calls through the returned
 * reference. useStoreAtPath destroys the store before it, so call it before anyone keeps a
 * reference.
 */
#include "UserDefaults.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {

std::unique_ptr<UserDefaults>& standardStore()
{
    static std::unique_ptr<UserDefaults> store;
    return store;
}

QMutex& storeMutex()
{
    static QMutex mutex;
    return mutex;
}

}

UserDefaults::UserDefaults(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

// Defined here because the header only declares QSettings, and unique_ptr needs the full type to
// delete it.
UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standardUserDefaults()
{
    QMutexLocker locker(&storeMutex());
    if (!standardStore())
        standardStore() = std::make_unique<UserDefaults>(
            std::make_unique<QSettings>(QStringLiteral("Tarnwick"), QStringLiteral("Tarnwick")));
    return *standardStore();
}

void UserDefaults::useStoreAtPath(const QString& path)
{
    QMutexLocker locker(&storeMutex());
    standardStore() = std::make_unique<UserDefaults>(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return m_settings->value(key);
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    // Bytes are left to dataForKey; other values are converted, so a stored 42 reads as "42".
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray)
        return std::nullopt;
    return value.toString();
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    // Tests the type instead of converting, so a stored string is not returned as bytes.
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    m_settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    m_settings->remove(key);
}

void UserDefaults::synchronize()
{
    // Writes pending changes now and picks up those other processes made.
    m_settings->sync();
}
