#include "MachOReader.h"

#include "FileManager.h"

#include <QtEndian>

#include <optional>

namespace {

// Magic numbers as read in the file's own byte order: a universal header is
// big-endian; a thin image reads as its magic when read little-endian on a
// little-endian image and as the byte-swapped magic on a big-endian one.
constexpr uint32_t kFatMagic = 0xcafebabe;
constexpr uint32_t kFatMagic64 = 0xcafebabf;
constexpr uint32_t kMagic = 0xfeedface;
constexpr uint32_t kMagic64 = 0xfeedfacf;
constexpr uint32_t kSwappedMagic = 0xcefaedfe;
constexpr uint32_t kSwappedMagic64 = 0xcffaedfe;

constexpr uint32_t kSegmentCommand = 0x1;
constexpr uint32_t kSegmentCommand64 = 0x19;
// Kind and size, four bytes each: the least a load command can occupy.
constexpr uint32_t kLoadCommandHeaderSize = 8;
constexpr uint64_t kNameSize = 16;

// Section types whose contents are not in the file.
constexpr uint32_t kSectionTypeMask = 0xff;
constexpr uint32_t kZeroFill = 0x1;
constexpr uint32_t kGigabyteZeroFill = 0xc;
constexpr uint32_t kThreadLocalZeroFill = 0x12;

// The layout of one image kind: header, segment command and section sizes, and
// where the fields we read sit in them.
struct Layout {
    bool is64;
    uint64_t headerSize;
    uint64_t segmentSize;
    uint64_t sectionSize;
    // Counted from the start of the segment command; the three offsets after it count from the
    // start of a section.
    uint64_t sectionCountOffset;
    uint64_t sectionSizeOffset;
    uint64_t sectionFileOffsetOffset;
    uint64_t sectionFlagsOffset;
};

// The section size follows two 16-byte names and the address, so it sits at 36 after a 4-byte
// address and at 40 after an 8-byte one.
constexpr Layout kLayout32{false, 28, 56, 68, 48, 36, 40, 56};
constexpr Layout kLayout64{true, 32, 72, 80, 64, 40, 48, 64};

// A window onto part of the file; every read checks that it lies inside.
class Bytes {
public:
    Bytes(const QByteArray& data, uint64_t offset, uint64_t size, bool bigEndian)
        : m_data(data)
        , m_offset(offset)
        , m_size(size)
        , m_bigEndian(bigEndian)
    {
    }

    uint64_t size() const { return m_size; }

    // Subtracting instead of adding avoids wrap-around, and the first test keeps the subtraction
    // from going below zero. In a window of 100 bytes, offset 96 with length 8 fails because only
    // 4 remain.
    bool contains(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }

    // Does no check of its own: the caller must know that the range lies inside this window. The
    // byte order is given anew because a big-endian universal header may hold little-endian
    // images.
    Bytes window(uint64_t offset, uint64_t length, bool bigEndian) const
    {
        return Bytes(m_data, m_offset + offset, length, bigEndian);
    }

    std::optional<uint32_t> u32(uint64_t offset) const
    {
        if (!contains(offset, 4))
            return std::nullopt;
        const uchar* bytes = begin(offset);
        return m_bigEndian ? qFromBigEndian<uint32_t>(bytes) : qFromLittleEndian<uint32_t>(bytes);
    }

    std::optional<uint64_t> u64(uint64_t offset) const
    {
        if (!contains(offset, 8))
            return std::nullopt;
        const uchar* bytes = begin(offset);
        return m_bigEndian ? qFromBigEndian<uint64_t>(bytes) : qFromLittleEndian<uint64_t>(bytes);
    }

    // A 64-bit field when wide, else a 32-bit one.
    std::optional<uint64_t> word(uint64_t offset, bool wide) const
    {
        if (wide)
            return u64(offset);
        const std::optional<uint32_t> value = u32(offset);
        return value ? std::optional<uint64_t>(*value) : std::nullopt;
    }

    // A fixed 16-byte name, cut at its first NUL (a full-length name has none).
    std::optional<QByteArray> name(uint64_t offset) const
    {
        if (!contains(offset, kNameSize))
            return std::nullopt;
        const QByteArray field = bytes(offset, kNameSize);
        const qsizetype end = field.indexOf('\0');
        return end < 0 ? field : field.left(end);
    }

    // Like begin, relies on the caller having checked the range with contains.
    QByteArray bytes(uint64_t offset, uint64_t length) const
    {
        return m_data.mid(qsizetype(m_offset + offset), qsizetype(length));
    }

private:
    const uchar* begin(uint64_t offset) const
    {
        return reinterpret_cast<const uchar*>(m_data.constData()) + m_offset + offset;
    }

    // A reference, so the array must outlive every window made from it.
    const QByteArray& m_data;
    uint64_t m_offset;
    uint64_t m_size;
    bool m_bigEndian;
};

using Section = MachOReader::Section;
using Status = MachOReader::Status;

Section malformed()
{
    return {Status::Malformed, {}};
}

bool isZeroFill(uint32_t flags)
{
    // Only the low byte is the type, the higher bits are attributes: 0x80000001 still counts as
    // zero-fill.
    const uint32_t type = flags & kSectionTypeMask;
    return type == kZeroFill || type == kGigabyteZeroFill || type == kThreadLocalZeroFill;
}

// The named section among the sections of one segment command at offset.
std::optional<Section> sectionInSegment(const Bytes& image, const Layout& layout, uint64_t offset, uint64_t commandSize,
                                        const QByteArray& segmentName, const QByteArray& sectionName)
{
    if (commandSize < layout.segmentSize)
        return malformed();
    const std::optional<uint32_t> count = image.u32(offset + layout.sectionCountOffset);
    // Dividing the room left keeps a huge count from overflowing a product. A 64-bit command of
    // 232 bytes has room for (232 - 72) / 80 = 2 sections.
    if (!count || *count > (commandSize - layout.segmentSize) / layout.sectionSize)
        return malformed();
    for (uint64_t index = 0; index < *count; ++index) {
        const uint64_t section = offset + layout.segmentSize + index * layout.sectionSize;
        // The segment name is taken from the section itself, not from the command, since object
        // files gather sections of different segments under one unnamed segment.
        if (image.name(section) != sectionName || image.name(section + kNameSize) != segmentName)
            continue;
        const std::optional<uint64_t> size = image.word(section + layout.sectionSizeOffset, layout.is64);
        const std::optional<uint32_t> fileOffset = image.u32(section + layout.sectionFileOffsetOffset);
        const std::optional<uint32_t> flags = image.u32(section + layout.sectionFlagsOffset);
        // The file offset counts from the start of the image, not of the universal file around it,
        // so the image's window is the right bound. A match without usable contents ends the
        // search as malformed.
        if (!size || !fileOffset || !flags || isZeroFill(*flags) || !image.contains(*fileOffset, *size))
            return malformed();
        return Section{Status::Found, image.bytes(*fileOffset, *size)};
    }
    return std::nullopt;
}

Section sectionInImage(const Bytes& file, uint64_t offset, uint64_t size, const QByteArray& segmentName,
                       const QByteArray& sectionName)
{
    const std::optional<uint32_t> magic = file.window(offset, size, false).u32(0);
    if (!magic)
        return malformed();
    // The magic was read little-endian whatever the image is: the bytes FE ED FA CE give
    // 0xcefaedfe, which marks a big-endian image.
    const bool bigEndian = *magic == kSwappedMagic || *magic == kSwappedMagic64;
    const bool is64 = *magic == kMagic64 || *magic == kSwappedMagic64;
    if (!is64 && *magic != kMagic && *magic != kSwappedMagic)
        return malformed();
    const Layout& layout = is64 ? kLayout64 : kLayout32;
    const Bytes image = file.window(offset, size, bigEndian);

    // Both header kinds keep these two fields at 16 and 20; the 64-bit one only adds four bytes at
    // its end.
    const std::optional<uint32_t> commandCount = image.u32(16);
    const std::optional<uint32_t> commandsSize = image.u32(20);
    // As a command takes at least 8 bytes, 80 bytes of commands can hold no more than 10; a larger
    // count is refused before the walk.
    if (!commandCount || !commandsSize || !image.contains(layout.headerSize, *commandsSize)
        || *commandCount > MachOReader::kMaximumLoadCommands || *commandCount > *commandsSize / kLoadCommandHeaderSize)
        return malformed();

    const uint64_t end = layout.headerSize + *commandsSize;
    uint64_t command = layout.headerSize;
    for (uint32_t index = 0; index < *commandCount; ++index) {
        // command never passes end, because a size beyond the remainder is refused below, so this
        // subtraction cannot wrap.
        const std::optional<uint32_t> kind = end - command >= kLoadCommandHeaderSize ? image.u32(command) : std::nullopt;
        const std::optional<uint32_t> commandSize = image.u32(command + 4);
        if (!kind || !commandSize || *commandSize < kLoadCommandHeaderSize || *commandSize > end - command)
            return malformed();
        if (*kind == (is64 ? kSegmentCommand64 : kSegmentCommand)) {
            if (std::optional<Section> found =
                    sectionInSegment(image, layout, command, *commandSize, segmentName, sectionName))
                return *found;
        }
        // The size is at least 8 here, so each round moves forward.
        command += *commandSize;
    }
    return {Status::NoSection, {}};
}

Section sectionInUniversal(const Bytes& file, bool is64, const QByteArray& segmentName, const QByteArray& sectionName)
{
    // The wide entry has 8-byte offset and size fields, which moves the size from 12 to 16; the
    // offset is at 8 in both.
    const uint64_t entrySize = is64 ? 32 : 20;
    const std::optional<uint32_t> count = file.u32(4);
    if (!count || *count == 0 || *count > MachOReader::kMaximumArchitectures || !file.contains(8, *count * entrySize))
        return malformed();
    bool sawMalformed = false;
    for (uint64_t index = 0; index < *count; ++index) {
        const uint64_t entry = 8 + index * entrySize;
        const std::optional<uint64_t> offset = file.word(entry + 8, is64);
        const std::optional<uint64_t> size = file.word(entry + (is64 ? 16 : 12), is64);
        // An image is thin: a universal header inside one is malformed by its magic.
        const Section section = offset && size && file.contains(*offset, *size)
            ? sectionInImage(file, *offset, *size, segmentName, sectionName)
            : malformed();
        // The first image holding the section wins, even when an earlier one was malformed.
        if (section.status == Status::Found)
            return section;
        sawMalformed = sawMalformed || section.status == Status::Malformed;
    }
    // Damage in one image is reported only when none of them had the section.
    return {sawMalformed ? Status::Malformed : Status::NoSection, {}};
}

}

MachOReader::Section MachOReader::sectionInData(const QByteArray& data, const QByteArray& segmentName,
                                                const QByteArray& sectionName)
{
    const Bytes file(data, 0, uint64_t(data.size()), true);
    const std::optional<uint32_t> magic = file.u32(0);
    // With fewer than four bytes magic is empty and equals neither constant; sectionInImage then
    // answers Malformed.
    if (magic == kFatMagic || magic == kFatMagic64)
        return sectionInUniversal(file, magic == kFatMagic64, segmentName, sectionName);
    return sectionInImage(file, 0, file.size(), segmentName, sectionName);
}

MachOReader::Section MachOReader::sectionInFile(const QString& path, const QByteArray& segmentName,
                                                const QByteArray& sectionName)
{
    const std::optional<QByteArray> data = FileManager::contentsOfRegularFile(path, kMaximumFileSize);
    // A missing, unreadable or non-regular file, or one above the size limit, gets the same answer
    // as a damaged one.
    if (!data)
        return malformed();
    return sectionInData(*data, segmentName, sectionName);
}
