#include "PropertyListReader.h"

#include "PropertyListBinaryGuard.h"
#include "PropertyListNode.h"
#include "PropertyListXmlGuard.h"

#include <QFile>
#include <QFileInfo>

std::optional<QVariant> PropertyListReader::readFile(const QString& path)
{
    // Only regular files: a directory or a device would open, and a device might never end.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumFileSize)
        return std::nullopt;
    // One byte beyond the limit, so that a file that grew since its size was taken is still refused.
    return readData(file.read(kMaximumFileSize + 1));
}

std::optional<QVariant> PropertyListReader::readData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() > kMaximumFileSize)
        return std::nullopt;
    PropertyListNode node;
    if (data.startsWith("bplist00")) {
        if (PropertyListBinaryGuard::check(data) != PropertyListBinaryGuard::Verdict::Accepted)
            return std::nullopt;
        node = PropertyListNode::fromBinary(data);
    } else {
        if (PropertyListXmlGuard::check(data) != PropertyListXmlGuard::Verdict::Accepted)
            return std::nullopt;
        node = PropertyListNode::fromXml(data);
    }
    // A failed parse leaves a null node, which toVariant reports as nullopt.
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
