/*
 * Starts macOS command-line tools to reveal items and open terminals, while plain directories go
 * through Qt's handler with no second opener behind it.
 */
#include "WorkspaceDesktop.h"

#include "ProcessLauncher.h"
#include "TerminalScript.h"

#include <QStringList>

bool WorkspaceDesktop::revealInFileManager(const QString& path)
{
    return ProcessLauncher::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path});
}

bool WorkspaceDesktop::openDirectory(const QString& path)
{
    return openDirectoryWithDefaultHandler(path);
}

bool WorkspaceDesktop::openNamedTerminal(const QString& name, const QString& directory)
{
    // iTerm gets the directory as an item to open; any other name, not just "Terminal", falls
    // through to the AppleScript.
    if (name == QStringLiteral("iTerm"))
        return ProcessLauncher::startDetached(QStringLiteral("/usr/bin/open"),
                                              {QStringLiteral("-a"), QStringLiteral("iTerm"), directory});
    return ProcessLauncher::startDetached(QStringLiteral("/usr/bin/osascript"),
                                          {QStringLiteral("-e"), TerminalScript::scriptForDirectory(directory)});
}

bool WorkspaceDesktop::openAutomaticTerminal(const QString& directory)
{
    return openNamedTerminal(QStringLiteral("Terminal"), directory);
}

QString WorkspaceDesktop::automaticTerminalName()
{
    // Must stay the same name that openAutomaticTerminal passes on; nothing is looked up, so it is
    // never empty.
    return QStringLiteral("Terminal");
}

// Qt's handler is the only one.
bool WorkspaceDesktop::openWithoutDesktopServices(const QString&)
{
    return false;
}
