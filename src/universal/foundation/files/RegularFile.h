#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A regular file opened for reading, through the one guarded open. The
// entry is examined without following a symbolic link and opened only if it
// is a regular file, and then without following one, so a link to a pipe, a
// device or a file elsewhere is never opened; nothing on the kernel's own
// file systems (/proc, /sys) is opened either. The open is non-blocking, and
// the opened file is checked to be the entry examined. Reads take parts of it
// at given offsets, so a large file can be looked into without reading all
// of it. Under a FileSystemChecks the file system of each device is asked
// about once.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Whether the path named a regular file that could be opened.
    bool isOpen() const { return m_descriptor >= 0; }
    // Whether nothing at all stood at the path when it was examined, as against an entry that was refused.
    bool isMissing() const { return m_missing; }
    // The size when it was opened.
    qint64 size() const { return m_size; }

    // Exactly length bytes from offset; absent when they are not all there.
    std::optional<QByteArray> read(qint64 offset, qint64 length) const;
    // The whole file; absent when it is no longer the size it had when opened.
    std::optional<QByteArray> readAll() const;

private:
    // The descriptor of the regular file at path, its size in size; -1 when refused, with missing set when no
    // entry stood there.
    static int openChecked(const QByteArray& path, qint64& size, bool& missing);
    // Whether the file system of the entry at path, on the given device, holds views of processes or devices.
    static bool isOnSystemFileSystem(const QByteArray& path, quint64 device);
    // The platform's step (RegularFile_linux.cpp, RegularFile_macos.cpp): whether the file system of the entry at
    // path holds views of processes or devices rather than data.
    static bool isSystemFileSystemAt(const char* path);
    // Up to length bytes from offset, fewer at the end of the file; stops once expected bytes came.
    QByteArray readUpTo(qint64 offset, qint64 length, qint64 expected) const;

    int m_descriptor = -1;
    qint64 m_size = 0;
    bool m_missing = false;
};
