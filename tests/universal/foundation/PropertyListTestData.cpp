/*
 * Builds binary property lists from single objects and damages finished ones. An object is a
 * marker byte, a length where its type has one, and the contents; binaryPlist joins the objects
 * behind the header, notes where each begins and appends the offset table and the 32-byte trailer.
 * An object's number is its position in the list, and references are written as given, without a
 * check that they exist or fit. The functions that damage a file work on a copy of it.
 */
#include "PropertyListTestData.h"

#include <QString>

namespace PropertyListTestData {

namespace {

// A marker with a count in its low nibble, or 0xF and an integer object for counts of 15 and more.
QByteArray markerWithCount(uchar type, quint64 count)
{
    if (count < 15)
        return QByteArray(1, char((type << 4) | count));
    // 15 is the first count that needs this form, because a low nibble of 0xF announces a separate
    // length. An array of 100 references starts AF 10 64.
    QByteArray marker(1, char((type << 4) | 0xF));
    if (count <= 0xFF)
        return marker + char(0x10) + bigEndian(count, 1);
    if (count <= 0xFFFF)
        return marker + char(0x11) + bigEndian(count, 2);
    if (count <= 0xFFFFFFFF)
        return marker + char(0x12) + bigEndian(count, 4);
    return marker + char(0x13) + bigEndian(count, 8);
}

int bytesNeeded(quint64 value)
{
    int size = 1;
    // Stopping at 8 keeps the shift below 64 bits, where it would be undefined. For 300, the shift
    // by 8 leaves 1 and the shift by 16 leaves 0, so the size is 2; for 0 it is 1.
    while (size < 8 && value >> (8 * size))
        ++size;
    return size;
}

// Positions count from the start of the trailer and have to match the order in which binaryPlist
// appends the fields.
qsizetype trailerFieldPosition(TrailerField field)
{
    switch (field) {
    case TrailerField::OffsetSize:
        return 6;
    case TrailerField::ReferenceSize:
        return 7;
    case TrailerField::ObjectCount:
        return 8;
    case TrailerField::TopObject:
        return 16;
    case TrailerField::OffsetTableStart:
        return 24;
    }
    return 0;
}

}

// Fills from the last byte backwards. Bits beyond size bytes are dropped: 258 gives 01 02 in 2
// bytes, but 02 in a single one.
QByteArray bigEndian(quint64 value, int size)
{
    QByteArray bytes(size, '\0');
    for (int index = size - 1; index >= 0; --index) {
        bytes[index] = char(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

QByteArray booleanObject(bool value)
{
    return QByteArray(1, value ? char(0x09) : char(0x08));
}

QByteArray integerObject(qint64 value)
{
    return char(0x13) + bigEndian(quint64(value), 8);
}

QByteArray asciiObject(const QByteArray& text)
{
    return markerWithCount(0x5, quint64(text.size())) + text;
}

QByteArray utf16Object(const QString& text)
{
    // The length counts UTF-16 units, not bytes or characters: an emoji such as U+1F600 counts as
    // 2 and takes 4 bytes.
    QByteArray object = markerWithCount(0x6, quint64(text.size()));
    for (QChar unit : text)
        object += bigEndian(unit.unicode(), 2);
    return object;
}

QByteArray dataObject(const QByteArray& bytes)
{
    return markerWithCount(0x4, quint64(bytes.size())) + bytes;
}

QByteArray uidObject(quint64 value, int size)
{
    // The low nibble holds the size less one, so 258 in 2 bytes becomes 81 01 02.
    return char(0x80 | (size - 1)) + bigEndian(value, size);
}

QByteArray arrayObject(const QList<quint64>& references, int referenceSize)
{
    QByteArray object = markerWithCount(0xA, quint64(references.size()));
    for (quint64 reference : references)
        object += bigEndian(reference, referenceSize);
    return object;
}

QByteArray dictionaryObject(const QList<quint64>& keys, const QList<quint64>& values, int referenceSize)
{
    // The count comes from the keys alone, so both lists must have the same length. All keys
    // precede all values.
    QByteArray object = markerWithCount(0xD, quint64(keys.size()));
    for (quint64 key : keys)
        object += bigEndian(key, referenceSize);
    for (quint64 value : values)
        object += bigEndian(value, referenceSize);
    return object;
}

QByteArray binaryPlist(const QList<QByteArray>& objects, int referenceSize, quint64 topObject)
{
    QByteArray plist("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint64(plist.size()));
        plist += object;
    }
    const quint64 offsetTableStart = quint64(plist.size());
    // Objects are appended in order, so the last offset is the largest and sets the width of the
    // whole table.
    const int offsetSize = bytesNeeded(offsets.isEmpty() ? 0 : offsets.last());
    for (quint64 offset : offsets)
        plist += bigEndian(offset, offsetSize);
    plist += QByteArray(6, '\0');
    plist += char(offsetSize);
    // referenceSize is just recorded here; it has to equal the size the containers were built
    // with.
    plist += char(referenceSize);
    plist += bigEndian(quint64(objects.size()), 8);
    plist += bigEndian(topObject, 8);
    plist += bigEndian(offsetTableStart, 8);
    return plist;
}

QByteArray withTrailerField(QByteArray plist, TrailerField field, quint64 value)
{
    const qsizetype position = plist.size() - 32 + trailerFieldPosition(field);
    const int size = field == TrailerField::OffsetSize || field == TrailerField::ReferenceSize ? 1 : 8;
    plist.replace(position, size, bigEndian(value, size));
    return plist;
}

QByteArray withOffset(QByteArray plist, quint64 object, quint64 offset)
{
    // Unsigned bytes keep values above 0x7F from turning negative. The pointer must not be used
    // after replace, which may move the data.
    const uchar* trailer = reinterpret_cast<const uchar*>(plist.constData()) + plist.size() - 32;
    const int offsetSize = trailer[6];
    quint64 tableStart = 0;
    for (int index = 24; index < 32; ++index)
        tableStart = (tableStart << 8) | trailer[index];
    // With one-byte offsets and a table at 24, the entry of object 3 is at 27.
    plist.replace(qsizetype(tableStart + object * quint64(offsetSize)), offsetSize, bigEndian(offset, offsetSize));
    return plist;
}

QByteArray nestedXmlArrays(int depth)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">")
        + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + QByteArray("</plist>\n");
}

QByteArray nestedBinaryArrays(int depth)
{
    QList<QByteArray> objects;
    // Depths of 100,000 are in use, more than 2-byte references can number.
    for (int level = 0; level < depth - 1; ++level)
        objects.append(arrayObject({quint64(level + 1)}, 4));
    objects.append(arrayObject({}, 4));
    return binaryPlist(objects, 4);
}

QByteArray doublingBinaryArrays(int levels)
{
    QList<QByteArray> objects;
    // The default one-byte references allow at most 255 levels. Two levels give the objects [1,
    // 1], [2, 2] and [], which expand to 1 + 2 + 4 = 7 arrays.
    for (int level = 0; level < levels; ++level)
        objects.append(arrayObject({quint64(level + 1), quint64(level + 1)}));
    objects.append(arrayObject({}));
    return binaryPlist(objects);
}

}
