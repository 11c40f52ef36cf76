#pragma once

#include <QString>

// The run's access grant to the devices directory: the stored security-scoped
// bookmark is resolved and put to use by the first question asked of it, and
// access is kept until the process ends. The start-up object owns the one
// grant of a run and hands it to whoever asks (TWApplicationDelegate::deviceAccess).
// Main thread only.
class TWDeviceAccess {
public:
    TWDeviceAccess() = default;
    TWDeviceAccess(const TWDeviceAccess&) = delete;
    TWDeviceAccess& operator=(const TWDeviceAccess&) = delete;

    // Whether the directory is unreadable, so that the user must grant access; the
    // first call also resolves and starts using the stored grant.
    bool requiresAccessAuthorization(const QString& directory);
    bool hasResolvedBookmark() const { return m_bookmarkResolved; }

    // Logs "Readable %@" or "Failed %@" and answers whether the directory can be read.
    static bool isReadable(const QString& directory);

private:
    void startAccessWithStoredBookmark();

    bool m_bookmarkResolved = false;
};
