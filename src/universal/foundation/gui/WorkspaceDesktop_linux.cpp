#include "WorkspaceDesktop.h"

#include "FileNameCodec.h"
#include "PlatformWorkspace.h"
#include "ProcessLauncher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The directory that holds the item: the path before its last separator.
QString parentDirectory(const QString& path)
{
    QString item = path;
    while (item.size() > 1 && item.endsWith(u'/'))
        item.chop(1);
    const qsizetype separator = item.lastIndexOf(u'/');
    if (separator < 0)
        return QStringLiteral(".");
    return separator == 0 ? QStringLiteral("/") : item.left(separator);
}

// Asks the desktop's file manager to show the items; when it cannot be
// reached, or refuses, the fallback directory opens with its default handler.
// The call is asynchronous so that a file manager that is slow to start never
// blocks the window.
bool callFileManager(const QString& method, const QString& path, const QString& fallbackDirectory)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return WorkspaceDesktop::openDirectoryWithDefaultHandler(fallbackDirectory);

    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    message << QStringList{FileNameCodec::fileUrl(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallbackDirectory](QDBusPendingCallWatcher* finished) {
                         if (QDBusPendingReply<>(*finished).isError())
                             WorkspaceDesktop::openDirectoryWithDefaultHandler(fallbackDirectory);
                         finished->deleteLater();
                     });
    return true;
}

}

bool WorkspaceDesktop::revealInFileManager(const QString& path)
{
    return callFileManager(QStringLiteral("ShowItems"), path, parentDirectory(path));
}

bool WorkspaceDesktop::openDirectory(const QString& path)
{
    return callFileManager(QStringLiteral("ShowFolders"), path, path);
}

bool WorkspaceDesktop::openNamedTerminal(const QString& name, const QString& directory)
{
    // The directory is only ever the working directory of the new process:
    // no command line is built from it.
    const QString program = QStandardPaths::findExecutable(name);
    return !program.isEmpty() && ProcessLauncher::startDetached(program, {}, directory);
}

bool WorkspaceDesktop::openAutomaticTerminal(const QString& directory)
{
    for (const QString& candidate : PlatformWorkspace::terminalCandidates()) {
        const QString program = QStandardPaths::findExecutable(candidate);
        if (!program.isEmpty() && ProcessLauncher::startDetached(program, {}, directory))
            return true;
    }
    return false;
}

QString WorkspaceDesktop::automaticTerminalName()
{
    for (const QString& candidate : PlatformWorkspace::terminalCandidates()) {
        if (!QStandardPaths::findExecutable(candidate).isEmpty())
            return candidate;
    }
    return {};
}

// xdg-open itself.
bool WorkspaceDesktop::openWithoutDesktopServices(const QString& openerArgument)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && ProcessLauncher::startDetached(opener, {openerArgument});
}
