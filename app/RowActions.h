#pragma once

#include <QObject>

#include <functional>
#include <memory>

class FolderActions;
class QMenu;
class QTableView;
class SelectionChain;

// What a table row offers besides being selected: a context menu with its
// folder actions (the application table's also for its data container), its
// folder opened on a double-click or Return, and a drag of its folder.
class RowActions : public QObject {
    Q_OBJECT

public:
    // done runs after every action taken from a row.
    RowActions(const SelectionChain& chain, const FolderActions& folders, std::function<void()> done,
               QObject* parent = nullptr);

    // Gives the table its context menu, double-click, Return and drag.
    void attach(QTableView* table);

    // The context menu of a row as the table shows it; null for a row that is not there.
    // The caller owns the menu.
    std::unique_ptr<QMenu> menuForRow(QTableView* table, int row);
    // Opens the folder of a row as the table shows it in the file manager.
    void openFolderOfRow(QTableView* table, int row);

protected:
    // Return on a table opens its row's folder.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const SelectionChain& m_chain;
    const FolderActions& m_folders;
    std::function<void()> m_done;
};
