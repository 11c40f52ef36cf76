/*
 * Walks the staging folders of each device in each device set and settles them one by one, then
 * clears unfinished packages from the downloads folder if there is one. recoverStaging decides
 * from the journal in the staging folder and the identity of the directory now at the container's
 * path whether to finish or roll back. Removal failures are logged and do not stop the walk.
 */
#include "TWDataRecovery.h"

#include "DXLCLLogFile.h"
#include "DirectoryLock.h"
#include "FileManager.h"
#include "FileTree.h"
#include "Formatter.h"
#include "TWDataJournal.h"
#include "TWDataOperation.h"
#include "TWDataPackageWriter.h"

#include <QDir>

void TWDataRecovery::recover(const TWLocations& locations)
{
    for (const TWDeviceSet& set : locations.deviceSets()) {
        for (const QString& device : FileManager::contentsOfDirectory(set.path())) {
            const QString root =
                Formatter::format("%@/%@/data/Containers/Data/%@", set.path(), device, TWDataOperation::kStagingFolderName);
            for (const QString& name : FileManager::contentsOfDirectory(root))
                recoverStaging(Formatter::format("%@/%@", root, name));
            // rmdir removes only an empty directory, so the root stays while a staging folder in
            // use is still inside.
            QDir().rmdir(root);
        }
    }
    if (const std::optional<QString>& downloads = locations.downloads())
        TWDataPackageWriter::removeAbandoned(*downloads);
}

TWDataRecovery::Action TWDataRecovery::recoverStaging(const QString& staging)
{
    Action action = Action::RolledBack;
    {
        // Held while the folder is removed, so that a second recovery finds nothing to do twice.
        const DirectoryLock lock(staging);
        if (!lock.isLocked())
            return Action::InUse;
        const std::optional<TWDataJournal> journal = TWDataJournal::read(staging);
        // The container's path holding the directory that the journal recorded as staged proves
        // that the exchange took place. Without a journal or a recorded identity nothing proves
        // it, and the folder is rolled back.
        if (journal && journal->stagedIdentity && FileTree::identity(journal->container) == journal->stagedIdentity) {
            // Has to run before the staging folder is removed below, because it works on that
            // folder.
            TWDataOperation::disposeOfReplaced(journal->kind, staging);
            action = Action::Finished;
            DXLogInfo("Data Recovery Finished %@ (backup %@)", journal->container, journal->backup);
        } else {
            // The backup belongs to an operation that is being undone, so it goes as well.
            if (journal && !journal->backup.isEmpty()) {
                QString failure;
                if (!FileTree::removeTree(journal->backup, failure))
                    DXLogWarn("Data Recovery cannot remove the backup %@: %@", journal->backup, failure);
            }
            DXLogInfo("Data Recovery Rolled Back %@", journal ? journal->container : staging);
        }
        QString failure;
        if (!FileTree::removeTree(staging, failure))
            DXLogWarn("Data Recovery cannot remove %@: %@", staging, failure);
    }
    return action;
}
