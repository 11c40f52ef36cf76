// The fallback backend where foundation has no watcher of its own: Qt's
// file-system watcher, which tells only that a directory's entries changed.
#include "DirectoryWatcherBackend.h"

#include <QFileSystemWatcher>

namespace {

class QtWatcherBackend final : public DirectoryWatcherBackend {
public:
    explicit QtWatcherBackend(Report report)
        : m_report(std::move(report))
    {
        // Qt sends this signal for a removed directory too, so here a removal also arrives as
        // Modified and DirectoryGone is not reported.
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher,
                         [this](const QString& directory) { m_report({directory, directory, DirectoryWatcher::Change::Modified}); });
    }

    // addPath also answers false for a path already watched, so ask isWatching first, as
    // watchDirectories does.
    bool addDirectory(const QString& directory) override { return m_watcher.addPath(directory); }
    void removeDirectory(const QString& directory) override { m_watcher.removePath(directory); }
    // The watcher itself is the only record of what is watched; each query builds its list anew.
    bool isWatching(const QString& directory) const override { return m_watcher.directories().contains(directory); }
    QStringList directories() const override { return m_watcher.directories(); }
    std::size_t count() const override { return std::size_t(m_watcher.directories().size()); }
    // With no known limit, watchBudget uses its default unless setWatchLimit gave a number.
    std::optional<std::size_t> systemLimit() const override { return std::nullopt; }

private:
    Report m_report;
    QFileSystemWatcher m_watcher;
};

}

std::unique_ptr<DirectoryWatcherBackend> DirectoryWatcherBackend::make(Report report)
{
    return std::make_unique<QtWatcherBackend>(std::move(report));
}
