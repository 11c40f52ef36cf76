#pragma once

#include <QObject>

#include <functional>
#include <memory>

class DataActions;
class FolderActions;
class QPoint;
class QMenu;
class QTableView;
class SelectionChain;
class TWSimulatorApplication;

// What a table row offers besides being selected: a context menu with its
// folder actions (the application table's also for its data container, its
// quick folders and its preferences viewer; by
// right-click, which selects the row, or Shift+F10 and the Menu key), its
// folder opened on a double-click or Return, its path copied by Ctrl+C, and a
// drag of its folder. The keys act on the selected row.
class RowActions : public QObject {
    Q_OBJECT

public:
    // done runs after every action taken from a row.
    RowActions(const SelectionChain& chain, const FolderActions& folders, std::function<void()> done,
               QObject* parent = nullptr);

    // What the application row's "Inspect Database…" opens: the viewer on a data container, titled by the application.
    void setInspectDatabase(std::function<void(const QString& containerDirectory, const QString& title)> inspect)
    {
        m_inspectDatabase = std::move(inspect);
    }
    // What the application row's "Show Preferences…" opens for its application.
    void setPreferencesViewer(std::function<void(const std::shared_ptr<TWSimulatorApplication>&)> viewer);

    // The data commands an application row with a data container offers; none without.
    void setDataActions(DataActions* actions) { m_dataActions = actions; }
    // Gives the table its context menu, double-click, Return and drag.
    void attach(QTableView* table);

    // The context menu of a row as the table shows it; null for a row that is not there.
    // The caller owns the menu.
    std::unique_ptr<QMenu> menuForRow(QTableView* table, int row);
    // Opens the folder of a row as the table shows it in the file manager.
    void openFolderOfRow(QTableView* table, int row);
    // Copies the folder path of a row as the table shows it.
    void copyFolderOfRow(QTableView* table, int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showMenu(QTableView* table, int row, const QPoint& position);
    static int selectedRow(const QTableView* table);

    const SelectionChain& m_chain;
    const FolderActions& m_folders;
    std::function<void()> m_done;
    std::function<void(const QString&, const QString&)> m_inspectDatabase;
    std::function<void(const std::shared_ptr<TWSimulatorApplication>&)> m_preferencesViewer;
    DataActions* m_dataActions = nullptr;
};
