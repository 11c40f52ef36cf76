#pragma once

#include "SecurityScopedBookmark.h"

#include <QString>

#include <optional>

// User-defaults keys of the grant to read the devices directory: the bookmark
// bytes, and the chosen directory's path (shown in the preferences only).
inline const QString kSimulatorDeviceDirectorySecureBookmark = QStringLiteral("kSimulatorDeviceDirectorySecureBookmark");
inline const QString kSimulatorDeviceDirectory = QStringLiteral("kSimulatorDeviceDirectory");

// The run's access grant to the devices directory, its whole life: whether
// one is needed, asking the user for the directory, storing the grant and
// forgetting it. The stored security-scoped bookmark is resolved and put to
// use by the first question of a run, and access is kept until the process
// ends; a grant stored later counts from the next run. The start-up context
// owns the one grant of a run. Main thread only.
class TWDeviceAccess {
public:
    // devicesDirectory: the directory that must be readable (the main device set).
    explicit TWDeviceAccess(QString devicesDirectory);
    TWDeviceAccess(const TWDeviceAccess&) = delete;
    TWDeviceAccess& operator=(const TWDeviceAccess&) = delete;

    const QString& devicesDirectory() const { return m_devicesDirectory; }

    // Whether an unreadable devices directory is asked for with the directory panel: where the
    // platform has grants (a sandbox) it is, elsewhere a grant could not help and the window says
    // what is wrong instead. The platform's answer unless set, as the tests of the sandboxed flow do.
    bool asksForGrants() const { return m_asksForGrants; }
    void setAsksForGrants(bool asks) { m_asksForGrants = asks; }

    // Whether the devices directory is unreadable, so that the user must grant
    // access; the first call also resolves and starts using the stored grant.
    bool requiresAccessAuthorization();
    bool hasResolvedBookmark() const { return m_bookmarkResolved; }

    // Logs "Authorization Ask %@" and asks with a directory panel, starting at the
    // devices directory; the chosen directory, absent when cancelled.
    std::optional<QString> askForDirectory() const;
    // Stores the grant of the chosen directory (its bookmark, when one can be made,
    // and its path); a cancelled choice removes both. The defaults are synchronized.
    static void storeGrant(const std::optional<QString>& directory);
    // Removes the stored bookmark; the stored path stays, nothing is synchronized.
    static void forgetGrant();
    // The path of the directory last granted, as stored.
    static std::optional<QString> grantedDirectory();

    // Logs "Readable %@" or "Failed %@" and answers whether the directory can be read.
    static bool isReadable(const QString& directory);

private:
    void startAccessWithStoredBookmark();

    const QString m_devicesDirectory;
    bool m_asksForGrants = SecurityScopedBookmark::grantsAreNeeded();
    bool m_bookmarkResolved = false;
};
