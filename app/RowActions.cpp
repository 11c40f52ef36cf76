/*
 * Turns menu, mouse and keyboard input on a table row into folder and application commands.
 * SelectionChain translates the row the view shows into a row of the table's data source, which
 * yields the folder; without a folder nothing is offered or opened. The context menu, double-click
 * and key handling start from that same lookup, and the commands made here end by calling m_done.
 * A table takes part once it has been passed to attach. The optional viewers and data actions are
 * looked at each time a menu is built, so they may be set later than that.
 */
#include "RowActions.h"

#include "DataActions.h"

#include "FolderActions.h"
#include "QuickFolderMenu.h"
#include "SelectionChain.h"

#include "TWDataSourceApplications.h"
#include "TWDataSourceTable.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

// The chain and the folder actions are kept as references and must outlive this object. done is
// called without a check, so it has to hold a function.
RowActions::RowActions(const SelectionChain& chain, const FolderActions& folders, std::function<void()> done,
                       QObject* parent)
    : QObject(parent)
    , m_chain(chain)
    , m_folders(folders)
    , m_done(std::move(done))
{
}

void RowActions::setPreferencesViewer(std::function<void(const std::shared_ptr<TWSimulatorApplication>&)> viewer)
{
    m_preferencesViewer = std::move(viewer);
}

void RowActions::attach(QTableView* table)
{
    // Tab moves on to the next widget; the arrow keys move between rows.
    table->setTabKeyNavigation(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, which is why both indexAt and the viewport's
    // mapToGlobal can take it unchanged.
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& position) {
        const QModelIndex index = table->indexAt(position);
        if (!index.isValid())
            return;
        // The row the menu acts on becomes the selected one, so the details show what the menu targets.
        table->selectRow(index.row());
        showMenu(table, index.row(), table->viewport()->mapToGlobal(position));
    });
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this, table](const QModelIndex& index) { openFolderOfRow(table, index.row()); });
    // The filter sees key presses before the table does, so eventFilter can claim some of them and
    // leave the rest to the view.
    table->installEventFilter(this);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragOnly);
    table->setDefaultDropAction(Qt::CopyAction);
}

std::unique_ptr<QMenu> RowActions::menuForRow(QTableView* table, int row)
{
    const TWDataSourceTable* source = m_chain.dataSourceOf(table);
    // The filter can shift rows: if it hides model rows 0 and 1, shown row 0 stands for model row
    // 2, and the shown number would fetch another row's folder.
    const int sourceRow = SelectionChain::modelRow(table, row);
    const std::optional<QString> folder = source ? source->folderAtRow(sourceRow) : std::nullopt;
    if (!folder)
        return nullptr;
    auto menu = std::make_unique<QMenu>(table);
    // The slot owns its copy of the action and runs m_done after it, so entries added through this
    // helper need not call m_done themselves.
    const auto add = [this, &menu](const QString& title, std::function<void()> action) {
        connect(menu->addAction(title), &QAction::triggered, this, [this, action = std::move(action)] {
            action();
            m_done();
        });
    };
    const bool applicationRow = source == m_chain.dataSourceApplications();
    const QString directory = *folder;
    add(tr("Open Folder"), [this, directory] { m_folders.showDirectory(directory, false); });
    if (applicationRow)
        add(tr("Show Bundle"), [this, directory] { m_folders.showDirectory(directory, true); });
    add(tr("Terminal"), [this, directory] { m_folders.openTerminalIn(directory); });
    add(tr("Copy Path"), [this, directory] { m_folders.copyPath(directory); });
    if (!applicationRow)
        return menu;

    menu->addSeparator();
    const std::shared_ptr<TWSimulatorApplication> application = m_chain.dataSourceApplications()->applicationAtRow(sourceRow);
    const std::shared_ptr<TWSimulatorDataContainer> container = application ? application->dataContainer() : nullptr;
    const QString dataDirectory = container ? container->containerDirectory() : QString();
    // An empty path covers a missing application, a missing container and a container without a
    // directory. Past this block the application is therefore not null, which the title lookup
    // below relies on.
    if (dataDirectory.isEmpty()) {
        menu->addAction(tr("No Data Container"))->setEnabled(false);
        return menu;
    }
    add(tr("Open Data Container"), [this, dataDirectory] { m_folders.showDirectory(dataDirectory, false); });
    add(tr("Terminal in Data Container"), [this, dataDirectory] { m_folders.openTerminalIn(dataDirectory); });
    add(tr("Copy Data Container Path"), [this, dataDirectory] { m_folders.copyPath(dataDirectory); });

    menu->addSeparator();
    QuickFolderMenu::addFolders(*menu, dataDirectory, m_folders, m_done);
    menu->addSeparator();
    if (m_preferencesViewer)
        add(tr("Show Preferences…"), [this, application] { m_preferencesViewer(application); });
    // The entry exists only when a viewer was set; an application without a display name is titled
    // by its identifier.
    if (m_inspectDatabase) {
        const QString title = application->displayName().value_or(application->appIdentifier());
        add(tr("Inspect Database…"), [this, dataDirectory, title] { m_inspectDatabase(dataDirectory, title); });
    }
    if (m_dataActions) {
        menu->addSeparator();
        m_dataActions->addCommands(*menu, application, m_done);
    }
    return menu;
}

void RowActions::showMenu(QTableView* table, int row, const QPoint& position)
{
    // exec returns when the menu closes, so a chosen action runs while the menu still exists; the
    // unique_ptr deletes it afterwards.
    if (const std::unique_ptr<QMenu> menu = menuForRow(table, row))
        menu->exec(position);
}

void RowActions::openFolderOfRow(QTableView* table, int row)
{
    const TWDataSourceTable* source = m_chain.dataSourceOf(table);
    const std::optional<QString> folder = source ? source->folderAtRow(SelectionChain::modelRow(table, row)) : std::nullopt;
    if (!folder)
        return;
    m_folders.showDirectory(*folder, false);
    m_done();
}

void RowActions::copyFolderOfRow(QTableView* table, int row)
{
    const TWDataSourceTable* source = m_chain.dataSourceOf(table);
    const std::optional<QString> folder = source ? source->folderAtRow(SelectionChain::modelRow(table, row)) : std::nullopt;
    if (!folder)
        return;
    m_folders.copyPath(*folder);
    m_done();
}

// Gives the row as the view numbers it, or -1 without a selection; callers translate it before
// asking a data source.
int RowActions::selectedRow(const QTableView* table)
{
    const QModelIndexList rows = table->selectionModel() ? table->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool RowActions::eventFilter(QObject* watched, QEvent* event)
{
    auto* table = qobject_cast<QTableView*>(watched);
    if (!table || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keys act on the selected row, the one the details show.
    const int row = selectedRow(table);
    // Without a selected row the key goes on to the table's own handling.
    if (row < 0)
        return QObject::eventFilter(watched, event);
    // Enter on the numeric keypad carries KeypadModifier, so a test for no modifiers alone would
    // miss it.
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
        openFolderOfRow(table, row);
        return true;
    }
    // Returning true also keeps the view from copying the current cell's text over the path.
    if (key->matches(QKeySequence::Copy)) {
        copyFolderOfRow(table, row);
        return true;
    }
    if ((key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) || key->key() == Qt::Key_Menu) {
        // A key press has no pointer position, so the menu opens at the middle of the row's first
        // cell.
        const QRect shown = table->visualRect(table->model()->index(row, 0));
        showMenu(table, row, table->viewport()->mapToGlobal(shown.center()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}
