/*
 * Builds one submenu per data folder of a container; its commands pass the folder's path to
 * FolderActions and then call the caller's done callback.
 */
#include "QuickFolderMenu.h"

#include "FolderActions.h"

#include "TWDataFolders.h"

#include <QMenu>

void QuickFolderMenu::addFolders(QMenu& menu, const QString& containerDirectory, const FolderActions& folders,
                                 const std::function<void()>& done)
{
    for (const TWDataFolders::Folder& folder : TWDataFolders::of(containerDirectory)) {
        QMenu* submenu = menu.addMenu(folder.title);
        submenu->setEnabled(folder.exists);
        const QString directory = folder.path;
        // The path is copied into each lambda, but folders is held by reference, so the
        // FolderActions object must outlive the menu.
        const QList<std::pair<QString, std::function<void()>>> actions = {
            {tr("Open Folder"), [&folders, directory] { folders.showDirectory(directory, false); }},
            {tr("Terminal"), [&folders, directory] { folders.openTerminalIn(directory); }},
            {tr("Copy Path"), [&folders, directory] { folders.copyPath(directory); }},
        };
        for (const auto& [title, action] : actions) {
            QAction* item = submenu->addAction(title);
            item->setEnabled(folder.exists);
            // The function is copied out of the local list, which is gone by the time an item is
            // triggered.
            QObject::connect(item, &QAction::triggered, submenu, [action = action, done] {
                action();
                done();
            });
        }
    }
}
