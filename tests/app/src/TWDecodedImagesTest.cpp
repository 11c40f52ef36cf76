/*
 * Feeds PNGs put together byte by byte, one good and seven damaged, to the image decoder and
 * checks the image, the log and the standard error. Rows are compressed and wrapped into chunks
 * with correct lengths and checksums, so each case has just the damage it is named for. Both
 * captures must be in place before the decoder is called.
 */
#include "TWDecodedImages.h"

#include "LogCapture.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Sends this process's standard error to a file while it lives, so a test can read what the libraries printed.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        m_file.open();
        // Text still buffered from earlier must go to the real standard error, not into the
        // capture.
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    // Everything written to the standard error since the capture started.
    QByteArray content()
    {
        // Reading ends the capture: the real standard error is back before the file is read, and
        // the destructor then finds nothing left to do.
        restore();
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

uint32_t crc32Of(const QByteArray& bytes)
{
    uint32_t crc = 0xffffffffu;
    for (const char byte : bytes) {
        // The cast keeps a byte such as 0x89 from being sign-extended into the upper bits.
        crc ^= uint8_t(byte);
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(uint32_t value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray chunk(const QByteArray& type, const QByteArray& content)
{
    // The length counts the content alone, while the checksum covers type and content.
    return bigEndian(uint32_t(content.size())) + type + content + bigEndian(crc32Of(type + content));
}

// A 4×4 RGB image with the given header fields, rows (each with its filter byte) and compressed data.
QByteArray png(const QByteArray& header, const QByteArray& compressed, const QByteArray& extra = {})
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra + chunk("IDAT", compressed)
         + chunk("IEND", {});
}

QByteArray header(char bitDepth = 8)
{
    const char fields[] = {bitDepth, 2, 0, 0, 0};
    return bigEndian(4) + bigEndian(4) + QByteArray(fields, 5);
}

// One row is a filter byte and 4 pixels of 3 bytes, 13 bytes; the image needs four rows, 52 bytes.
QByteArray rows(int count, char filter = 0)
{
    QByteArray data;
    for (int row = 0; row < count; ++row)
        data += filter + QByteArray(12, '\x7f');
    return data;
}

// The zlib stream alone (qCompress puts the length in front).
QByteArray deflated(const QByteArray& data)
{
    return qCompress(data).mid(4);
}

TEST(TWDecodedImagesTest, DamagedPngsAreOneWarningEachAndNothingOnTheStandardError)
{
    const QByteArray good = png(header(), deflated(rows(4)));
    QByteArray badCrc = good;
    // The last 16 bytes are the IDAT checksum and the IEND chunk, so this byte lies in the
    // compressed data and its checksum no longer fits.
    badCrc[badCrc.size() - 20] = char(badCrc[badCrc.size() - 20] ^ 0x55);
    // Bit depth 3 is not allowed for RGB, and filter 7 is beyond the defined 0 to 4. The ancillary
    // chunk has a wrong checksum but can be skipped, so that image decodes and still warns.
    const struct {
        const char* name;
        QByteArray bytes;
        bool decodes;
    } cases[] = {
        {"truncated", good.left(good.size() - 20), false},
        {"CRC error", badCrc, false},
        {"not enough rows", png(header(), deflated(rows(2))), false},
        {"unknown filter", png(header(), deflated(rows(4, 7))), false},
        {"not compressed", png(header(), "garbage, not a zlib stream"), false},
        {"invalid bit depth", png(header(3), deflated(rows(4))), false},
        {"damaged ancillary chunk", png(header(), deflated(rows(4)),
                                        QByteArray("\0\0\0\4gAMA\0\0\xb1\x8f\0\0\0\0", 16)), true},
    };
    for (const auto& row : cases) {
        const QString source = u"/icons/"_s + QString::fromUtf8(row.name) + u".png"_s;
        LogCapture log;
        StandardErrorCapture standardError;
        const QImage image = TWDecodedImages::imageFromData(row.bytes, source);
        const QByteArray printed = standardError.content();
        EXPECT_EQ(image.isNull(), !row.decodes) << row.name;
        EXPECT_FALSE(printed.contains("libpng")) << row.name << ": " << printed.constData();
        const QStringList warnings = log.linesContaining(u"WARN"_s);
        ASSERT_EQ(warnings.size(), 1) << row.name << ": " << log.content().toStdString();
        EXPECT_TRUE(warnings.front().contains(source)) << warnings.front().toStdString();
    }

    LogCapture log;
    const QImage image = TWDecodedImages::imageFromData(good, u"/icons/good.png"_s);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0x7f, 0x7f, 0x7f));
    EXPECT_TRUE(log.content().isEmpty()) << log.content().toStdString();
}

}
