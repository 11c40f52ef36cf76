#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Typed reads from property-list dictionaries written by other programs: a
// value of another type than the one asked for counts as missing.
class TWPropertyListValue {
public:
    static std::optional<QString> stringForKey(const QVariantMap& dictionary, const QString& key);
    static std::optional<QVariantMap> dictionaryForKey(const QVariantMap& dictionary, const QString& key);
    // The texts of an array value, its other elements left out.
    static std::optional<QStringList> stringsForKey(const QVariantMap& dictionary, const QString& key);
};
