#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <utility>

// Writes small Mach-O files for the tests of the Mach-O reader and of the
// entitlements: a thin image with one "__TEXT" segment command, or a
// universal file around thin images. Written from the published layout, not
// with the reader's code.
namespace MachOTestImage {

enum class Width { Bits32, Bits64 };
enum class ByteOrder { Little, Big };

// Section name → contents, in command order.
using Sections = QList<std::pair<QByteArray, QByteArray>>;

// Header, one segment command "__TEXT" with the sections, then their contents.
QByteArray thin(Width width, ByteOrder order, const Sections& sections);
// A universal file (32- or 64-bit fat header) holding the images, each at a 16-byte boundary.
QByteArray universal(Width width, const QList<QByteArray>& images);

// Where the fields of the first section of a thin image's segment command sit.
uint64_t firstSectionOffsetField(Width width);
uint64_t firstSectionSizeField(Width width);
// Where the section count of the segment command sits.
uint64_t sectionCountField(Width width);

// Overwrites 4 bytes at offset with the value in that byte order.
void put32(QByteArray& bytes, uint64_t offset, uint32_t value, ByteOrder order);
void put64(QByteArray& bytes, uint64_t offset, uint64_t value, ByteOrder order);

}
