#pragma once

#include <QString>

// The AppleScript text that opens a Terminal window in a directory. The
// directory arrives from the disk, so every step quotes it: it becomes one
// single-quoted shell word, and the shell command becomes an escaped
// AppleScript string literal. Whatever the name holds, the script changes
// into exactly that directory and runs nothing else.
class TerminalScript {
public:
    static QString scriptForDirectory(const QString& directory);

    // The text as one shell word that the shell takes literally.
    static QString shellQuoted(const QString& text);
    // The text as an AppleScript string literal, quotes included.
    static QString appleScriptStringLiteral(const QString& text);
};
