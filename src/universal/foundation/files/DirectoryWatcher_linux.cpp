// The inotify backend: unlike Qt's watcher it reports writes in place
// (a file closed after writing, or its attributes changed) and names the
// entry each event is about.
#include "DirectoryWatcherBackend.h"

#include <QFile>
#include <QHash>
#include <QSocketNotifier>

#include <array>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_MODIFY tells of writes while the file is still open, IN_CLOSE_WRITE of the end of writing.
// IN_ONLYDIR is no event but a flag that makes adding a watch fail for a path that is not a
// directory.
constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY
                                    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Tests single bits, so extra flags do not matter: IN_CREATE with IN_ISDIR is still Created. A
// rename within one directory arrives as IN_MOVED_FROM and IN_MOVED_TO, hence as Removed and
// Created.
DirectoryWatcher::Change changeOf(uint32_t mask)
{
    if (mask & IN_Q_OVERFLOW)
        return DirectoryWatcher::Change::Overflow;
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
        return DirectoryWatcher::Change::DirectoryGone;
    if (mask & (IN_CREATE | IN_MOVED_TO))
        return DirectoryWatcher::Change::Created;
    if (mask & (IN_DELETE | IN_MOVED_FROM))
        return DirectoryWatcher::Change::Removed;
    return DirectoryWatcher::Change::Modified;
}

class InotifyBackend final : public DirectoryWatcherBackend {
public:
    explicit InotifyBackend(Report report)
        : m_report(std::move(report))
        , m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Without a descriptor the backend stays usable but refuses each addDirectory, which
        // leaves DirectoryWatcher to poll the directories instead.
        if (m_descriptor < 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    }

    ~InotifyBackend() override
    {
        // The notifier must go before the descriptor is closed; left to member destruction, it
        // would still be registered for a closed descriptor.
        m_notifier.reset();
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    InotifyBackend(const InotifyBackend&) = delete;
    InotifyBackend& operator=(const InotifyBackend&) = delete;

    bool addDirectory(const QString& directory) override
    {
        if (m_descriptor < 0)
            return false;
        // inotify answers with the existing watch number when this directory already has a watch,
        // so the number may already be a key in m_directories.
        const int watch = inotify_add_watch(m_descriptor, QFile::encodeName(directory).constData(), kWatchedEvents);
        if (watch < 0)
            return false;
        // Two names of one directory (a link) share a watch; the later name answers for it.
        if (const auto earlier = m_directories.constFind(watch); earlier != m_directories.constEnd())
            m_watches.remove(*earlier);
        m_directories.insert(watch, directory);
        m_watches.insert(directory, watch);
        return true;
    }

    void removeDirectory(const QString& directory) override
    {
        const auto found = m_watches.constFind(directory);
        if (found == m_watches.constEnd())
            return;
        // Removing a watch makes the kernel queue IN_IGNORED for it. As the number has left
        // m_directories by the time that event is read, dispatch drops it and no DirectoryGone is
        // reported for a deliberate removal.
        inotify_rm_watch(m_descriptor, *found);
        m_directories.remove(*found);
        m_watches.erase(found);
    }

    bool isWatching(const QString& directory) const override { return m_watches.contains(directory); }
    QStringList directories() const override { return m_watches.keys(); }
    std::size_t count() const override { return std::size_t(m_watches.size()); }

    std::optional<std::size_t> systemLimit() const override
    {
        // The file holds one decimal number and a line end, which trimmed removes before the
        // conversion. If it cannot be read or parsed, watchBudget falls back to its default.
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
        if (!limit.open(QIODevice::ReadOnly))
            return std::nullopt;
        bool valid = false;
        const qulonglong value = limit.readAll().trimmed().toULongLong(&valid);
        return valid ? std::optional<std::size_t>(value) : std::nullopt;
    }

private:
    void readEvents()
    {
        // Aligned for inotify_event because the records are read in place through a cast pointer.
        alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
        for (;;) {
            const ssize_t length = ::read(m_descriptor, buffer.data(), buffer.size());
            // The descriptor is non-blocking, so an empty queue makes read fail instead of hanging
            // the event loop; that is how the loop normally ends.
            if (length <= 0)
                return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                // Records vary in length: a 16-byte header, then len bytes of name with its
                // padding. A len of 16 moves the offset by 32, a len of 0 by 16.
                offset += ssize_t(sizeof(inotify_event) + event->len);
                dispatch(*event);
            }
        }
    }

    void dispatch(const inotify_event& event)
    {
        const DirectoryWatcher::Change change = changeOf(event.mask);
        // Must come before the lookup: an overflow event carries watch number -1, which belongs to
        // no directory.
        if (change == DirectoryWatcher::Change::Overflow) {
            m_report({QString(), QString(), change});
            return;
        }
        const auto found = m_directories.constFind(event.wd);
        if (found == m_directories.constEnd())
            return;
        // A copy, since the entry it comes from may be removed below while the name is still
        // needed for the report.
        const QString directory = *found;
        if (change == DirectoryWatcher::Change::DirectoryGone) {
            // The kernel drops the watch of a removed directory by itself.
            if (event.mask & IN_IGNORED) {
                // Both maps lose the entry, so isWatching turns false and a later watchDirectories
                // call tries to add the directory again.
                m_watches.remove(directory);
                m_directories.remove(event.wd);
            }
            m_report({directory, directory, change});
            return;
        }
        // Events about the directory itself, such as a change of its attributes, carry no name.
        // For an entry, decodeName stops at the first null byte and so leaves out the padding.
        const QString path = event.len > 0 ? directory + u'/' + QFile::decodeName(event.name) : directory;
        m_report({directory, path, change});
    }

    Report m_report;
    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Watch number to name, for events; m_watches is the reverse, for requests by name. Change
    // them together.
    QHash<int, QString> m_directories;
    QHash<QString, int> m_watches;
};

}

std::unique_ptr<DirectoryWatcherBackend> DirectoryWatcherBackend::make(Report report)
{
    return std::make_unique<InotifyBackend>(std::move(report));
}
