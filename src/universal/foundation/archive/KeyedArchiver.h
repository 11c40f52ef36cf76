#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QList>
#include <QString>

// Writes one object as named values into a keyed archive. Objects that can be
// archived have `void encodeWithCoder(KeyedArchiver&) const`; nested objects
// get archivers of their own. The archive's bytes are CBOR: a self-described
// map holding "$archiver", "$version" and the root object under "$top".
// Keys starting with "$" are the archive's own.
class KeyedArchiver {
public:
    static constexpr int kVersion = 1;

    // The kind of the archived object, read back with KeyedUnarchiver::className.
    QString className() const;
    void setClassName(const QString& className);

    void encodeDouble(double value, const QString& key);
    void encodeInteger(qint64 value, const QString& key);
    void encodeBool(bool value, const QString& key);
    void encodeString(const QString& value, const QString& key);
    void encodeData(const QByteArray& value, const QString& key);
    void encodeArchive(const KeyedArchiver& object, const QString& key);
    void encodeArchives(const QList<KeyedArchiver>& objects, const QString& key);

    template <typename T>
    void encodeObject(const T& object, const QString& key)
    {
        KeyedArchiver nested;
        object.encodeWithCoder(nested);
        encodeArchive(nested, key);
    }

    const QCborMap& map() const { return m_map; }
    // The archive with this object as its root.
    QByteArray encodedData() const;

    template <typename T>
    static QByteArray archivedDataWithRootObject(const T& object)
    {
        KeyedArchiver archiver;
        object.encodeWithCoder(archiver);
        return archiver.encodedData();
    }

private:
    QCborMap m_map;
};
