/*
 * Records file opens through a non-blocking inotify descriptor: watch() stores a path at the index
 * of its watch number, and openedPaths() drains the queued events and maps them back.
 */
#include "OpenWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

OpenWatch::OpenWatch() : m_descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

OpenWatch::~OpenWatch()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool OpenWatch::watch(const QString& path)
{
    const int watch = ::inotify_add_watch(m_descriptor, QFile::encodeName(path).constData(), IN_OPEN);
    if (watch < 0)
        return false;
    m_paths.resize(qMax(m_paths.size(), qsizetype(watch) + 1));
    m_paths[watch] = path;
    return true;
}

// Reading consumes the events, so a second call reports just what was opened after the first. On
// an empty queue the non-blocking read() fails, which ends the loop.
QStringList OpenWatch::openedPaths() const
{
    QStringList opened;
    alignas(inotify_event) std::array<char, 4096> buffer {};
    ssize_t count = 0;
    while ((count = ::read(m_descriptor, buffer.data(), buffer.size())) > 0) {
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
            if (event->wd >= 0 && event->wd < m_paths.size() && !opened.contains(m_paths[event->wd]))
                opened.append(m_paths[event->wd]);
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return opened;
}
