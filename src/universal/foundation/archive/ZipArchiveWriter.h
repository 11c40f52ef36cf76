#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Writes a zip archive one entry at a time: create the archive, open an
// entry, write its bytes, close the entry, and close the archive. Each step
// answers whether it worked; a step out of order fails. Destroying the
// writer closes whatever is still open.
class ZipArchiveWriter {
public:
    ZipArchiveWriter() = default;
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Starts a new, empty archive at the path; an existing file there is replaced.
    bool createArchive(const QString& path);
    // Opens an entry stamped with the date in local time (the format keeps
    // two-second steps from 1980 to 2107); compression level 0 stores, 1 to 9 deflate.
    bool openEntry(const QString& name, const QDateTime& date, int compressionLevel);
    bool writeEntryData(const QByteArray& bytes);
    bool closeEntry();
    bool closeArchive();

private:
    void* m_archive = nullptr;
    bool m_entryOpen = false;
};
