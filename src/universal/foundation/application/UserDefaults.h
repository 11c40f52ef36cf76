#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

// The per-user preferences store.
class UserDefaults {
public:
    // The store of the running program (the platform's native settings for
    // "Tarnwick"), or the one a test chose with useStoreAtPath.
    static UserDefaults& standardUserDefaults();
    // Points the standard store at an INI file (tests use a temporary one).
    static void useStoreAtPath(const QString& path);

    QVariant objectForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);
    void synchronize();

    explicit UserDefaults(std::unique_ptr<QSettings> settings);
    ~UserDefaults();

private:
    std::unique_ptr<QSettings> m_settings;
};
