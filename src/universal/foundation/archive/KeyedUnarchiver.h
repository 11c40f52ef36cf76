#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QString>

#include <optional>

// Reads the named values of one object from a keyed archive (see
// KeyedArchiver). A missing key, or a value of another type, reads as the
// type's empty value: 0, false, or nothing.
class KeyedUnarchiver {
public:
    explicit KeyedUnarchiver(QCborMap map = {});

    // The root object of an archive; nothing for bytes that are not one of our archives.
    static std::optional<KeyedUnarchiver> unarchiverForReadingFromData(const QByteArray& data);

    QString className() const;
    bool containsValueForKey(const QString& key) const;

    double decodeDouble(const QString& key) const;
    qint64 decodeInteger(const QString& key) const;
    bool decodeBool(const QString& key) const;
    std::optional<QString> decodeString(const QString& key) const;
    std::optional<QByteArray> decodeData(const QString& key) const;
    std::optional<KeyedUnarchiver> decodeArchive(const QString& key) const;
    // The nested objects of a list; entries that are not objects are left out.
    QList<KeyedUnarchiver> decodeArchives(const QString& key) const;

    template <typename T>
    static std::optional<T> unarchivedObjectFromData(const QByteArray& data)
    {
        const std::optional<KeyedUnarchiver> unarchiver = unarchiverForReadingFromData(data);
        if (!unarchiver)
            return std::nullopt;
        return T(*unarchiver);
    }

    const QCborMap& map() const { return m_map; }

private:
    QCborMap m_map;
};
