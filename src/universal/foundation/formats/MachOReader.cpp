/*
 * Looks up one named section while reading only parts of the file. The public entry points all
 * lead to sectionInParts, which wraps size and reader in a Source; sectionInSource then picks by
 * magic between a universal table and a single thin image. sectionInImage reads the header and
 * load commands, walks the commands and hands each matching segment command to sectionInSegment,
 * which answers where the contents lie. Fields are read through Bytes, whose number and name reads
 * answer nothing outside their window. Offsets count from the start of the image until the Source
 * is asked.
 */
#include "MachOReader.h"

#include "RegularFile.h"

#include <QtEndian>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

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

// An image is searched only for the segment command form that matches its magic, 32-bit or 64-bit.
constexpr uint32_t kSegmentCommand = 0x1;
constexpr uint32_t kSegmentCommand64 = 0x19;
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

    // The subtraction is done only once offset is known to lie inside, so it cannot wrap, while
    // offset + length could. In a window of 10 bytes, offset 8 with length 4 fails because only 2
    // are left.
    bool contains(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }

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

    // The caller must have checked the range with contains, as name does: mid would quietly cut a
    // range that runs past the end.
    QByteArray bytes(uint64_t offset, uint64_t length) const
    {
        return m_data.mid(qsizetype(m_offset + offset), qsizetype(length));
    }

private:
    // Needs a range already checked with contains, since it hands out a bare pointer.
    const uchar* begin(uint64_t offset) const
    {
        return reinterpret_cast<const uchar*>(m_data.constData()) + m_offset + offset;
    }

    // Held by reference, so the array must outlive the window.
    const QByteArray& m_data;
    uint64_t m_offset;
    uint64_t m_size;
    bool m_bigEndian;
};

using Section = MachOReader::Section;
using Status = MachOReader::Status;

// Where the thin image starts in the file; a universal file's table of them
// fits in this many bytes.
constexpr uint64_t kUniversalTableSize = 8 + uint64_t(MachOReader::kMaximumArchitectures) * 32;
// The larger of the two header sizes; a 32-bit header takes only the first 28 of these bytes.
constexpr uint64_t kThinHeaderSize = 32;

// The file the reader looks into: its size, and exact reads of parts of it.
class Source {
public:
    using Reader = std::function<std::optional<QByteArray>(uint64_t offset, uint64_t length)>;

    Source(uint64_t size, Reader reader)
        : m_size(size)
        , m_reader(std::move(reader))
    {
    }

    uint64_t size() const { return m_size; }
    // The bytes from offset, at most length of them (fewer at the end); absent when the read fails.
    std::optional<QByteArray> readUpTo(uint64_t offset, uint64_t length) const
    {
        if (offset > m_size)
            return std::nullopt;
        // Clamped here, because the reader is to give exactly the length it is asked for. An
        // offset equal to the file size asks for no bytes.
        return m_reader(offset, std::min(length, m_size - offset));
    }

private:
    uint64_t m_size;
    Reader m_reader;
};

Section malformed()
{
    return {Status::Malformed, {}};
}

// Such a section has a size but no bytes in the file, so its file offset must not be used.
bool isZeroFill(uint32_t flags)
{
    const uint32_t type = flags & kSectionTypeMask;
    return type == kZeroFill || type == kGigabyteZeroFill || type == kThreadLocalZeroFill;
}

// Where a section's contents lie in its image.
struct Extent {
    uint64_t offset;
    uint64_t size;
};

// The named section among the sections of one segment command at offset;
// Malformed as a failed Extent, absent when the segment does not have it.
std::optional<std::optional<Extent>> sectionInSegment(const Bytes& commands, uint64_t imageSize, const Layout& layout,
                                                      uint64_t offset, uint64_t commandSize,
                                                      const QByteArray& segmentName, const QByteArray& sectionName)
{
    using Found = std::optional<Extent>;
    if (commandSize < layout.segmentSize)
        return Found();
    const std::optional<uint32_t> count = commands.u32(offset + layout.sectionCountOffset);
    // The section records must fit in the command behind its fixed part. A 64-bit command of 232
    // bytes has room for (232 - 72) / 80 = 2 of them, so a count of 3 is refused before the loop.
    if (!count || *count > (commandSize - layout.segmentSize) / layout.sectionSize)
        return Found();
    for (uint64_t index = 0; index < *count; ++index) {
        // In a 64-bit image, a segment command at 32 has its second section record at 32 + 72 + 80
        // = 184.
        const uint64_t section = offset + layout.segmentSize + index * layout.sectionSize;
        // The segment name comes from the section's own record, not from the segment command: in
        // an object file one unnamed segment holds the sections of several segments.
        if (commands.name(section) != sectionName || commands.name(section + kNameSize) != segmentName)
            continue;
        const std::optional<uint64_t> size = commands.word(section + layout.sectionSizeOffset, layout.is64);
        const std::optional<uint32_t> fileOffset = commands.u32(section + layout.sectionFileOffsetOffset);
        const std::optional<uint32_t> flags = commands.u32(section + layout.sectionFlagsOffset);
        // The limits are those of the image, not of the whole file, so a section cannot reach into
        // a neighbouring image. The offset is compared first, which keeps the subtraction from
        // wrapping.
        if (!size || !fileOffset || !flags || isZeroFill(*flags) || *fileOffset > imageSize
            || *size > imageSize - *fileOffset || *size > MachOReader::kMaximumSectionSize)
            return Found();
        return Found(Extent{*fileOffset, *size});
    }
    return std::nullopt;
}

// One thin image at offset: its header and load commands are read, then only the section itself.
Section sectionInImage(const Source& file, uint64_t offset, uint64_t size, const QByteArray& segmentName,
                       const QByteArray& sectionName)
{
    const std::optional<QByteArray> header = file.readUpTo(offset, std::min(size, kThinHeaderSize));
    if (!header)
        return malformed();
    // Read as little-endian only to learn the byte order; the other fields are read through
    // headerBytes in the order found here.
    const std::optional<uint32_t> magic = Bytes(*header, 0, uint64_t(header->size()), false).u32(0);
    if (!magic)
        return malformed();
    // The bytes FE ED FA CF read little-endian as 0xcffaedfe, the swapped 64-bit magic, so that
    // image is big-endian.
    const bool bigEndian = *magic == kSwappedMagic || *magic == kSwappedMagic64;
    const bool is64 = *magic == kMagic64 || *magic == kSwappedMagic64;
    if (!is64 && *magic != kMagic && *magic != kSwappedMagic)
        return malformed();
    const Layout& layout = is64 ? kLayout64 : kLayout32;
    const Bytes headerBytes(*header, 0, uint64_t(header->size()), bigEndian);

    // These two fields sit at the same offsets in both header kinds, so no layout is needed for
    // them.
    const std::optional<uint32_t> commandCount = headerBytes.u32(16);
    const std::optional<uint32_t> commandsSize = headerBytes.u32(20);
    // headerSize is compared with size before it is subtracted. The last test holds because a
    // command takes at least 8 bytes: 64 bytes of commands hold at most 8, so a count of 10 is
    // refused.
    if (!commandCount || !commandsSize || layout.headerSize > size || *commandsSize > size - layout.headerSize
        || *commandsSize > MachOReader::kMaximumCommandsSize || *commandCount > MachOReader::kMaximumLoadCommands
        || *commandCount > *commandsSize / kLoadCommandHeaderSize)
        return malformed();
    const uint64_t end = layout.headerSize + *commandsSize;
    // Read from the start of the image again, header included, so that command offsets count from
    // the same place as the layout's sizes.
    const std::optional<QByteArray> commandBytes = file.readUpTo(offset, end);
    if (!commandBytes || uint64_t(commandBytes->size()) != end)
        return malformed();
    const Bytes commands(*commandBytes, 0, end, bigEndian);

    uint64_t command = layout.headerSize;
    for (uint32_t index = 0; index < *commandCount; ++index) {
        // command never passes end, because each step is checked against what is left; the
        // subtraction therefore cannot wrap.
        const std::optional<uint32_t> kind = end - command >= kLoadCommandHeaderSize ? commands.u32(command) : std::nullopt;
        const std::optional<uint32_t> commandSize = commands.u32(command + 4);
        // A size below 8 would let the walk stand still or overlap the command it has just read.
        if (!kind || !commandSize || *commandSize < kLoadCommandHeaderSize || *commandSize > end - command)
            return malformed();
        if (*kind == (is64 ? kSegmentCommand64 : kSegmentCommand)) {
            if (const auto found =
                    sectionInSegment(commands, size, layout, command, *commandSize, segmentName, sectionName)) {
                if (!*found)
                    return malformed();
                // The section's offset counts from its image, so the image's own place in the file
                // is added.
                const std::optional<QByteArray> bytes = file.readUpTo(offset + (*found)->offset, (*found)->size);
                // Found must carry exactly the size the section record states; a short read counts
                // as malformed.
                if (!bytes || uint64_t(bytes->size()) != (*found)->size)
                    return malformed();
                return Section{Status::Found, *bytes};
            }
        }
        command += *commandSize;
    }
    return {Status::NoSection, {}};
}

Section sectionInUniversal(const Source& file, const Bytes& table, bool is64, const QByteArray& segmentName,
                           const QByteArray& sectionName)
{
    // Both entry kinds have the offset at byte 8; the size follows at 12 when the fields are
    // 32-bit and at 16 when they are 64-bit.
    const uint64_t entrySize = is64 ? 32 : 20;
    const std::optional<uint32_t> count = table.u32(4);
    // The whole table must be in the bytes already read: two 32-bit entries need 8 + 2 * 20 = 48.
    if (!count || *count == 0 || *count > MachOReader::kMaximumArchitectures || !table.contains(8, *count * entrySize))
        return malformed();
    bool sawMalformed = false;
    for (uint64_t index = 0; index < *count; ++index) {
        const uint64_t entry = 8 + index * entrySize;
        const std::optional<uint64_t> offset = table.word(entry + 8, is64);
        const std::optional<uint64_t> size = table.word(entry + (is64 ? 16 : 12), is64);
        // An image is thin: a universal header inside one is malformed by its magic.
        const Section section = offset && size && *offset <= file.size() && *size <= file.size() - *offset
            ? sectionInImage(file, *offset, *size, segmentName, sectionName)
            : malformed();
        if (section.status == Status::Found)
            return section;
        sawMalformed = sawMalformed || section.status == Status::Malformed;
    }
    return {sawMalformed ? Status::Malformed : Status::NoSection, {}};
}

Section sectionInSource(const Source& file, const QByteArray& segmentName, const QByteArray& sectionName)
{
    // Enough for the largest table, 8 + 64 * 32 = 2056 bytes; a smaller file gives what it has.
    const std::optional<QByteArray> head = file.readUpTo(0, kUniversalTableSize);
    if (!head)
        return malformed();
    const Bytes table(*head, 0, uint64_t(head->size()), true);
    const std::optional<uint32_t> magic = table.u32(0);
    // A file too short for a magic compares unequal to both and goes on to sectionInImage, which
    // answers Malformed.
    if (magic == kFatMagic || magic == kFatMagic64)
        return sectionInUniversal(file, table, magic == kFatMagic64, segmentName, sectionName);
    return sectionInImage(file, 0, file.size(), segmentName, sectionName);
}

}

MachOReader::Section MachOReader::sectionInData(const QByteArray& data, const QByteArray& segmentName,
                                                const QByteArray& sectionName)
{
    // Source has already clamped the range to the size of data, so mid gives the full length.
    const PartReader read = [&data](uint64_t offset, uint64_t length) {
        return std::optional<QByteArray>(data.mid(qsizetype(offset), qsizetype(length)));
    };
    return sectionInParts(uint64_t(data.size()), read, segmentName, sectionName);
}

MachOReader::Section MachOReader::sectionInFile(const QString& path, const QByteArray& segmentName,
                                                const QByteArray& sectionName)
{
    const RegularFile file(path);
    if (file.isMissing())
        return {Status::Missing, {}};
    if (!file.isOpen())
        return malformed();
    // Borrows file, which stays alive until the search below has returned.
    const PartReader read = [&file](uint64_t offset, uint64_t length) {
        return file.read(qint64(offset), qint64(length));
    };
    return sectionInParts(uint64_t(file.size()), read, segmentName, sectionName);
}

MachOReader::Section MachOReader::sectionInParts(uint64_t size, const PartReader& read, const QByteArray& segmentName,
                                                 const QByteArray& sectionName)
{
    return sectionInSource(Source(size, read), segmentName, sectionName);
}
