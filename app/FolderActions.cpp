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
    if (reveal ? workspace->revealInFileManager(directory) : workspace->openDirectory(directory))
        return;
    DXLogWarn("No file manager shows %@", directory);
    m_status.showStatus(tr("No file manager could be started for %1").arg(FileNameCodec::displayText(directory)));
}

void FolderActions::openTerminalIn(const QString& directory) const
{
    if (Workspace::shared()->openTerminal(directory))
        return;
    DXLogWarn("No terminal opens in %@", directory);
    m_status.showStatus(tr("No terminal could be started in %1").arg(FileNameCodec::displayText(directory)));
}

void FolderActions::copyPath(const QString& directory) const
{
    if (Workspace::shared()->copyToClipboard(directory))
        m_status.showStatus(tr("Copied %1").arg(FileNameCodec::displayText(directory)));
    else
        m_status.showStatus(tr("The path %1 could not be copied").arg(FileNameCodec::displayText(directory)));
}

