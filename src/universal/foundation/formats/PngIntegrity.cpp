/*
 * Walks the chunks of a PNG in order and answers with the first problem found, or with nothing
 * when the image is whole; data without the PNG signature gets no problem either. IHDR fills the
 * Header, from which ImageData works out the rows to expect. Each IDAT chunk is inflated into
 * ImageData, which keeps its place from one chunk to the next, and IEND asks whether all rows
 * arrived. No pixels are kept: inflated bytes are counted and the filter byte of each row is
 * looked at.
 */
#include "PngIntegrity.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Chunk lengths and both image sides are held to 31 bits.
constexpr uint32_t kMaximumChunkLength = 0x7fffffff;

uint32_t bigEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool interlaced = false;
};

// The samples per pixel of a valid colour type and bit depth; 0 for an invalid pair.
int channelsOf(int colorType, int bitDepth)
{
    // Type 0 is grey, 2 RGB, 3 palette indexes, 4 grey with alpha and 6 RGB with alpha.
    switch (colorType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16 ? 1 : 0;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 ? 1 : 0;
    case 2: return bitDepth == 8 || bitDepth == 16 ? 3 : 0;
    case 4: return bitDepth == 8 || bitDepth == 16 ? 2 : 0;
    case 6: return bitDepth == 8 || bitDepth == 16 ? 4 : 0;
    default: return 0;
    }
}

struct Pass {
    uint64_t rows = 0;
    uint64_t rowBytes = 0;  // the filter byte included
};

// The rows of each pass (one pass, or Adam7's seven), empty passes left out.
std::vector<Pass> passesOf(const Header& header)
{
    struct Step {
        // The first column and row of a pass, then the distance to its next column and row.
        uint32_t x, y, dx, dy;
    };
    static constexpr std::array<Step, 7> kAdam7 = {{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
    const uint64_t bitsPerPixel = uint64_t(header.bitDepth) * uint64_t(channelsOf(header.colorType, header.bitDepth));
    // Bits are rounded up to whole bytes for each row: 10 pixels of 1 bit take 2 bytes, 3 with the
    // filter byte.
    const auto pass = [&](uint64_t width, uint64_t height) { return Pass{height, 1 + (width * bitsPerPixel + 7) / 8}; };
    std::vector<Pass> passes;
    if (!header.interlaced) {
        passes.push_back(pass(header.width, header.height));
        return passes;
    }
    for (const Step& step : kAdam7) {
        // Rounded up, so a partly filled step counts. The second pass starts at column 4: a width
        // of 5 gives (5 - 4 + 8 - 1) / 8 = 1 column, a width of 4 none. The comparison also keeps
        // the unsigned subtraction from wrapping.
        const uint64_t width = header.width > step.x ? (header.width - step.x + step.dx - 1) / step.dx : 0;
        const uint64_t height = header.height > step.y ? (header.height - step.y + step.dy - 1) / step.dy : 0;
        // A pass without pixels has no bytes in the stream, not even filter bytes. consume also
        // relies on this, as it would never count up to zero rows.
        if (width > 0 && height > 0)
            passes.push_back(pass(width, height));
    }
    return passes;
}

// Inflates the image data as it arrives and checks that every row is there with a valid filter byte.
class ImageData {
public:
    explicit ImageData(const Header& header) : m_passes(passesOf(header))
    {
        m_ready = inflateInit(&m_stream) == Z_OK;
    }
    ~ImageData()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    // zlib's state belongs to this one stream and must be ended once, so the object is neither
    // copied nor moved.
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    std::optional<QString> append(const uint8_t* bytes, uint32_t length)
    {
        if (!m_ready)
            return QStringLiteral("the image data cannot be inflated");
        m_stream.next_in = const_cast<Bytef*>(bytes);
        m_stream.avail_in = length;
        // Input left after the last row or after the end of the stream is passed over without a
        // problem.
        while (m_stream.avail_in > 0 && !isComplete() && !m_ended) {
            m_stream.next_out = m_buffer.data();
            m_stream.avail_out = uInt(m_buffer.size());
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return QStringLiteral("invalid compressed image data");
            m_ended = status == Z_STREAM_END;
            if (std::optional<QString> problem = consume(m_buffer.data(), m_buffer.size() - m_stream.avail_out))
                return problem;
            // No progress was possible with this input; the next IDAT chunk carries on from here.
            if (status == Z_BUF_ERROR)
                break;
        }
        return std::nullopt;
    }

    bool isComplete() const { return m_pass >= m_passes.size(); }

private:
    // Walks the inflated bytes row by row, looking at each row's filter byte.
    std::optional<QString> consume(const uint8_t* bytes, std::size_t count)
    {
        for (std::size_t index = 0; index < count && !isComplete();) {
            const Pass& pass = m_passes[m_pass];
            // At the start of a row the next byte is its filter type, and PNG defines 0 to 4.
            if (m_inRow == 0 && bytes[index] > 4)
                return QStringLiteral("a row with an unknown filter type");
            // Takes the rest of the row or of the buffer, whichever is shorter, so a row may span
            // calls. With rows of 3 bytes, 4 bytes finish one row and leave m_inRow at 1.
            const uint64_t step = std::min<uint64_t>(pass.rowBytes - m_inRow, count - index);
            index += std::size_t(step);
            m_inRow += step;
            if (m_inRow == pass.rowBytes) {
                m_inRow = 0;
                if (++m_row == pass.rows) {
                    m_row = 0;
                    ++m_pass;
                }
            }
        }
        return std::nullopt;
    }

    std::vector<Pass> m_passes;
    z_stream m_stream {};
    bool m_ready = false;
    bool m_ended = false;
    std::array<Bytef, 16384> m_buffer {};
    // The place reached: the pass, the row in it and the bytes of that row, kept between calls.
    std::size_t m_pass = 0;
    uint64_t m_row = 0;
    uint64_t m_inRow = 0;
};

std::optional<QString> headerProblem(const uint8_t* data, uint32_t length, Header& header, qint64 maximumPixels)
{
    if (length != 13)
        return QStringLiteral("an IHDR chunk of the wrong size");
    header.width = bigEndian32(data);
    header.height = bigEndian32(data + 4);
    header.bitDepth = data[8];
    header.colorType = data[9];
    header.interlaced = data[12] == 1;
    if (header.width == 0 || header.height == 0 || header.width > kMaximumChunkLength || header.height > kMaximumChunkLength)
        return QStringLiteral("an invalid image size");
    if (channelsOf(header.colorType, header.bitDepth) == 0)
        return QStringLiteral("an invalid colour type or bit depth");
    if (data[10] != 0 || data[11] != 0 || data[12] > 1)
        return QStringLiteral("an unknown compression, filter or interlace method");
    // Both sides are below 2^31 by now, so the product fits in 64 bits.
    if (qint64(header.width) * qint64(header.height) > maximumPixels)
        return QStringLiteral("more than %1 pixels").arg(maximumPixels);
    return std::nullopt;
}

bool isCritical(const uint8_t* type)
{
    // This bit makes an ASCII letter lower case: IHDR starts with a capital and is critical, tEXt
    // is not.
    return (type[0] & 0x20) == 0;
}

}

std::optional<QString> PngIntegrity::problemOf(QByteArrayView data, qint64 maximumPixels)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const std::size_t size = std::size_t(data.size());
    if (size < kSignature.size() || !std::equal(kSignature.begin(), kSignature.end(), bytes))
        return std::nullopt;
    Header header;
    std::optional<ImageData> image;
    bool palette = false;
    for (std::size_t offset = kSignature.size(); offset < size;) {
        // The smallest chunk has 12 bytes: length, type and CRC of 4 each, with no content. This
        // test also keeps the subtraction in the length check below from wrapping.
        if (size - offset < 12)
            return QStringLiteral("a truncated chunk");
        const uint32_t length = bigEndian32(bytes + offset);
        const uint8_t* type = bytes + offset + 4;
        const uint8_t* content = type + 4;
        if (length > kMaximumChunkLength || size - offset - 12 < length)
            return QStringLiteral("a truncated chunk");
        for (int index = 0; index < 4; ++index) {
            if (!((type[index] >= 'A' && type[index] <= 'Z') || (type[index] >= 'a' && type[index] <= 'z')))
                return QStringLiteral("an invalid chunk type");
        }
        const QString name = QString::fromLatin1(reinterpret_cast<const char*>(type), 4);
        // The CRC covers the type and the content but not the length, and stands right after the
        // content. In other chunks a wrong CRC is let pass.
        if (isCritical(type) && uint32_t(crc32(0, type, 4 + length)) != bigEndian32(content + length))
            return QStringLiteral("a CRC error in the %1 chunk").arg(name);
        offset += 12 + std::size_t(length);
        // From here on image is set for every chunk but IHDR, which the branches below rely on.
        if (!image && name != QStringLiteral("IHDR"))
            return QStringLiteral("no IHDR chunk first");
        if (name == QStringLiteral("IHDR")) {
            if (image)
                return QStringLiteral("a second IHDR chunk");
            if (std::optional<QString> problem = headerProblem(content, length, header, maximumPixels))
                return problem;
            image.emplace(header);
        } else if (name == QStringLiteral("PLTE")) {
            // Three bytes for each colour, at most 256 colours. A bad palette is a problem only
            // for an indexed image, as the others can be shown without one.
            palette = length > 0 && length % 3 == 0 && length <= 3 * 256;
            if (!palette && header.colorType == 3)
                return QStringLiteral("an invalid palette");
        } else if (name == QStringLiteral("IDAT")) {
            if (header.colorType == 3 && !palette)
                return QStringLiteral("an indexed image without a palette");
            if (std::optional<QString> problem = image->append(content, length))
                return problem;
        } else if (name == QStringLiteral("IEND")) {
            if (!image->isComplete())
                return QStringLiteral("not enough image data");
            // Bytes after IEND are not looked at.
            return std::nullopt;
        } else if (isCritical(type)) {
            return QStringLiteral("an unknown critical chunk %1").arg(name);
        }
    }
    // The data ran out before IEND; missing rows are reported ahead of the missing chunk.
    return image && !image->isComplete() ? QStringLiteral("not enough image data") : QStringLiteral("no IEND chunk");
}
