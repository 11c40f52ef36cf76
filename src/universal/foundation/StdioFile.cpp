/*
 * Wraps one C stream per object. Both open functions go through openWithMode, which builds an
 * object only around a stream that opened, so the destructor and the other methods use m_stream
 * without a null check.
 */
#include "StdioFile.h"

#include <sys/stat.h>

std::unique_ptr<StdioFile> StdioFile::openForAppending(const QByteArray& path)
{
    return openWithMode(path, "a");
}

std::unique_ptr<StdioFile> StdioFile::openTruncated(const QByteArray& path)
{
    return openWithMode(path, "w");
}

std::unique_ptr<StdioFile> StdioFile::openWithMode(const QByteArray& path, const char* mode)
{
    std::FILE* stream = std::fopen(path.constData(), mode);
    if (!stream)
        return nullptr;
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<StdioFile>(new StdioFile(stream));
}

StdioFile::StdioFile(std::FILE* stream)
    : m_stream(stream)
{
}

StdioFile::~StdioFile()
{
    std::fclose(m_stream);
}

uint64_t StdioFile::sizeOnDisk() const
{
    struct stat info {};
    // fstat does not count bytes still in the stream's buffer, so this figure relies on write
    // flushing each time.
    if (::fstat(::fileno(m_stream), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

void StdioFile::write(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), m_stream);
    std::fflush(m_stream);
}

void StdioFile::writeToStandardError(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

bool StdioFile::rename(const QByteArray& from, const QByteArray& to)
{
    // On POSIX systems an existing file at the target is replaced.
    return std::rename(from.constData(), to.constData()) == 0;
}

bool StdioFile::remove(const QByteArray& path)
{
    return std::remove(path.constData()) == 0;
}
