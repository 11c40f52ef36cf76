/*
 * Turns every request into an entry of one shared list, so the order across different kinds of
 * request can be checked, and reports success without acting.
 */
#include "RecordingWorkspace.h"

bool RecordingWorkspace::revealInFileManager(const QString& path)
{
    return record(QStringLiteral("reveal "), path);
}

bool RecordingWorkspace::openDirectory(const QString& path)
{
    return record(QStringLiteral("open "), path);
}

bool RecordingWorkspace::openTerminal(const QString& directory)
{
    return record(QStringLiteral("terminal "), directory);
}

bool RecordingWorkspace::copyToClipboard(const QString& text)
{
    return record(QStringLiteral("clipboard "), text);
}

bool RecordingWorkspace::openURL(const QUrl& url)
{
    // toString() decodes some percent-escapes for display, so the exact address is kept
    // separately.
    openedURLs << url;
    return record(QStringLiteral("url "), url.toString());
}

bool RecordingWorkspace::record(const QString& kind, const QString& argument)
{
    calls << kind + argument;
    return true;
}
