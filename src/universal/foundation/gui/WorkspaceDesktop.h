#pragma once

#include <QString>
#include <QUrl>

// The steps of PlatformWorkspace where the platforms differ. Each platform's
// file defines all of them: WorkspaceDesktop_linux.cpp (the FileManager1
// service, terminal emulators on PATH, xdg-open) and WorkspaceDesktop_macos.cpp
// (Finder through "open", Terminal through its AppleScript, iTerm).
// WorkspaceDesktop.cpp holds what both build on. Only PlatformWorkspace uses it.
class WorkspaceDesktop {
public:
    WorkspaceDesktop() = delete;

    static bool revealInFileManager(const QString& path);
    static bool openDirectory(const QString& path);
    // A terminal of the catalogue, started in the directory.
    static bool openNamedTerminal(const QString& name, const QString& directory);
    // The terminal of the automatic choice, started in the directory.
    static bool openAutomaticTerminal(const QString& directory);
    // The program openAutomaticTerminal would start; empty when none is found.
    static QString automaticTerminalName();
    // What opens the argument where the window system plugin has no desktop
    // services (the offscreen and minimal platforms).
    static bool openWithoutDesktopServices(const QString& openerArgument);

    // Qt's handler, or openWithoutDesktopServices where Qt has none.
    static bool openWithDefaultHandler(const QUrl& url, const QString& openerArgument);
    static bool openDirectoryWithDefaultHandler(const QString& directory);
};
