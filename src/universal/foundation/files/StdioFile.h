#pragma once

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <cstdio>

// A file written through the C library's streams, each write flushed at
// once: the log file's own I/O, which must work from any thread and while
// the process shuts down, without Qt's event machinery. The owner serialises
// opening, writing and closing; whether a file is open may be asked from any
// thread.
class StdioFile {
public:
    StdioFile() = default;
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    // Opens the file for appending, keeping what it holds; false when it cannot be opened.
    bool openForAppending(const QByteArray& path);
    // Opens the file empty, creating or truncating it; false when it cannot be opened.
    bool openTruncated(const QByteArray& path);
    void close();
    bool isOpen() const;

    // The open file's size on disk, 0 when it cannot be told.
    uint64_t sizeOnDisk() const;
    // Writes the bytes to the open file and flushes them.
    void write(const QByteArray& bytes);

    // Writes the bytes to standard error, flushed.
    static void writeToStandardError(const QByteArray& bytes);
    // Renames or removes a file; false when that failed.
    static bool rename(const QByteArray& from, const QByteArray& to);
    static bool remove(const QByteArray& path);

private:
    bool openWithMode(const QByteArray& path, const char* mode);

    std::atomic<std::FILE*> m_stream = nullptr;
};
