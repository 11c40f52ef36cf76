/*
 * Obtains and remembers the user's permission to read the simulator devices directory. A bookmark
 * kept in the user defaults is put to use at the first access check, and whether the user must be
 * asked then depends on the directory being readable. Asking and storing are separate steps:
 * askForDirectory only returns the choice, and storeGrant records it.
 */
#include "TWDeviceAccess.h"

#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "PanelPresenter.h"
#include "SecurityScopedBookmark.h"
#include "UserDefaults.h"

TWDeviceAccess::TWDeviceAccess(QString devicesDirectory)
    : m_devicesDirectory(std::move(devicesDirectory))
{
}

bool TWDeviceAccess::requiresAccessAuthorization()
{
    if (!m_bookmarkResolved) {
        // Set before the attempt, so each object tries the stored bookmark once, even when that
        // fails; later calls only test readability again.
        m_bookmarkResolved = true;
        startAccessWithStoredBookmark();
    }
    return !isReadable(m_devicesDirectory);
}

std::optional<QString> TWDeviceAccess::askForDirectory() const
{
    DXLogInfo("Authorization Ask %@", m_devicesDirectory);
    OpenPanelOptions options;
    options.canChooseDirectories = true;
    options.showsHiddenFiles = true;
    options.prompt = QStringLiteral("Authorize");
    options.message = QStringLiteral("You need to authorize access to the Simulator Devices Directory");
    options.directory = m_devicesDirectory;
    return PanelPresenter::shared()->runOpenPanel(options);
}

// Without a directory both entries are cleared. If no bookmark can be made for a given directory,
// its path is still stored but the old bookmark is removed, so none is left that belongs to an
// earlier choice.
void TWDeviceAccess::storeGrant(const std::optional<QString>& directory)
{
    const std::optional<QByteArray> bookmark =
        directory ? SecurityScopedBookmark::bookmarkDataForPath(*directory) : std::nullopt;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (bookmark)
        defaults.setObject(*bookmark, kSimulatorDeviceDirectorySecureBookmark);
    else
        defaults.removeObjectForKey(kSimulatorDeviceDirectorySecureBookmark);
    if (directory)
        defaults.setObject(*directory, kSimulatorDeviceDirectory);
    else
        defaults.removeObjectForKey(kSimulatorDeviceDirectory);
    defaults.synchronize();
}

void TWDeviceAccess::forgetGrant()
{
    // The stored path stays, so grantedDirectory still answers after this.
    UserDefaults::standardUserDefaults().removeObjectForKey(kSimulatorDeviceDirectorySecureBookmark);
}

std::optional<QString> TWDeviceAccess::grantedDirectory()
{
    return UserDefaults::standardUserDefaults().stringForKey(kSimulatorDeviceDirectory);
}

bool TWDeviceAccess::isReadable(const QString& directory)
{
    const bool readable = FileManager::isReadableDirectory(directory);
    if (readable)
        DXLogInfo("Readable %@", directory);
    else
        DXLogInfo("Failed %@", directory);
    return readable;
}

void TWDeviceAccess::startAccessWithStoredBookmark()
{
    const std::optional<QByteArray> bookmark =
        UserDefaults::standardUserDefaults().dataForKey(kSimulatorDeviceDirectorySecureBookmark);
    if (!bookmark) {
        DXLogInfo("No Security Bookmark");
        return;
    }
    const std::optional<QString> resolved = SecurityScopedBookmark::resolveBookmarkData(*bookmark);
    // Access can start only on a resolved path. A failure is just logged; the caller notices it
    // through the readability check that follows.
    if (resolved && SecurityScopedBookmark::startAccessing(*resolved))
        DXLogInfo("Used Security Bookmark for %@", resolved);
    else
        DXLogInfo("Failed to use Security Bookmark for %@", resolved);
}
