#include "PropertyListBinaryGuard.h"

#include "PropertyListReader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Verdict = PropertyListBinaryGuard::Verdict;

constexpr quint64 kHeaderSize = 8;
constexpr quint64 kTrailerSize = 32;

quint64 bigEndian(const uchar* bytes, quint64 size)
{
    quint64 value = 0;
    for (quint64 index = 0; index < size; ++index)
        value = (value << 8) | bytes[index];
    return value;
}

struct Trailer {
    quint64 offsetSize = 0;
    quint64 referenceSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;
    quint64 offsetTableStart = 0;
};

// What the walk needs of one object: containers list their references, texts and data their size.
struct Object {
    enum class Kind { Scalar, Text, Array, Dictionary };
    Kind kind = Kind::Scalar;
    quint64 contentStart = 0;
    quint64 contentBytes = 0;
    quint64 unitSize = 1;
    quint64 referencesStart = 0;
    quint64 referenceCount = 0;
    quint64 keyCount = 0;

    bool isContainer() const { return kind == Kind::Array || kind == Kind::Dictionary; }
    // What libplist allocates for the contents: UTF-16 becomes UTF-8 of up to three bytes a unit.
    quint64 expandedBytes() const { return unitSize == 2 ? contentBytes / 2 * 3 : contentBytes; }
};

// Memoised facts of a finished object, all with every reference expanded.
struct Expansion {
    enum class State : quint8 { Unseen, OnPath, Done };
    enum class KeyCheck : quint8 { Unchecked, Valid, Invalid };
    State state = State::Unseen;
    KeyCheck keyCheck = KeyCheck::Unchecked;
    quint16 height = 0;
    quint32 nodes = 0;
    quint32 bytes = 0;
    // The number of containers above each node, summed over the nodes.
    quint32 ancestors = 0;
};

// A container on the walk's path and what its children added up to so far.
struct Frame {
    quint64 index = 0;
    Object object;
    quint64 nextReference = 0;
    quint64 nodes = 1;
    quint64 bytes = 0;
    quint64 ancestors = 0;
    quint64 childHeight = 0;
};

class ObjectGraph {
public:
    ObjectGraph(const QByteArray& data, const Trailer& trailer)
        : m_bytes(reinterpret_cast<const uchar*>(data.constData()))
        , m_trailer(trailer)
        , m_expansions(trailer.objectCount)
    {
    }

    bool offsetsInsideObjectArea() const
    {
        for (quint64 index = 0; index < m_trailer.objectCount; ++index) {
            const quint64 offset = offsetOf(index);
            if (offset < kHeaderSize || offset >= m_trailer.offsetTableStart)
                return false;
        }
        return true;
    }

    Verdict walk()
    {
        if (const Verdict verdict = visit(m_trailer.topObject); verdict != Verdict::Accepted)
            return verdict;
        while (!m_path.empty()) {
            Frame& frame = m_path.back();
            if (frame.nextReference == frame.object.referenceCount) {
                if (const Verdict verdict = finish(); verdict != Verdict::Accepted)
                    return verdict;
                continue;
            }
            const bool isKey =
                frame.object.kind == Object::Kind::Dictionary && frame.nextReference < frame.object.keyCount;
            const quint64 child = reference(frame.object, frame.nextReference++);
            if (child >= m_trailer.objectCount)
                return Verdict::BadObject;
            if (isKey && !isValidKey(child))
                return Verdict::BadObject;
            if (const Verdict verdict = visit(child); verdict != Verdict::Accepted)
                return verdict;
        }
        return Verdict::Accepted;
    }

private:
    quint64 offsetOf(quint64 index) const
    {
        return bigEndian(m_bytes + m_trailer.offsetTableStart + index * m_trailer.offsetSize, m_trailer.offsetSize);
    }

    quint64 reference(const Object& object, quint64 position) const
    {
        return bigEndian(m_bytes + object.referencesStart + position * m_trailer.referenceSize,
                         m_trailer.referenceSize);
    }

    // A key must be text without U+0000: libplist asserts that a key's length is its C string length, and
    // aborts the process on a UTF-16 key holding a zero unit.
    bool isValidKey(quint64 index)
    {
        Expansion& expansion = m_expansions[index];
        if (expansion.keyCheck == Expansion::KeyCheck::Unchecked) {
            Object object;
            const bool valid = decode(index, object) && object.kind == Object::Kind::Text && !containsNul(object);
            expansion.keyCheck = valid ? Expansion::KeyCheck::Valid : Expansion::KeyCheck::Invalid;
        }
        return expansion.keyCheck == Expansion::KeyCheck::Valid;
    }

    bool containsNul(const Object& text) const
    {
        for (quint64 position = 0; position < text.contentBytes; position += text.unitSize) {
            if (bigEndian(m_bytes + text.contentStart + position, text.unitSize) == 0)
                return true;
        }
        return false;
    }

    // Reads a count from the marker's low nibble, or from the integer object that follows when it is 0xF.
    bool decodeCount(quint64 lowNibble, quint64& position, quint64& count) const
    {
        if (lowNibble != 0xF) {
            count = lowNibble;
            return true;
        }
        if (position >= m_trailer.offsetTableStart)
            return false;
        const uchar marker = m_bytes[position];
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            return false;
        const quint64 size = quint64(1) << (marker & 0xF);
        if (size > m_trailer.offsetTableStart - position - 1)
            return false;
        count = bigEndian(m_bytes + position + 1, size);
        position += 1 + size;
        return true;
    }

    // Checks that the object's contents lie inside the object area, and describes it.
    bool decode(quint64 index, Object& object) const
    {
        const quint64 end = m_trailer.offsetTableStart;
        quint64 position = offsetOf(index);
        const uchar marker = m_bytes[position++];
        const quint64 type = marker >> 4;
        const quint64 lowNibble = marker & 0xF;
        const quint64 available = end - position;
        object = Object();
        switch (type) {
        case 0x0: // false, true
            return lowNibble == 0x8 || lowNibble == 0x9;
        case 0x1: { // integer of 1, 2, 4, 8 or 16 bytes; the 16-byte form only for unsigned 64-bit values
            if (lowNibble > 4)
                return false;
            const quint64 size = quint64(1) << lowNibble;
            if (size > available)
                return false;
            return size < 16 || bigEndian(m_bytes + position, 8) == 0;
        }
        case 0x2: // real of 4 or 8 bytes
            return (lowNibble == 2 || lowNibble == 3) && (quint64(1) << lowNibble) <= available;
        case 0x3: // date, an 8-byte real
            return lowNibble == 3 && available >= 8;
        case 0x8: { // UID of 1, 2, 4 or 8 bytes
            const quint64 size = lowNibble + 1;
            return (size == 1 || size == 2 || size == 4 || size == 8) && size <= available;
        }
        case 0x4: // data
        case 0x5: // ASCII text
        case 0x6: { // UTF-16 text
            quint64 count = 0;
            if (!decodeCount(lowNibble, position, count))
                return false;
            const quint64 unitSize = type == 0x6 ? 2 : 1;
            if (count > (end - position) / unitSize)
                return false;
            object.kind = type == 0x4 ? Object::Kind::Scalar : Object::Kind::Text;
            object.contentBytes = count * unitSize;
            object.contentStart = position;
            object.unitSize = unitSize;
            return true;
        }
        case 0xA: // array
        case 0xD: { // dictionary: the key references, then as many value references
            quint64 count = 0;
            if (!decodeCount(lowNibble, position, count))
                return false;
            const quint64 referencesPerEntry = type == 0xD ? 2 : 1;
            if (count > (end - position) / m_trailer.referenceSize / referencesPerEntry)
                return false;
            object.kind = type == 0xD ? Object::Kind::Dictionary : Object::Kind::Array;
            object.referencesStart = position;
            object.referenceCount = count * referencesPerEntry;
            object.keyCount = type == 0xD ? count : 0;
            return true;
        }
        default:
            return false;
        }
    }

    // Enters an object reached from the current frame (or the top object): finished ones are added from the
    // memo, new scalars at once, new containers are pushed.
    Verdict visit(quint64 index)
    {
        Expansion& expansion = m_expansions[index];
        if (expansion.state == Expansion::State::OnPath)
            return Verdict::Cycle;
        if (expansion.state == Expansion::State::Done)
            return addToParent(expansion);
        Object object;
        if (!decode(index, object))
            return Verdict::BadObject;
        if (!object.isContainer()) {
            if (object.expandedBytes() > quint64(PropertyListBinaryGuard::kMaximumExpandedBytes))
                return Verdict::TooLarge;
            expansion.state = Expansion::State::Done;
            expansion.nodes = 1;
            expansion.bytes = quint32(object.expandedBytes());
            return addToParent(expansion);
        }
        if (m_path.size() >= quint64(PropertyListReader::kMaximumDepth))
            return Verdict::TooDeep;
        expansion.state = Expansion::State::OnPath;
        m_path.push_back(Frame{index, object});
        return Verdict::Accepted;
    }

    Verdict finish()
    {
        const Frame frame = m_path.back();
        m_path.pop_back();
        Expansion& expansion = m_expansions[frame.index];
        expansion.state = Expansion::State::Done;
        expansion.height = quint16(frame.childHeight + 1);
        expansion.nodes = quint32(frame.nodes);
        expansion.bytes = quint32(frame.bytes);
        expansion.ancestors = quint32(frame.ancestors);
        return addToParent(expansion);
    }

    // Adds a finished child to the container on top of the path; each sum stops the walk as soon as it
    // passes its limit, since the top object's totals can only be larger.
    Verdict addToParent(const Expansion& child)
    {
        if (m_path.empty())
            return Verdict::Accepted;
        Frame& parent = m_path.back();
        if (m_path.size() + child.height > quint64(PropertyListReader::kMaximumDepth))
            return Verdict::TooDeep;
        parent.childHeight = std::max<quint64>(parent.childHeight, child.height);
        parent.nodes += child.nodes;
        parent.bytes += child.bytes;
        parent.ancestors += child.ancestors + child.nodes;
        if (parent.nodes > quint64(PropertyListReader::kMaximumNodeCount)
            || parent.bytes > quint64(PropertyListBinaryGuard::kMaximumExpandedBytes)
            || parent.ancestors > quint64(PropertyListBinaryGuard::kMaximumAncestorChecks))
            return Verdict::TooLarge;
        return Verdict::Accepted;
    }

    const uchar* m_bytes;
    Trailer m_trailer;
    std::vector<Expansion> m_expansions;
    std::vector<Frame> m_path;
};

Verdict readTrailer(const QByteArray& data, Trailer& trailer)
{
    const quint64 size = quint64(data.size());
    // The smallest file: header, a one-byte object, a one-byte offset, trailer.
    if (size < kHeaderSize + 2 + kTrailerSize)
        return Verdict::BadTrailer;
    const uchar* bytes = reinterpret_cast<const uchar*>(data.constData()) + size - kTrailerSize;
    trailer.offsetSize = bytes[6];
    trailer.referenceSize = bytes[7];
    trailer.objectCount = bigEndian(bytes + 8, 8);
    trailer.topObject = bigEndian(bytes + 16, 8);
    trailer.offsetTableStart = bigEndian(bytes + 24, 8);
    const quint64 tableEnd = size - kTrailerSize;
    if (trailer.offsetSize < 1 || trailer.offsetSize > 8 || trailer.referenceSize < 1 || trailer.referenceSize > 8)
        return Verdict::BadTrailer;
    if (trailer.objectCount == 0 || trailer.topObject >= trailer.objectCount)
        return Verdict::BadTrailer;
    if (trailer.offsetTableStart <= kHeaderSize || trailer.offsetTableStart >= tableEnd
        || trailer.objectCount > (tableEnd - trailer.offsetTableStart) / trailer.offsetSize)
        return Verdict::BadTrailer;
    if (trailer.objectCount > quint64(PropertyListReader::kMaximumNodeCount))
        return Verdict::TooLarge;
    return Verdict::Accepted;
}

}

PropertyListBinaryGuard::Verdict PropertyListBinaryGuard::check(const QByteArray& data)
{
    if (!data.startsWith("bplist00"))
        return Verdict::NotBinary;
    Trailer trailer;
    if (const Verdict verdict = readTrailer(data, trailer); verdict != Verdict::Accepted)
        return verdict;
    ObjectGraph graph(data, trailer);
    if (!graph.offsetsInsideObjectArea())
        return Verdict::BadOffsetTable;
    return graph.walk();
}
