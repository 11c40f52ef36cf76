#include "RecordingWorkspace.h"

bool RecordingWorkspace::revealInFileManager(const QString& path)
{
    calls << QStringLiteral("reveal ") + path;
    return true;
}

bool RecordingWorkspace::openDirectory(const QString& path)
{
    calls << QStringLiteral("open ") + path;
    return true;
}

bool RecordingWorkspace::openTerminal(const QString& directory)
{
    calls << QStringLiteral("terminal ") + directory;
    return true;
}

bool RecordingWorkspace::copyToClipboard(const QString& text)
{
    calls << QStringLiteral("clipboard ") + text;
    return true;
}

bool RecordingWorkspace::openURL(const QUrl& url)
{
    calls << QStringLiteral("url ") + url.toString();
    openedURLs << url;
    return true;
}
