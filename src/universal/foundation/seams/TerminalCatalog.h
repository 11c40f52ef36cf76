#pragma once

#include <QString>
#include <QStringList>

// User defaults of the terminal choice. kTerminalApplication: a program name
// of the catalogue, or TerminalCatalog::customChoice(); absent or empty
// means the automatic choice. kTerminalCustomCommand: a list of texts, the
// program first, then its arguments.
inline const QString kTerminalApplication = QStringLiteral("kTerminalApplication");
inline const QString kTerminalCustomCommand = QStringLiteral("kTerminalCustomCommand");

// The terminal emulators the program can open a directory in, and the
// custom command a user may give instead. A custom command runs without a
// shell: each argument stays one argument, and the directory enters only
// where an argument holds the placeholder, as text, never as a command.
class TerminalCatalog {
public:
    // The kTerminalApplication value that selects the custom command: "custom".
    static QString customChoice();
    // The placeholder an argument of the custom command holds for the directory: "{dir}".
    static QString directoryPlaceholder();

    // The terminals this platform's programs know, in order of preference:
    // the emulators of Unix desktops, or on macOS "Terminal" and "iTerm".
    static QStringList knownTerminals();
    // Those of knownTerminals() that this system has (programs on PATH; on
    // macOS Terminal and an installed iTerm), in the same order.
    static QStringList installedTerminals();
    static bool isKnownTerminal(const QString& name);

    // The custom command for a directory: its program as written, then every
    // argument with each placeholder replaced by the directory. Empty when
    // the command names no program.
    static QStringList customCommandForDirectory(const QStringList& command, const QString& directory);
};
