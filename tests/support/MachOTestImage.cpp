/*
 * Builds Mach-O bytes by appending one field after another in the chosen width and byte order, so
 * the order of the append calls is the file layout. A thin image is header, segment command,
 * section records and then contents; a universal file puts a table of offsets before finished
 * images. The functions that return field positions repeat this layout as arithmetic, so a change
 * to the fields written by thin() must be matched there.
 */
#include "MachOTestImage.h"

#include <QtEndian>

namespace MachOTestImage {

namespace {

uint64_t headerSize(Width width)
{
    return width == Width::Bits64 ? 32 : 28;
}

uint64_t segmentSize(Width width)
{
    return width == Width::Bits64 ? 72 : 56;
}

uint64_t sectionSize(Width width)
{
    return width == Width::Bits64 ? 80 : 68;
}

void append32(QByteArray& bytes, uint32_t value, ByteOrder order)
{
    // The array grows first because put32() writes in place and checks no bounds.
    bytes.append(4, '\0');
    put32(bytes, uint64_t(bytes.size() - 4), value, order);
}

void append64(QByteArray& bytes, uint64_t value, ByteOrder order)
{
    bytes.append(8, '\0');
    put64(bytes, uint64_t(bytes.size() - 8), value, order);
}

void appendWord(QByteArray& bytes, uint64_t value, Width width, ByteOrder order)
{
    if (width == Width::Bits64)
        append64(bytes, value, order);
    else
        append32(bytes, uint32_t(value), order);
}

void appendName(QByteArray& bytes, const QByteArray& name)
{
    // Name fields are exactly 16 bytes: "__TEXT" gets ten zeros, a 16-byte name has no terminator,
    // and a longer one is cut.
    bytes.append(name.left(16));
    bytes.append(16 - qMin<qsizetype>(name.size(), 16), '\0');
}

}

void put32(QByteArray& bytes, uint64_t offset, uint32_t value, ByteOrder order)
{
    // The caller must keep offset + 4 within the array. data() detaches shared bytes, so other
    // copies of the array stay unchanged.
    uchar* target = reinterpret_cast<uchar*>(bytes.data()) + offset;
    if (order == ByteOrder::Big)
        qToBigEndian(value, target);
    else
        qToLittleEndian(value, target);
}

void put64(QByteArray& bytes, uint64_t offset, uint64_t value, ByteOrder order)
{
    uchar* target = reinterpret_cast<uchar*>(bytes.data()) + offset;
    if (order == ByteOrder::Big)
        qToBigEndian(value, target);
    else
        qToLittleEndian(value, target);
}

uint64_t sectionCountField(Width width)
{
    // In a 64-bit image this is 32 + 64 = 96, in a 32-bit one 28 + 48 = 76.
    return headerSize(width) + (width == Width::Bits64 ? 64 : 48);
}

uint64_t firstSectionOffsetField(Width width)
{
    // Skips the two names, the address and the size: 32 + 72 + 48 = 152 for 64 bits. The field
    // itself is 4 bytes in both widths.
    return headerSize(width) + segmentSize(width) + (width == Width::Bits64 ? 48 : 40);
}

uint64_t firstSectionSizeField(Width width)
{
    // The size field is 8 bytes wide in a 64-bit image and 4 in a 32-bit one, so overwriting it
    // takes put64() or put32() accordingly.
    return headerSize(width) + segmentSize(width) + (width == Width::Bits64 ? 40 : 36);
}

QByteArray thin(Width width, ByteOrder order, const Sections& sections)
{
    const bool wide = width == Width::Bits64;
    const uint64_t commandSize = segmentSize(width) + uint64_t(sections.size()) * sectionSize(width);
    QByteArray bytes;
    append32(bytes, wide ? 0xfeedfacf : 0xfeedface, order);
    append32(bytes, wide ? 0x01000007 : 7, order); // x86-64 or i386
    append32(bytes, 3, order);
    append32(bytes, 2, order); // executable
    append32(bytes, 1, order);
    append32(bytes, uint32_t(commandSize), order);
    append32(bytes, 0, order);
    if (wide)
        append32(bytes, 0, order);

    // Contents start right after the command: two 64-bit sections give 32 + 72 + 160 = 264. The
    // section loop advances this value, so the segment sizes must be written before it.
    uint64_t contents = headerSize(width) + commandSize;
    uint64_t contentsSize = 0;
    for (const auto& section : sections)
        contentsSize += uint64_t(section.second.size());
    append32(bytes, wide ? 0x19 : 0x1, order);
    append32(bytes, uint32_t(commandSize), order);
    appendName(bytes, QByteArrayLiteral("__TEXT"));
    appendWord(bytes, 0x1000, width, order);
    appendWord(bytes, contents + contentsSize, width, order);
    appendWord(bytes, 0, width, order);
    appendWord(bytes, contents + contentsSize, width, order);
    append32(bytes, 5, order);
    append32(bytes, 5, order);
    append32(bytes, uint32_t(sections.size()), order);
    append32(bytes, 0, order);
    for (const auto& section : sections) {
        appendName(bytes, section.first);
        appendName(bytes, QByteArrayLiteral("__TEXT"));
        // The segment maps the file from offset 0 at 0x1000, so contents at offset 264 get address
        // 0x1108.
        appendWord(bytes, 0x1000 + contents, width, order);
        appendWord(bytes, uint64_t(section.second.size()), width, order);
        append32(bytes, uint32_t(contents), order);
        // Zeros fill the record up to sectionSize(): 52 + 28 = 80 bytes for 64 bits, 44 + 24 = 68
        // for 32.
        for (int field = 0; field < (wide ? 7 : 6); ++field)
            append32(bytes, 0, order);
        contents += uint64_t(section.second.size());
    }
    // Same order and no padding, as the recorded offsets assume.
    for (const auto& section : sections)
        bytes.append(section.second);
    return bytes;
}

QByteArray universal(Width width, const QList<QByteArray>& images)
{
    // The width chooses only the outer header; the images keep their own.
    const bool wide = width == Width::Bits64;
    QByteArray bytes;
    append32(bytes, wide ? 0xcafebabf : 0xcafebabe, ByteOrder::Big);
    append32(bytes, uint32_t(images.size()), ByteOrder::Big);
    uint64_t offset = 8 + uint64_t(images.size()) * (wide ? 32 : 20);
    for (const QByteArray& image : images) {
        // Rounds up to a multiple of 16: 148 becomes 160, and 160 stays.
        offset = (offset + 15) / 16 * 16;
        append32(bytes, 0x01000007, ByteOrder::Big);
        append32(bytes, 3, ByteOrder::Big);
        appendWord(bytes, offset, width, ByteOrder::Big);
        appendWord(bytes, uint64_t(image.size()), width, ByteOrder::Big);
        append32(bytes, 4, ByteOrder::Big);
        if (wide)
            append32(bytes, 0, ByteOrder::Big);
        offset += uint64_t(image.size());
    }
    for (const QByteArray& image : images) {
        // Must land on the offsets in the table: at 148 bytes it adds 12 zeros, and the outer
        // remainder turns 16 into 0 when already aligned.
        bytes.append((16 - bytes.size() % 16) % 16, '\0');
        bytes.append(image);
    }
    return bytes;
}

}
