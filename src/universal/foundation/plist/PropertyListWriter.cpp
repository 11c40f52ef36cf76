#include "PropertyListWriter.h"

#include "PropertyListBinaryGuard.h"
#include "PropertyListNode.h"
#include "PropertyListReader.h"
#include "PropertyListXmlGuard.h"

#include <QSaveFile>

namespace {

// The reader's own checks on the bytes about to be written, so that nothing is written that it refuses.
bool readerAccepts(const QByteArray& bytes, PropertyListWriter::Format format)
{
    if (bytes.size() > PropertyListReader::kMaximumFileSize)
        return false;
    if (format == PropertyListWriter::Format::Xml)
        return PropertyListXmlGuard::check(bytes) == PropertyListXmlGuard::Verdict::Accepted;
    return PropertyListBinaryGuard::check(bytes) == PropertyListBinaryGuard::Verdict::Accepted;
}

}

std::optional<QByteArray> PropertyListWriter::data(const QVariant& value, Format format)
{
    const PropertyListNode node = PropertyListNode::fromVariant(value);
    if (node.isNull())
        return std::nullopt;
    std::optional<QByteArray> bytes = format == Format::Xml ? node.toXml() : node.toBinary();
    if (!bytes || !readerAccepts(*bytes, format))
        return std::nullopt;
    return bytes;
}

bool PropertyListWriter::writeFile(const QVariant& value, const QString& path, Format format)
{
    const std::optional<QByteArray> bytes = data(value, format);
    if (!bytes)
        return false;
    // Without a commit the temporary file is discarded and the old file stays as it was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.commit();
}
