/*
 * Tells whether a directory still needs the user's grant, by trying the stored bookmark once per
 * object and then testing readability on each call. The bookmark's outcome is only logged; the
 * readability test alone decides the answer.
 */
#include "TWDeviceAccess.h"

#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "SecurityScopedBookmark.h"
#include "TWSimulatorDevice.h"
#include "UserDefaults.h"

bool TWDeviceAccess::requiresAccessAuthorization(const QString& directory)
{
    if (!m_bookmarkResolved) {
        // Set before the attempt, so a missing or failing bookmark is not tried again by later
        // calls.
        m_bookmarkResolved = true;
        startAccessWithStoredBookmark();
    }
    return !isReadable(directory);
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
    if (resolved && SecurityScopedBookmark::startAccessing(*resolved))
        DXLogInfo("Used Security Bookmark for %@", resolved);
    else
        DXLogInfo("Failed to use Security Bookmark for %@", resolved);
}
