/*
 * Streams entries into a zip file through minizip. The archive handle and the entry flag hold the
 * state that decides which call may come next: an entry needs an open archive, and its data needs
 * an open entry. Closing the archive also closes a pending entry, and the destructor relies on
 * that.
 */
#include "ZipArchiveWriter.h"

#include <QFile>

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>

namespace {

// General-purpose flag: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 1 << 11;
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;
constexpr qsizetype kLargestWrite = 1 << 30;

// Zip times carry no zone and cover a limited span of years, so dates outside it are clamped: 1975
// becomes the first second of 1980, and 2110 becomes 23:59:58 on 31 December 2107. Months count
// from 0 in tm_zip, so 11 is December.
zip_fileinfo fileInfo(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    zip_fileinfo info = {};
    const int year = local.date().year();
    if (year < kFirstDosYear) {
        info.tmz_date = tm_zip{0, 0, 0, 1, 0, kFirstDosYear};
    } else if (year > kLastDosYear) {
        info.tmz_date = tm_zip{58, 59, 23, 31, 11, kLastDosYear};
    } else {
        info.tmz_date.tm_sec = static_cast<uInt>(local.time().second());
        info.tmz_date.tm_min = static_cast<uInt>(local.time().minute());
        info.tmz_date.tm_hour = static_cast<uInt>(local.time().hour());
        info.tmz_date.tm_mday = static_cast<uInt>(local.date().day());
        info.tmz_date.tm_mon = static_cast<uInt>(local.date().month() - 1);
        info.tmz_date.tm_year = static_cast<uInt>(year);
    }
    return info;
}

bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

}

ZipArchiveWriter::~ZipArchiveWriter()
{
    closeArchive();
}

bool ZipArchiveWriter::createArchive(const QString& path)
{
    if (m_archive)
        return false;
    const QByteArray encodedPath = QFile::encodeName(path);
    if (encodedPath.isEmpty())
        return false;
    m_archive = zipOpen64(encodedPath.constData(), APPEND_STATUS_CREATE);
    return m_archive != nullptr;
}

bool ZipArchiveWriter::openEntry(const QString& name, const QDateTime& date, int compressionLevel)
{
    if (!m_archive || m_entryOpen || name.isEmpty() || compressionLevel < 0 || compressionLevel > 9)
        return false;
    const zip_fileinfo info = fileInfo(date);
    const QByteArray encodedName = name.toUtf8();
    const int method = compressionLevel == 0 ? 0 : Z_DEFLATED;
    const uLong flags = isAscii(name) ? 0 : kUtf8NameFlag;
    const int result = zipOpenNewFileInZip4_64(m_archive, encodedName.constData(), &info, nullptr, 0, nullptr, 0,
                                               nullptr, method, compressionLevel, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                               Z_DEFAULT_STRATEGY, nullptr, 0, 0, flags, 0);
    m_entryOpen = result == ZIP_OK;
    return m_entryOpen;
}

bool ZipArchiveWriter::writeEntryData(const QByteArray& bytes)
{
    if (!m_entryOpen)
        return false;
    // minizip takes the length as an unsigned int while qsizetype can be larger, so the data goes
    // out in pieces: 2.5 GiB is written as 1, 1 and 0.5 GiB. Empty data writes nothing and
    // succeeds.
    for (qsizetype offset = 0; offset < bytes.size(); offset += kLargestWrite) {
        const qsizetype length = std::min(kLargestWrite, bytes.size() - offset);
        if (zipWriteInFileInZip(m_archive, bytes.constData() + offset, static_cast<unsigned>(length)) != ZIP_OK)
            return false;
    }
    return true;
}

bool ZipArchiveWriter::closeEntry()
{
    if (!m_entryOpen)
        return false;
    // Cleared before the result is known, so a failed close is not tried again by closeArchive().
    m_entryOpen = false;
    return zipCloseFileInZip(m_archive) == ZIP_OK;
}

bool ZipArchiveWriter::closeArchive()
{
    if (!m_archive)
        return false;
    bool closed = true;
    if (m_entryOpen)
        closed = closeEntry();
    // Runs even when the entry failed to close, because zipClose() also releases the handle.
    if (zipClose(m_archive, nullptr) != ZIP_OK)
        closed = false;
    m_archive = nullptr;
    return closed;
}
