#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// While one lives on a thread, the guarded opens (RegularFile) of that thread
// remember, per device number, whether a file system is one of the kernel's
// views of processes and devices, so that a reading of many files asks it
// once per file system instead of once per file. It is meant for the span of
// one reading, in which a device number still names the file system it named
// when first asked; every check on the file itself is made as before.
class FileSystemChecks {
public:
    FileSystemChecks();
    ~FileSystemChecks();
    FileSystemChecks(const FileSystemChecks&) = delete;
    FileSystemChecks& operator=(const FileSystemChecks&) = delete;

    // The innermost one alive on this thread, if any.
    static FileSystemChecks* current();

    // What was found for the device, if it was asked before.
    std::optional<bool> isSystemFileSystem(quint64 device) const;
    void remember(quint64 device, bool isSystemFileSystem);

private:
    FileSystemChecks* m_outer;
    // A reading meets a handful of file systems.
    std::vector<std::pair<quint64, bool>> m_known;
};
