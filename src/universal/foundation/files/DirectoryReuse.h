#pragma once

#include <QByteArray>

// While one lives on a thread, the guarded opens (RegularFile) of that thread
// keep the last directory they looked into open, together with its
// file-system check, for the next file read from the same directory: a
// device's scan reads several files from each application folder. It is
// meant for the span of one reading, in which a path still names the
// directory it named when first looked into; every check on the file itself
// is made as before.
class DirectoryReuse {
public:
    DirectoryReuse();
    ~DirectoryReuse();
    DirectoryReuse(const DirectoryReuse&) = delete;
    DirectoryReuse& operator=(const DirectoryReuse&) = delete;

    // The innermost reuse alive on this thread, if any.
    static DirectoryReuse* current();

    // The descriptor kept for path and, in isSystemFileSystem, the check made on it; -1 when none is kept for it.
    int descriptorFor(const QByteArray& path, bool& isSystemFileSystem) const;
    // Keeps descriptor, now owned here, for path in place of the one kept before.
    void keep(const QByteArray& path, int descriptor, bool isSystemFileSystem);

private:
    DirectoryReuse* m_outer;
    QByteArray m_path;
    int m_descriptor = -1;
    bool m_isSystemFileSystem = true;
};
