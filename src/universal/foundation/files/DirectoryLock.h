#pragma once

#include <QString>

// An exclusive advisory lock on a directory, held while this object lives
// and released by the system when the process ends however it ends, so that
// a lock found held belongs to a process still at work.
class DirectoryLock {
public:
    // Tries once, without waiting.
    explicit DirectoryLock(const QString& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool isLocked() const { return m_descriptor >= 0; }

private:
    int m_descriptor = -1;
};
