/*
 * Holds at most one C stream in an atomic pointer, where null means closed. Both ways of opening
 * go through openWithMode, and writing or asking the size without an open file does nothing or
 * gives 0.
 */
#include "StdioFile.h"

#include <sys/stat.h>

StdioFile::~StdioFile()
{
    close();
}

bool StdioFile::openForAppending(const QByteArray& path)
{
    return openWithMode(path, "a");
}

bool StdioFile::openTruncated(const QByteArray& path)
{
    return openWithMode(path, "w");
}

bool StdioFile::openWithMode(const QByteArray& path, const char* mode)
{
    // Reopening first releases the earlier stream, which would otherwise leak when the pointer is
    // overwritten.
    close();
    m_stream = std::fopen(path.constData(), mode);
    return isOpen();
}

void StdioFile::close()
{
    // The exchange clears the pointer before fclose, so isOpen turns false first and a repeated
    // close finds nothing to do.
    if (std::FILE* stream = m_stream.exchange(nullptr))
        std::fclose(stream);
}

bool StdioFile::isOpen() const
{
    return m_stream != nullptr;
}

uint64_t StdioFile::sizeOnDisk() const
{
    std::FILE* stream = m_stream;
    struct stat info {};
    if (!stream || ::fstat(::fileno(stream), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

void StdioFile::write(const QByteArray& bytes)
{
    if (std::FILE* stream = m_stream) {
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
        std::fflush(stream);
    }
}

void StdioFile::writeToStandardError(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

bool StdioFile::rename(const QByteArray& from, const QByteArray& to)
{
    return std::rename(from.constData(), to.constData()) == 0;
}

bool StdioFile::remove(const QByteArray& path)
{
    return std::remove(path.constData()) == 0;
}
