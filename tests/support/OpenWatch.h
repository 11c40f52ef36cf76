#pragma once

#include <QString>
#include <QStringList>

// Notices every open of the watched files by any process from now on, so a
// test can prove that code never opened a file (a pipe, say) rather than
// only that it refused what it read.
class OpenWatch {
public:
    OpenWatch();
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Starts watching the file; false when it cannot be watched.
    bool watch(const QString& path);
    // The watched paths opened since they were watched, each once.
    QStringList openedPaths() const;

private:
    int m_descriptor = -1;
    QStringList m_paths;
};
