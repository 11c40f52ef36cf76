/*
 * Turns property-list bytes into Qt values in a fixed order: size limit, choice of format, guard,
 * parse, conversion. The file functions load the bytes and pass them to readData, and the
 * dictionary functions add a test of the top-level type, so the same checks apply to each entry
 * point.
 */
#include "PropertyListReader.h"

#include "FileManager.h"
#include "PropertyListBinaryGuard.h"
#include "PropertyListNode.h"
#include "PropertyListXmlGuard.h"


std::optional<QVariant> PropertyListReader::readFile(const QString& path)
{
    const std::optional<QByteArray> data = FileManager::contentsOfRegularFile(path, kMaximumFileSize);
    if (!data)
        return std::nullopt;
    return readData(*data);
}

std::optional<QVariant> PropertyListReader::readData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > kMaximumFileSize)
        return std::nullopt;
    PropertyListNode node;
    // Without this header the data is taken for XML. A binary list of another version fails there,
    // because its first byte is not "<".
    if (data.startsWith("bplist00")) {
        if (PropertyListBinaryGuard::check(data) != PropertyListBinaryGuard::Verdict::Accepted)
            return std::nullopt;
        node = PropertyListNode::fromBinary(data);
    } else {
        if (PropertyListXmlGuard::check(data) != PropertyListXmlGuard::Verdict::Accepted)
            return std::nullopt;
        node = PropertyListNode::fromXml(data);
    }
    return node.toVariant();
}

std::optional<QVariantMap> PropertyListReader::readDictionaryFile(const QString& path)
{
    const std::optional<QVariant> value = readFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

std::optional<QVariantMap> PropertyListReader::readDictionaryData(const QByteArray& data)
{
    const std::optional<QVariant> value = readData(data);
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}
