#include "PlatformWorkspace.h"

#include "FileNameCodec.h"
#include "ProcessLauncher.h"
#include "TerminalCatalog.h"
#include "TerminalScript.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>

#ifndef Q_OS_MACOS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

// The program as given when it names a path, else the one found on PATH; empty when there is none.
QString executablePath(const QString& program)
{
    return program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
}

// Qt's handler, or xdg-open itself where the window system plugin has no
// desktop services (the offscreen and minimal platforms).
bool openWithDefaultHandler(const QUrl& url, const QString& openerArgument)
{
    if (QDesktopServices::openUrl(url))
        return true;
#ifdef Q_OS_MACOS
    Q_UNUSED(openerArgument);
    return false;
#else
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && ProcessLauncher::startDetached(opener, {openerArgument});
#endif
}

bool openDirectoryWithDefaultHandler(const QString& directory)
{
    return openWithDefaultHandler(FileNameCodec::fileUrl(directory), directory);
}

#ifndef Q_OS_MACOS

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
        return openDirectoryWithDefaultHandler(fallbackDirectory);

    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    message << QStringList{FileNameCodec::fileUrl(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallbackDirectory](QDBusPendingCallWatcher* finished) {
                         if (QDBusPendingReply<>(*finished).isError())
                             openDirectoryWithDefaultHandler(fallbackDirectory);
                         finished->deleteLater();
                     });
    return true;
}

#endif

// A terminal of the catalogue, started in the directory.
bool openNamedTerminal(const QString& name, const QString& directory)
{
#ifdef Q_OS_MACOS
    if (name == QStringLiteral("iTerm"))
        return ProcessLauncher::startDetached(QStringLiteral("/usr/bin/open"),
                                              {QStringLiteral("-a"), QStringLiteral("iTerm"), directory});
    return ProcessLauncher::startDetached(QStringLiteral("/usr/bin/osascript"),
                                          {QStringLiteral("-e"), TerminalScript::scriptForDirectory(directory)});
#else
    // The directory is only ever the working directory of the new process:
    // no command line is built from it.
    const QString program = QStandardPaths::findExecutable(name);
    return !program.isEmpty() && ProcessLauncher::startDetached(program, {}, directory);
#endif
}

bool openAutomaticTerminal(const QString& directory)
{
#ifdef Q_OS_MACOS
    return openNamedTerminal(QStringLiteral("Terminal"), directory);
#else
    for (const QString& candidate : PlatformWorkspace::terminalCandidates()) {
        const QString program = QStandardPaths::findExecutable(candidate);
        if (!program.isEmpty() && ProcessLauncher::startDetached(program, {}, directory))
            return true;
    }
    return false;
#endif
}

// The user's own command, started in the directory too.
bool openCustomTerminal(const QStringList& command, const QString& directory)
{
    QStringList arguments = TerminalCatalog::customCommandForDirectory(command, directory);
    if (arguments.isEmpty())
        return false;
    const QString program = executablePath(arguments.takeFirst());
    return !program.isEmpty() && ProcessLauncher::startDetached(program, arguments, directory);
}

}

PlatformWorkspace::PlatformWorkspace() = default;

PlatformWorkspace::PlatformWorkspace(UserDefaults& defaults)
    : m_defaults(&defaults)
{
}

UserDefaults& PlatformWorkspace::defaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standardUserDefaults();
}

bool PlatformWorkspace::revealInFileManager(const QString& path)
{
#ifdef Q_OS_MACOS
    return ProcessLauncher::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path});
#else
    return callFileManager(QStringLiteral("ShowItems"), path, parentDirectory(path));
#endif
}

bool PlatformWorkspace::openDirectory(const QString& path)
{
#ifdef Q_OS_MACOS
    return openDirectoryWithDefaultHandler(path);
#else
    return callFileManager(QStringLiteral("ShowFolders"), path, path);
#endif
}

bool PlatformWorkspace::openTerminal(const QString& directory)
{
    const UserDefaults& store = defaults();
    const QString chosen = store.stringForKey(kTerminalApplication).value_or(QString());
    if (chosen.isEmpty())
        return openAutomaticTerminal(directory);
    if (chosen == TerminalCatalog::customChoice())
        return openCustomTerminal(store.objectForKey(kTerminalCustomCommand).toStringList(), directory);
    // Only a name of the catalogue: the stored text never names an arbitrary program.
    return TerminalCatalog::isKnownTerminal(chosen) && openNamedTerminal(chosen, directory);
}

bool PlatformWorkspace::copyToClipboard(const QString& text)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/plain"), FileNameCodec::encode(text));
    clipboard->setMimeData(data);
    return true;
}

bool PlatformWorkspace::openURL(const QUrl& url)
{
    return openWithDefaultHandler(url, url.isLocalFile() ? url.toLocalFile() : url.toString());
}

QStringList PlatformWorkspace::terminalCandidates()
{
    QStringList candidates;
    const QString chosen = qEnvironmentVariable("TERMINAL");
    if (!chosen.isEmpty())
        candidates << chosen;
    return candidates + TerminalCatalog::knownTerminals();
}
