#include "TerminalCatalog.h"

#include <QStandardPaths>

#ifdef Q_OS_MACOS
#include "FileManager.h"
#include "StandardPaths.h"
#endif

QString TerminalCatalog::customChoice()
{
    return QStringLiteral("custom");
}

QString TerminalCatalog::directoryPlaceholder()
{
    return QStringLiteral("{dir}");
}

QStringList TerminalCatalog::knownTerminals()
{
#ifdef Q_OS_MACOS
    return {QStringLiteral("Terminal"), QStringLiteral("iTerm")};
#else
    return {QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"), QStringLiteral("kgx"),
            QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
            QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("tilix"),
            QStringLiteral("terminator"), QStringLiteral("alacritty"), QStringLiteral("kitty"),
            QStringLiteral("foot"), QStringLiteral("wezterm"), QStringLiteral("urxvt"), QStringLiteral("xterm")};
#endif
}

QStringList TerminalCatalog::installedTerminals()
{
    QStringList installed;
#ifdef Q_OS_MACOS
    installed << QStringLiteral("Terminal");
    const QString iTerm = QStringLiteral("Applications/iTerm.app");
    if (FileManager::fileExists(u'/' + iTerm)
        || FileManager::fileExists(StandardPaths::appendingPathComponent(StandardPaths::homeDirectory(), iTerm)))
        installed << QStringLiteral("iTerm");
#else
    for (const QString& name : knownTerminals()) {
        if (!QStandardPaths::findExecutable(name).isEmpty())
            installed << name;
    }
#endif
    return installed;
}

bool TerminalCatalog::isKnownTerminal(const QString& name)
{
    return knownTerminals().contains(name);
}

QStringList TerminalCatalog::customCommandForDirectory(const QStringList& command, const QString& directory)
{
    if (command.isEmpty() || command.first().isEmpty())
        return {};
    QStringList expanded{command.first()};
    for (qsizetype index = 1; index < command.size(); ++index) {
        QString argument = command.at(index);
        argument.replace(directoryPlaceholder(), directory);
        expanded << argument;
    }
    return expanded;
}
