#include "TerminalCatalog.h"

#include "FileManager.h"
#include "StandardPaths.h"

QStringList TerminalCatalog::knownTerminals()
{
    return {QStringLiteral("Terminal"), QStringLiteral("iTerm")};
}

QStringList TerminalCatalog::installedTerminals()
{
    QStringList installed;
    installed << QStringLiteral("Terminal");
    const QString iTerm = QStringLiteral("Applications/iTerm.app");
    if (FileManager::fileExists(u'/' + iTerm)
        || FileManager::fileExists(StandardPaths::appendingPathComponent(StandardPaths::homeDirectory(), iTerm)))
        installed << QStringLiteral("iTerm");
    return installed;
}
