#pragma once

#include <QHash>
#include <QString>

// The application's string table. A key without a translation reads as the
// given default, or as the key itself when the default is empty.
class Localization {
public:
    static QString localizedString(const QString& key, const QString& defaultValue = {});
    // Replaces the table (a test or a translation loader fills it).
    static void setTable(QHash<QString, QString> table);
};
