#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A regular file opened for reading, through the one guarded open. The name
// is opened relative to its directory without following a symbolic link,
// and only after the entry itself was seen to be a regular file, so a link
// to a pipe, a device or a file elsewhere is never opened; nothing on the
// kernel's own file systems (/proc, /sys) is opened either. The open is
// non-blocking, and the opened file is checked to be the entry examined.
// Reads take parts of it at given offsets, so a large file can be looked
// into without reading all of it. Under a DirectoryReuse the directory looked
// into is kept for the next file of the same directory.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Whether the path named a regular file that could be opened.
    bool isOpen() const { return m_descriptor >= 0; }
    // The size when it was opened.
    qint64 size() const { return m_size; }

    // Exactly length bytes from offset; absent when they are not all there.
    std::optional<QByteArray> read(qint64 offset, qint64 length) const;
    // The whole file; absent when it is no longer the size it had when opened.
    std::optional<QByteArray> readAll() const;

private:
    // The descriptor of the regular file name in directory, its size in size; -1 when refused.
    static int openInDirectory(const QByteArray& directory, const QByteArray& name, qint64& size);
    // The platform's steps (RegularFile_linux.cpp, RegularFile_macos.cpp): the directory opened to
    // look into, whether its file system holds views of processes or devices rather than data,
    // and the entry opened beneath it without following a link.
    static int openDirectory(const QByteArray& directory);
    static bool isSystemFileSystem(int directory);
    static int openBeneath(int directory, const char* name);
    // Up to length bytes from offset, fewer at the end of the file; stops once expected bytes came.
    QByteArray readUpTo(qint64 offset, qint64 length, qint64 expected) const;

    int m_descriptor = -1;
    qint64 m_size = 0;
};
