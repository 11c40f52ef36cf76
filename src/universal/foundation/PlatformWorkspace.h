#pragma once

#include "Workspace.h"

#include <QStringList>

// The workspace of the desktop the program runs on. On Linux: the
// org.freedesktop.FileManager1 service for the file manager (falling back to
// the default handler of the directory), a terminal emulator started in the
// directory, and Qt's clipboard and URL handler. On macOS: Finder through
// "open", and Terminal through its AppleScript.
class PlatformWorkspace : public Workspace {
public:
    bool revealInFileManager(const QString& path) override;
    bool openDirectory(const QString& path) override;
    bool openTerminal(const QString& directory) override;
    bool copyToClipboard(const QString& text) override;
    bool openURL(const QUrl& url) override;

    // The terminal programs tried in order: $TERMINAL when set, then the
    // system's choice, then the common emulators.
    static QStringList terminalCandidates();
};
