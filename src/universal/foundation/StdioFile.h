#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <memory>

// A file written through the C library's streams, each write flushed at
// once: the log file's own I/O, which must work from any thread and while
// the process shuts down, without Qt's event machinery.
class StdioFile {
public:
    // Opens for appending, keeping what the file holds; null when it cannot be opened.
    static std::unique_ptr<StdioFile> openForAppending(const QByteArray& path);
    // Opens empty, creating or truncating the file; null when it cannot be opened.
    static std::unique_ptr<StdioFile> openTruncated(const QByteArray& path);

    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    // The file's size on disk, 0 when it cannot be told.
    uint64_t sizeOnDisk() const;
    // Writes the bytes and flushes them to the file.
    void write(const QByteArray& bytes);

    // Writes the bytes to standard error, flushed.
    static void writeToStandardError(const QByteArray& bytes);
    // Renames or removes a file; false when that failed.
    static bool rename(const QByteArray& from, const QByteArray& to);
    static bool remove(const QByteArray& path);

private:
    static std::unique_ptr<StdioFile> openWithMode(const QByteArray& path, const char* mode);
    explicit StdioFile(std::FILE* stream);

    std::FILE* m_stream;
};
