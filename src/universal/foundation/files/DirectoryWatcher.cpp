/*
 * Splits the requested directories between backend notifications and a timer that compares
 * attribute stamps, and turns both into the same signals. watchDirectories does the split: it
 * drops stale watches, spends the budget in the order given and hands the refused directories to
 * m_polled. From then on backend events and poll both end in report.
 */
#include "DirectoryWatcher.h"

#include "DirectoryWatcherBackend.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

DirectoryWatcher::DirectoryWatcher(QObject* parent)
    : QObject(parent)
    , m_backend(DirectoryWatcherBackend::make([this](const Event& event) { report(event); }))
{
    m_pollTimer.setInterval(kPollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, &DirectoryWatcher::poll);
}

// Defined here because the unique_ptr needs the complete backend type, which the header only
// declares.
DirectoryWatcher::~DirectoryWatcher() = default;

QStringList DirectoryWatcher::directories() const
{
    return m_backend->directories();
}

std::size_t DirectoryWatcher::watchBudget() const
{
    // An explicit limit is taken as it is. Otherwise a system limit of 8192 gives 2048, and one of
    // 1048576 gives 32768, since its quarter exceeds the default.
    if (m_watchLimit)
        return *m_watchLimit;
    const std::optional<std::size_t> limit = m_backend->systemLimit();
    return limit ? std::min(kDefaultWatchBudget, *limit / 4) : kDefaultWatchBudget;
}

QStringList DirectoryWatcher::watchDirectories(const QStringList& directories)
{
    QSet<QString> wanted;
    wanted.reserve(directories.size());
    QStringList ordered;
    for (const QString& directory : directories) {
        if (!wanted.contains(directory)) {
            wanted.insert(directory);
            ordered.append(directory);
        }
    }
    for (const QString& directory : m_backend->directories()) {
        if (!wanted.contains(directory))
            m_backend->removeDirectory(directory);
    }

    // The first directories named are the ones a user sees change most: they get the watches.
    const std::size_t budget = watchBudget();
    std::size_t kept = 0;
    QStringList refused;
    for (const QString& directory : ordered) {
        if (kept < budget && (m_backend->isWatching(directory) || m_backend->addDirectory(directory))) {
            ++kept;
            continue;
        }
        // Reached with a live watch only when the budget is spent; the watch goes so that the
        // directory is not both notified and polled.
        if (m_backend->isWatching(directory))
            m_backend->removeDirectory(directory);
        refused.append(directory);
    }

    // A directory that vanished since it was named is no failure of the watcher.
    QHash<QString, Polled> polled;
    QStringList unwatchable;
    for (const QString& directory : refused) {
        if (!QFileInfo(directory).isDir())
            continue;
        unwatchable.append(directory);
        const auto known = m_polled.constFind(directory);
        // A stamp already held is carried over, since a fresh one would hide a change made after
        // the last poll.
        polled.insert(directory, known != m_polled.constEnd() ? *known : pollOf(directory));
    }
    m_polled = std::move(polled);
    if (m_polled.isEmpty())
        m_pollTimer.stop();
    else if (!m_pollTimer.isActive())
        m_pollTimer.start();
    return unwatchable;
}

DirectoryWatcher::Polled DirectoryWatcher::pollOf(const QString& directory)
{
    // File times advance in clock ticks, not instants: a second is ample margin.
    constexpr qint64 kRacyMilliseconds = 1000;
    const QFileInfo info(directory);
    // A missing directory gets the default stamp, so its disappearance is reported once and later
    // polls stay silent until it is back.
    if (!info.exists())
        return {};
    const Stamp stamp{info.lastModified().toMSecsSinceEpoch(), info.metadataChangeTime().toMSecsSinceEpoch(), info.size(),
                      true};
    // With a change at 10000 ms and a poll at 10400 ms the age is 400, so the stamp is racy; the
    // poll at 13400 ms reports regardless and stores one that is not.
    return {stamp, QDateTime::currentMSecsSinceEpoch() - std::max(stamp.modified, stamp.changed) < kRacyMilliseconds};
}

void DirectoryWatcher::report(const Event& event)
{
    emit changed(event);
    emit directoryChanged(event.directory);
}

void DirectoryWatcher::poll()
{
    QStringList changedDirectories;
    for (auto entry = m_polled.begin(); entry != m_polled.end(); ++entry) {
        const Polled now = pollOf(entry.key());
        const bool changed = now.stamp != entry.value().stamp || entry.value().racy;
        entry.value() = now;
        if (changed)
            changedDirectories.append(entry.key());
    }
    // Reported only after the loop, because a slot may call watchDirectories, which replaces
    // m_polled and would invalidate the iterator.
    for (const QString& directory : changedDirectories)
        report({directory, directory, Change::Modified});
}
