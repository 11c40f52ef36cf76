/*
 * Hands a directory to the shared Workspace and turns its yes or no into a status message. The
 * workspace and the log get the path as passed in, while the status bar gets the form made by
 * FileNameCodec::displayText. The StatusPresenter is held by reference and must outlive this
 * object.
 */
#include "FolderActions.h"

#include "StatusPresenter.h"

#include "DXLCLLogFile.h"
#include "FileNameCodec.h"
#include "Workspace.h"

FolderActions::FolderActions(StatusPresenter& status)
    : m_status(status)
{
}

void FolderActions::showDirectory(const QString& directory, bool reveal) const
{
    const std::shared_ptr<Workspace> workspace = Workspace::shared();
    // Success says nothing, since the file manager's window is answer enough.
    if (reveal ? workspace->revealInFileManager(directory) : workspace->openDirectory(directory))
        return;
    DXLogWarn("No file manager shows %@", directory);
    m_status.showStatus(tr("No file manager could be started for %1").arg(FileNameCodec::displayText(directory)));
}

void FolderActions::openTerminalIn(const QString& directory) const
{
    const std::shared_ptr<Workspace> workspace = Workspace::shared();
    if (workspace->openTerminal(directory))
        return;
    // An empty name means that no terminal was found, so the message points to Preferences;
    // otherwise it names the program that failed.
    const QString program = workspace->terminalName();
    DXLogWarn("No terminal opens in %@ (%@)", directory, program.isEmpty() ? QStringLiteral("none found") : program);
    m_status.showStatus(program.isEmpty()
                            ? tr("No terminal was found to open in %1; choose one in Preferences")
                                  .arg(FileNameCodec::displayText(directory))
                            : tr("The terminal “%1” could not be started in %2")
                                  .arg(program, FileNameCodec::displayText(directory)));
}

void FolderActions::copyPath(const QString& directory) const
{
    if (Workspace::shared()->copyToClipboard(directory))
        m_status.showStatus(tr("Copied %1").arg(FileNameCodec::displayText(directory)));
    else
        m_status.showStatus(tr("The path %1 could not be copied").arg(FileNameCodec::displayText(directory)));
}

