#pragma once

#include "Workspace.h"

#include <QStringList>

class UserDefaults;

// The workspace of the desktop the program runs on. On Linux: the
// org.freedesktop.FileManager1 service for the file manager (falling back to
// the default handler of the directory), a terminal emulator started in the
// directory, and Qt's clipboard and URL handler. On macOS: Finder through
// "open", and Terminal through its AppleScript.
//
// Paths are FileNameCodec texts: every one leaves the program as its exact
// bytes (file: URLs percent-encoded from them, programs started through
// ProcessLauncher), so a name that is not UTF-8 still reaches its directory.
//
// The terminal is the one the user chose in the user defaults
// (kTerminalApplication, kTerminalCustomCommand; see TerminalCatalog), read
// at every request; without a choice the first of terminalCandidates() found.
class PlatformWorkspace : public Workspace {
public:
    // Reads the terminal choice from the standard user defaults.
    PlatformWorkspace();
    explicit PlatformWorkspace(UserDefaults& defaults);

    bool revealInFileManager(const QString& path) override;
    bool openDirectory(const QString& path) override;
    bool openTerminal(const QString& directory) override;
    // The text as plain text; a path keeps its exact bytes there.
    bool copyToClipboard(const QString& text) override;
    bool openURL(const QUrl& url) override;
    QString terminalName() const override;
    QString automaticTerminalName() const override;

    // The terminal programs of the automatic choice, tried in order:
    // $TERMINAL when set, then the system's choice, then the common emulators.
    static QStringList terminalCandidates();

private:
    UserDefaults& defaults() const;

    UserDefaults* m_defaults = nullptr;
};
