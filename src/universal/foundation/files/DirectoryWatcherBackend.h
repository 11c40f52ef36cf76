#pragma once

#include "DirectoryWatcher.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// The platform's notifications behind DirectoryWatcher: one backend per
// platform, each in its own file that the build chooses. It watches single
// directories (not their subtrees) and reports each event as it arrives.
class DirectoryWatcherBackend {
public:
    using Report = std::function<void(const DirectoryWatcher::Event&)>;

    // The backend of this platform, reporting through report on the calling thread's event loop.
    static std::unique_ptr<DirectoryWatcherBackend> make(Report report);

    virtual ~DirectoryWatcherBackend() = default;

    // False when the platform refused (its limit, or the directory is gone).
    virtual bool addDirectory(const QString& directory) = 0;
    virtual void removeDirectory(const QString& directory) = 0;
    virtual bool isWatching(const QString& directory) const = 0;
    virtual QStringList directories() const = 0;
    virtual std::size_t count() const = 0;
    // How many directories one user may watch on this system; absent when unknown.
    virtual std::optional<std::size_t> systemLimit() const = 0;
};
