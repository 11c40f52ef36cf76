/*
 * Carries out desktop actions by handing them to other programs or to Qt, with the macOS or the
 * other route chosen at compile time. Outside macOS, revealing an item and opening a directory
 * share one D-Bus call that falls back to the default URL handler, and a terminal is found by
 * trying program names in turn. A true result from that call or from a detached start means the
 * request was handed over, not that a window appeared.
 */
#include "PlatformWorkspace.h"

#include "TerminalScript.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#ifndef Q_OS_MACOS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace {

// Qt's handler, or xdg-open itself where the window system plugin has no
// desktop services (the offscreen and minimal platforms).
bool openWithDefaultHandler(const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
#ifdef Q_OS_MACOS
    return false;
#else
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    return QProcess::startDetached(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
#endif
}

bool openDirectoryWithDefaultHandler(const QString& directory)
{
    return openWithDefaultHandler(QUrl::fromLocalFile(directory));
}

#ifndef Q_OS_MACOS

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
    // ShowItems and ShowFolders take the same arguments, a list of URIs and a startup identifier,
    // so one message serves both.
    message << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The watcher has no parent and must outlive this function; its finished handler deletes it.
    // That handler needs a running event loop, and so does the fallback inside it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallbackDirectory](QDBusPendingCallWatcher* finished) {
                         if (QDBusPendingReply<>(*finished).isError())
                             openDirectoryWithDefaultHandler(fallbackDirectory);
                         finished->deleteLater();
                     });
    // Only says that the call was sent: a later error leads to the fallback and never reaches the
    // caller.
    return true;
}

#endif

}

bool PlatformWorkspace::revealInFileManager(const QString& path)
{
    // Drops the last component, so /home/a/b.txt gives /home/a, the directory to open when the
    // item itself cannot be shown.
    const QString parent = QFileInfo(path).absolutePath();
#ifdef Q_OS_MACOS
    Q_UNUSED(parent);
    return QProcess::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path});
#else
    return callFileManager(QStringLiteral("ShowItems"), path, parent);
#endif
}

bool PlatformWorkspace::openDirectory(const QString& path)
{
#ifdef Q_OS_MACOS
    return openDirectoryWithDefaultHandler(path);
#else
    // The directory is its own fallback.
    return callFileManager(QStringLiteral("ShowFolders"), path, path);
#endif
}

bool PlatformWorkspace::openTerminal(const QString& directory)
{
#ifdef Q_OS_MACOS
    return QProcess::startDetached(QStringLiteral("/usr/bin/osascript"),
                                   {QStringLiteral("-e"), TerminalScript::scriptForDirectory(directory)});
#else
    // The directory is only ever the working directory of the new process:
    // no command line is built from it.
    for (const QString& candidate : terminalCandidates()) {
        const QString program = QStandardPaths::findExecutable(candidate);
        if (program.isEmpty())
            continue;
        QProcess process;
        process.setProgram(program);
        process.setWorkingDirectory(directory);
        // A program that is found but does not start leaves the loop running, so the next
        // candidate gets its turn. Being detached, the terminal survives the local QProcess.
        if (process.startDetached())
            return true;
    }
    return false;
#endif
}

bool PlatformWorkspace::copyToClipboard(const QString& text)
{
    // The clipboard needs a QGuiApplication. With no application object, or a plain
    // QCoreApplication, the cast gives null and the call reports failure before touching it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    return true;
}

bool PlatformWorkspace::openURL(const QUrl& url)
{
    return openWithDefaultHandler(url);
}

QStringList PlatformWorkspace::terminalCandidates()
{
    QStringList candidates;
    const QString chosen = qEnvironmentVariable("TERMINAL");
    if (!chosen.isEmpty())
        candidates << chosen;
    candidates << QStringLiteral("x-terminal-emulator") << QStringLiteral("gnome-terminal")
               << QStringLiteral("konsole") << QStringLiteral("xfce4-terminal") << QStringLiteral("mate-terminal")
               << QStringLiteral("lxterminal") << QStringLiteral("tilix") << QStringLiteral("alacritty")
               << QStringLiteral("kitty") << QStringLiteral("xterm");
    return candidates;
}
