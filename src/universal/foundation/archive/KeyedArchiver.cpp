/*
 * Collects named values in a CBOR map, which encodedData wraps in an envelope and turns into
 * bytes. Encoding a key twice keeps the last value.
 */
#include "KeyedArchiver.h"

#include <QCborArray>
#include <QCborValue>

QString KeyedArchiver::className() const
{
    // Gives an empty string when no class name was set.
    return m_map.value(QStringLiteral("$class")).toString();
}

void KeyedArchiver::setClassName(const QString& className)
{
    m_map.insert(QStringLiteral("$class"), className);
}

void KeyedArchiver::encodeDouble(double value, const QString& key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeInteger(qint64 value, const QString& key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeBool(bool value, const QString& key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeString(const QString& value, const QString& key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeData(const QByteArray& value, const QString& key)
{
    m_map.insert(key, value);
}

void KeyedArchiver::encodeArchive(const KeyedArchiver& object, const QString& key)
{
    // Stores the nested map as it stands, without an envelope; later changes to the object do not
    // reach it.
    m_map.insert(key, object.m_map);
}

void KeyedArchiver::encodeArchives(const QList<KeyedArchiver>& objects, const QString& key)
{
    QCborArray array;
    for (const KeyedArchiver& object : objects)
        array.append(object.m_map);
    // An empty list still stores an empty array, so the key is present.
    m_map.insert(key, array);
}

QByteArray KeyedArchiver::encodedData() const
{
    QCborMap archive;
    archive.insert(QStringLiteral("$archiver"), QStringLiteral("Tarnwick"));
    archive.insert(QStringLiteral("$version"), kVersion);
    archive.insert(QStringLiteral("$top"), m_map);
    // The signature tag at the front marks the bytes as CBOR.
    return QCborValue(QCborKnownTags::Signature, archive).toCbor();
}
