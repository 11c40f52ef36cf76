/*
 * Opens URLs and directories through Qt first, and turns to the platform's own opener only when Qt
 * reports failure.
 */
#include "WorkspaceDesktop.h"

#include "FileNameCodec.h"

#include <QDesktopServices>

bool WorkspaceDesktop::openWithDefaultHandler(const QUrl& url, const QString& openerArgument)
{
    if (QDesktopServices::openUrl(url))
        return true;
    return openWithoutDesktopServices(openerArgument);
}

bool WorkspaceDesktop::openDirectoryWithDefaultHandler(const QString& directory)
{
    return openWithDefaultHandler(FileNameCodec::fileUrl(directory), directory);
}
