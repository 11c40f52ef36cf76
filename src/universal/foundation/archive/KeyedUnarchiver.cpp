/*
 * Turns CBOR bytes back into keyed objects. The static entry point checks the signature tag, the
 * archiver name, the version and the root map in turn, and wraps the root map in a reader. Nested
 * maps are wrapped the same way, so a caller walks the tree by asking one reader for the next. The
 * lookups change nothing, so keys can be read in whatever order suits.
 */
#include "KeyedUnarchiver.h"

#include "KeyedArchiver.h"

#include <QCborArray>
#include <QCborStreamReader>
#include <QCborValue>

KeyedUnarchiver::KeyedUnarchiver(QCborMap map)
    : m_map(std::move(map))
{
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::unarchiverForReadingFromData(const QByteArray& data)
{
    QCborStreamReader reader(data);
    // One value is parsed here, which leaves the reader's offset just behind it; the comparison
    // with the data size below depends on that.
    const QCborValue value = QCborValue::fromCbor(reader);
    // Bytes after the archive mean the file is not what was written.
    if (reader.lastError() != QCborError::NoError || reader.currentOffset() != data.size())
        return std::nullopt;
    if (!value.isTag() || value.tag() != QCborKnownTags::Signature)
        return std::nullopt;
    // A tagged value that is not a map becomes an empty map here, and then fails the name check
    // below.
    const QCborMap archive = value.taggedValue().toMap();
    // Only an integer version is read as one: Qt converts a double to an integer without a range check.
    const QCborValue version = archive.value(QStringLiteral("$version"));
    if (archive.value(QStringLiteral("$archiver")).toString() != QStringLiteral("Tarnwick") || !version.isInteger()
        || version.toInteger() != KeyedArchiver::kVersion)
        return std::nullopt;
    const QCborValue top = archive.value(QStringLiteral("$top"));
    if (!top.isMap())
        return std::nullopt;
    return KeyedUnarchiver(top.toMap());
}

QString KeyedUnarchiver::className() const
{
    return m_map.value(QStringLiteral("$class")).toString();
}

bool KeyedUnarchiver::containsValueForKey(const QString& key) const
{
    // Tells a missing key from a stored 0 or false, which the decode methods return alike.
    return m_map.contains(key);
}

double KeyedUnarchiver::decodeDouble(const QString& key) const
{
    const QCborValue value = m_map.value(key);
    // A whole number stored as an integer is accepted too, so a stored 3 reads as 3.0.
    return value.isDouble() || value.isInteger() ? value.toDouble() : 0.0;
}

qint64 KeyedUnarchiver::decodeInteger(const QString& key) const
{
    const QCborValue value = m_map.value(key);
    return value.isInteger() ? value.toInteger() : 0;
}

bool KeyedUnarchiver::decodeBool(const QString& key) const
{
    return m_map.value(key).toBool(false);
}

std::optional<QString> KeyedUnarchiver::decodeString(const QString& key) const
{
    const QCborValue value = m_map.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QByteArray> KeyedUnarchiver::decodeData(const QString& key) const
{
    const QCborValue value = m_map.value(key);
    if (!value.isByteArray())
        return std::nullopt;
    return value.toByteArray();
}

std::optional<KeyedUnarchiver> KeyedUnarchiver::decodeArchive(const QString& key) const
{
    const QCborValue value = m_map.value(key);
    if (!value.isMap())
        return std::nullopt;
    return KeyedUnarchiver(value.toMap());
}

QList<KeyedUnarchiver> KeyedUnarchiver::decodeArchives(const QString& key) const
{
    QList<KeyedUnarchiver> objects;
    const QCborArray array = m_map.value(key).toArray();
    for (const QCborValue& entry : array) {
        if (entry.isMap())
            objects.append(KeyedUnarchiver(entry.toMap()));
    }
    return objects;
}
