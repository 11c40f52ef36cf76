#pragma once

#include <QCoreApplication>
#include <QString>

class StatusPresenter;

// The three ways into a directory: the file manager (opening it, or revealing
// it in its parent), a terminal there, or its path on the clipboard. A file
// manager or terminal that does not start is logged and shown in the status
// bar; a copied path is confirmed there.
class FolderActions {
    Q_DECLARE_TR_FUNCTIONS(FolderActions)

public:
    explicit FolderActions(StatusPresenter& status);

    // Opens the directory in the file manager, or reveals it in its parent's window.
    void showDirectory(const QString& directory, bool reveal) const;
    void openTerminalIn(const QString& directory) const;
    void copyPath(const QString& directory) const;

private:
    StatusPresenter& m_status;
};
