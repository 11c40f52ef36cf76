#include "TerminalCatalog.h"

#include <QStandardPaths>

QStringList TerminalCatalog::knownTerminals()
{
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"), QStringLiteral("kgx"),
            QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
            QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("tilix"),
            QStringLiteral("terminator"), QStringLiteral("alacritty"), QStringLiteral("kitty"),
            QStringLiteral("foot"), QStringLiteral("wezterm"), QStringLiteral("urxvt"), QStringLiteral("xterm")};
}

QStringList TerminalCatalog::installedTerminals()
{
    QStringList installed;
    for (const QString& name : knownTerminals()) {
        if (!QStandardPaths::findExecutable(name).isEmpty())
            installed << name;
    }
    return installed;
}
