#include "TerminalCatalog.h"

// The terminals each platform knows: TerminalCatalog_linux.cpp and TerminalCatalog_macos.cpp.

QString TerminalCatalog::customChoice()
{
    return QStringLiteral("custom");
}

QString TerminalCatalog::directoryPlaceholder()
{
    return QStringLiteral("{dir}");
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
