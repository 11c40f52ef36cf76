#pragma once

#include <QCoreApplication>
#include <QString>

#include <functional>

class FolderActions;
class QMenu;

// The quick folders of a data container in a menu: a submenu for each of
// Documents, Library, Caches, Preferences and tmp with Open Folder, Terminal
// and Copy Path, disabled where the folder is not there (or is reached through
// a symbolic link). Whether each is there is looked at as the menu is filled.
class QuickFolderMenu {
    Q_DECLARE_TR_FUNCTIONS(QuickFolderMenu)

public:
    // Adds the submenus to the menu; done runs after every action taken from them.
    static void addFolders(QMenu& menu, const QString& containerDirectory, const FolderActions& folders,
                           const std::function<void()>& done);
};
