/*
 * Carries out desktop requests: showing files, opening directories, terminals and URLs, and
 * copying text. Most calls go straight to WorkspaceDesktop; the terminal calls first read the
 * user's choice from the defaults. openTerminal() and terminalName() branch on that choice in the
 * same way, automatic, custom command or catalogue name, and must stay in step so that the name
 * shown is that of the terminal started.
 */
#include "PlatformWorkspace.h"

#include "FileNameCodec.h"
#include "ProcessLauncher.h"
#include "TerminalCatalog.h"
#include "UserDefaults.h"
#include "WorkspaceDesktop.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>

namespace {

// The program as given when it names a path, else the one found on PATH; empty when there is none.
QString executablePath(const QString& program)
{
    return program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
}

// The user's own command, started in the directory too.
bool openCustomTerminal(const QStringList& command, const QString& directory)
{
    QStringList arguments = TerminalCatalog::customCommandForDirectory(command, directory);
    // takeFirst() below needs a non-empty list, so an empty command ends here.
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
    // Without a store of its own the object asks for the shared one at each call and keeps no
    // pointer to it.
    return m_defaults ? *m_defaults : UserDefaults::standardUserDefaults();
}

bool PlatformWorkspace::revealInFileManager(const QString& path)
{
    return WorkspaceDesktop::revealInFileManager(path);
}

bool PlatformWorkspace::openDirectory(const QString& path)
{
    return WorkspaceDesktop::openDirectory(path);
}

bool PlatformWorkspace::openTerminal(const QString& directory)
{
    const UserDefaults& store = defaults();
    // An unset key and a stored empty string both mean the automatic choice.
    const QString chosen = store.stringForKey(kTerminalApplication).value_or(QString());
    if (chosen.isEmpty())
        return WorkspaceDesktop::openAutomaticTerminal(directory);
    if (chosen == TerminalCatalog::customChoice())
        return openCustomTerminal(store.objectForKey(kTerminalCustomCommand).toStringList(), directory);
    // Only a name of the catalogue: the stored text never names an arbitrary program.
    return TerminalCatalog::isKnownTerminal(chosen) && WorkspaceDesktop::openNamedTerminal(chosen, directory);
}

QString PlatformWorkspace::terminalName() const
{
    const UserDefaults& store = defaults();
    const QString chosen = store.stringForKey(kTerminalApplication).value_or(QString());
    if (chosen.isEmpty())
        return automaticTerminalName();
    // value(0) gives an empty name when the custom command is missing or empty.
    if (chosen == TerminalCatalog::customChoice())
        return store.objectForKey(kTerminalCustomCommand).toStringList().value(0);
    // A stored name outside the catalogue yields no name, just as openTerminal() starts nothing
    // for it.
    return TerminalCatalog::isKnownTerminal(chosen) ? chosen : QString();
}

QString PlatformWorkspace::automaticTerminalName() const
{
    return WorkspaceDesktop::automaticTerminalName();
}

bool PlatformWorkspace::copyToClipboard(const QString& text)
{
    // The clipboard exists only in a GUI application; with a plain QCoreApplication, or none, the
    // cast gives null and the copy is reported as failed.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    // The encoded bytes are set directly, because setText() would go through Unicode and lose a
    // file name that is not UTF-8.
    data->setData(QStringLiteral("text/plain"), FileNameCodec::encode(text));
    // The clipboard takes ownership of the data object, so it is not deleted here.
    clipboard->setMimeData(data);
    return true;
}

bool PlatformWorkspace::openURL(const QUrl& url)
{
    return WorkspaceDesktop::openWithDefaultHandler(url, url.isLocalFile() ? url.toLocalFile() : url.toString());
}

QStringList PlatformWorkspace::terminalCandidates()
{
    QStringList candidates;
    const QString chosen = qEnvironmentVariable("TERMINAL");
    if (!chosen.isEmpty())
        candidates << chosen;
    return candidates + TerminalCatalog::knownTerminals();
}
