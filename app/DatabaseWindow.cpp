/*
 * Shows the databases of one folder: it lists the files found, opens one, lists its tables, and
 * shows rows, query results and CSV exports. Each step queues work on a session and continues in a
 * completion on the main thread, so the chain runs from filesArrived through openFile and
 * openDatabase to databaseArrived and showTable. Answers about a file are checked against
 * m_databasePath, because another file may have been chosen meanwhile. A second session does the
 * counting, and changes in the watched folder lead back to openDatabase after a short delay.
 */
#include "DatabaseWindow.h"

#include "DatabaseFileFinder.h"
#include "DatabaseResultModel.h"
#include "DatabaseSession.h"
#include "DatabaseTableModel.h"
#include "ReadOnlyQuery.h"

#include "ByteCount.h"
#include "DXLCLLogFile.h"
#include "FileNameCodec.h"
#include "PanelPresenter.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These are column indexes and must follow the order of the header labels given to makeList in
// buildLayout. Column 0 is the name in both lists, the one makeList stretches.
enum FileColumn { FileName, FileSize, FileKind, FileColumnCount };
enum TableColumn { TableName, TableType, TableRows, TableColumnCount };

// The wording serves both the Kind column and the message "%1 is %2." in openFile, so each text
// has to read well after "is".
QString kindText(DatabaseFile::Kind kind)
{
    switch (kind) {
    case DatabaseFile::Kind::SQLite:
        return DatabaseWindow::tr("SQLite database");
    case DatabaseFile::Kind::NotSupported:
        return DatabaseWindow::tr("not a supported database");
    case DatabaseFile::Kind::NotRegularFile:
        return DatabaseWindow::tr("not a regular file");
    case DatabaseFile::Kind::Unreadable:
        return DatabaseWindow::tr("cannot be read");
    }
    return {};
}

// The list is made without a parent; the splitter it is added to takes ownership.
QTableWidget* makeList(const QString& name, const QStringList& headers)
{
    auto* list = new QTableWidget(0, static_cast<int>(headers.size()));
    list->setObjectName(name);
    list->setHorizontalHeaderLabels(headers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    // The name takes the room; the short figures beside it are always shown whole.
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for the whole header, which sets the mode of every section, this one
    // included.
    list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return list;
}

QTableView* makeRowsView(const QString& name)
{
    auto* view = new QTableView;
    view->setObjectName(name);
    view->setAccessibleName(name);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    // Rows of one height, so the view never measures rows that are not shown.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setDefaultSectionSize(160);
    return view;
}

// The flags leave out Qt::ItemIsEditable. The table takes ownership of the cell in setItem and
// deletes the one it replaces.
QTableWidgetItem* item(const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return cell;
}

}

DatabaseWindow::DatabaseWindow(const QString& containerDirectory, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_containerDirectory(containerDirectory)
    , m_session(std::make_unique<DatabaseSession>())
    , m_countSession(std::make_unique<DatabaseSession>())
    , m_resultModel(new DatabaseResultModel(this))
{
    // Comes first because showStatus below writes to a label made there.
    buildLayout(title);
    m_refreshTimer.setSingleShot(true);
    // Changes at 0, 40 and 90 ms give one refresh at about 100 ms; a change after that starts the
    // next wait.
    m_refreshTimer.setInterval(kRefreshDelay);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DatabaseWindow::refresh);
    connect(&m_watcher, &DirectoryWatcher::changed, this, &DatabaseWindow::watchChanged);

    showStatus(tr("Looking for databases…"));
    // The search needs no connection but runs on the page session all the same, which keeps the
    // file access off the main thread. The directory is copied into the call.
    m_session->perform(this, [this, directory = containerDirectory](DatabaseConnection&) {
        std::vector<DatabaseFile> found = DatabaseFileFinder::findInDirectory(directory);
        return [this, found = std::move(found)]() mutable { filesArrived(std::move(found)); };
    });
}

DatabaseWindow::~DatabaseWindow()
{
    // The threads first: nothing they hand back may reach the models as they go.
    m_session.reset();
    m_countSession.reset();
}

void DatabaseWindow::buildLayout(const QString& title)
{
    setObjectName(QStringLiteral("databaseWindow"));
    setWindowTitle(tr("Databases of %1").arg(title));
    resize(1100, 700);

    m_filesList = makeList(QStringLiteral("databaseFiles"), {tr("File"), tr("Size"), tr("Kind")});
    m_filesList->setAccessibleName(tr("Database files"));
    m_tablesList = makeList(QStringLiteral("databaseTables"), {tr("Table"), tr("Type"), tr("Rows")});
    m_tablesList->setAccessibleName(tr("Tables and views"));
    m_rowsView = makeRowsView(QStringLiteral("databaseRows"));
    m_resultsView = makeRowsView(QStringLiteral("databaseResults"));
    // This model stays for the life of the window and is refilled by each query, while the rows
    // view gets a new model for each table.
    m_resultsView->setModel(m_resultModel);

    m_queryEditor = new QPlainTextEdit;
    m_queryEditor->setObjectName(QStringLiteral("databaseQuery"));
    m_queryEditor->setAccessibleName(tr("Query"));
    m_queryEditor->setPlaceholderText(tr("SELECT … (the database is read-only)"));
    m_queryEditor->setMaximumHeight(120);
    m_runButton = new QPushButton(tr("Run Query"));
    m_runButton->setObjectName(QStringLiteral("runQuery"));
    m_exportButton = new QPushButton(tr("Export CSV…"));
    m_exportButton->setObjectName(QStringLiteral("exportRows"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("databaseStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* queryPage = new QWidget;
    auto* queryLayout = new QVBoxLayout(queryPage);
    auto* queryButtons = new QHBoxLayout;
    queryButtons->addWidget(m_runButton);
    queryButtons->addStretch();
    queryLayout->addWidget(m_queryEditor);
    queryLayout->addLayout(queryButtons);
    queryLayout->addWidget(m_resultsView);

    m_tabs = new QTabWidget;
    m_tabs->addTab(m_rowsView, tr("Rows"));
    // The query page must stay at index 1: runQuery switches to that number and exportRows tests
    // for it.
    m_tabs->addTab(queryPage, tr("Query"));

    auto* lists = new QSplitter(Qt::Vertical);
    lists->addWidget(m_filesList);
    lists->addWidget(m_tablesList);
    auto* panes = new QSplitter(Qt::Horizontal);
    panes->addWidget(lists);
    panes->addWidget(m_tabs);
    panes->setStretchFactor(1, 3);
    // The two widths add up to the 1100 the window is resized to above.
    panes->setSizes({380, 720});

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_exportButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panes, 1);
    layout->addLayout(bottom);

    connect(m_runButton, &QPushButton::clicked, this, &DatabaseWindow::runQuery);
    connect(m_exportButton, &QPushButton::clicked, this, &DatabaseWindow::exportRows);
    // A row of the list is used directly as an index into m_files, so the list has to be filled in
    // the order of the vector. A cleared selection is ignored and leaves the open file as it is.
    connect(m_filesList, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> chosen = m_filesList->selectedItems();
        if (!chosen.isEmpty())
            openFile(m_files.at(static_cast<std::size_t>(chosen.first()->row())).path);
    });
    // The same holds here for the rows of this list and m_tables, which listTables keeps in step.
    connect(m_tablesList, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> chosen = m_tablesList->selectedItems();
        if (!chosen.isEmpty())
            showTable(m_tables.at(static_cast<std::size_t>(chosen.first()->row())).name);
    });
}

QString DatabaseWindow::statusText() const
{
    return m_status->text();
}

void DatabaseWindow::showStatus(const QString& text)
{
    m_status->setText(text);
}

// The log line gets the heading and the path of the chosen file, the window only the text. Exports
// log for themselves, since their path is another one.
void DatabaseWindow::fail(const QString& logMessage, const QString& text)
{
    DXLogWarn("%@ %@: %@", logMessage, m_databasePath, text);
    showStatus(text);
}

void DatabaseWindow::filesArrived(std::vector<DatabaseFile> files)
{
    m_files = std::move(files);
    m_filesFound = true;
    m_filesList->setRowCount(static_cast<int>(m_files.size()));
    // Points into m_files, whose elements stay in place because only this method writes the
    // vector.
    const DatabaseFile* first = nullptr;
    for (std::size_t index = 0; index < m_files.size(); ++index) {
        const DatabaseFile& file = m_files[index];
        const int row = static_cast<int>(index);
        m_filesList->setItem(row, FileName, item(FileNameCodec::displayText(file.relativePath)));
        m_filesList->setItem(row, FileSize, item(ByteCount::format(static_cast<uint64_t>(file.size))));
        m_filesList->setItem(row, FileKind, item(kindText(file.kind)));
        // Files are listed whatever their kind, but the first one opened unasked is the first
        // SQLite file in the order found.
        if (!first && file.kind == DatabaseFile::Kind::SQLite)
            first = &file;
    }
    m_filesList->resizeColumnToContents(FileName);
    showStatus(m_files.empty() ? tr("This data container holds no databases.") : tr("Choose a database."));
    // Sent before the first database is opened, so a receiver finds files() filled while
    // databasePath() may still be empty.
    emit filesFound();
    if (first)
        openFile(first->path);
}

void DatabaseWindow::openFile(const QString& path)
{
    // A path that is not in the list is still opened below; only the selection of a row is left
    // out.
    const auto found = std::find_if(m_files.begin(), m_files.end(), [&path](const DatabaseFile& file) { return file.path == path; });
    if (found != m_files.end()) {
        // Selecting the row would otherwise emit itemSelectionChanged and call this method again.
        const QSignalBlocker quiet(m_filesList);
        m_filesList->selectRow(static_cast<int>(found - m_files.begin()));
    }
    if (path == m_databasePath)
        return;
    // Set before any work is queued, because databaseArrived and the count completions compare
    // their path with it. From here on, answers for the file shown before are dropped.
    m_databasePath = path;
    m_tables.clear();
    m_rowCounts.clear();
    listTables();
    // Deleting the model clears the QPointer by itself, and answers still queued for the model are
    // not delivered once it is gone. With no model this deletes null, which does nothing.
    delete m_tableModel.data();
    if (found != m_files.end() && found->kind != DatabaseFile::Kind::SQLite) {
        // Only SQLite files are handed to the database thread: a pipe named like a database is never opened.
        m_watcher.watchDirectories({});
        fail(QStringLiteral("Database Not Opened"), tr("%1 is %2.").arg(FileNameCodec::displayText(found->relativePath), kindText(found->kind)));
        emit databaseOpened();
        return;
    }
    // The folder is watched rather than the file alone, as the -wal and -journal files beside it
    // can appear and change too.
    m_watcher.watchDirectories({QFileInfo(path).path()});
    showStatus(tr("Opening %1…").arg(FileNameCodec::displayText(path)));
    openDatabase(path, false);
}

void DatabaseWindow::openDatabase(const QString& path, bool refresh)
{
    // Each session has a connection of its own, so the file is opened on both. This call is queued
    // before any count for the file, and calls run in order, so the counts find it open. Its
    // result is not used: errors are reported from the page session's answer, and the empty
    // completion leaves nothing to do on the main thread.
    m_countSession->perform(this, [path](DatabaseConnection& connection) {
        connection.open(path);
        return DatabaseSession::Completion();
    });
    m_session->perform(this, [this, path, refresh](DatabaseConnection& connection) {
        DatabaseConnection::Opened opened = connection.open(path);
        return [this, path, refresh, opened = std::move(opened)]() mutable { databaseArrived(path, std::move(opened), refresh); };
    });
}

void DatabaseWindow::databaseArrived(const QString& path, DatabaseConnection::Opened opened, bool refresh)
{
    // If file A is chosen and then B, the answer for A arrives when m_databasePath is already B,
    // and is dropped.
    if (path != m_databasePath)
        return;
    // Taken before the table list is replaced, so that after a refresh the same table can be found
    // again by name.
    const QString shown = m_tableModel ? m_tableModel->table().name : QString();
    m_tables = std::move(opened.tables);
    m_rowCounts.clear();
    listTables();
    if (!opened.error.isEmpty()) {
        // After a failed opening no rows stay on screen that the file can no longer back.
        delete m_tableModel.data();
        fail(QStringLiteral("Database Open Failed"), opened.error);
        emit databaseOpened();
        return;
    }
    // Refreshes are not logged, as a file that is being written to would fill the log.
    if (!refresh)
        DXLogInfo("Database Opened %@ (%@ tables and views, %@)", path, QString::number(m_tables.size()),
                  opened.immutable ? QStringLiteral("immutable") : QStringLiteral("read-only"));
    showStatus(tr("%1 (%2), opened read-only").arg(FileNameCodec::displayText(QFileInfo(path).fileName()),
                                                  ByteCount::format(static_cast<uint64_t>(opened.size))));
    const auto kept = std::find_if(m_tables.begin(), m_tables.end(),
                                   [&shown](const DatabaseConnection::Table& table) { return table.name == shown; });
    // When the shown table still exists its model is kept and only reads again. If it is gone, or
    // none was shown yet, the first table takes its place; with no tables left the rows view is
    // emptied.
    if (kept != m_tables.end() && m_tableModel) {
        m_tableModel->reload();
    } else if (!m_tables.empty()) {
        showTable(kept != m_tables.end() ? kept->name : m_tables.front().name);
    } else {
        delete m_tableModel.data();
    }
    // The shown table is left out because its model counts it already and reports the number
    // through rowCountKnown.
    countTables(m_tableModel ? m_tableModel->table().name : QString());
    emit databaseOpened();
}

void DatabaseWindow::listTables()
{
    // Removing rows can change the selection, and the signal would then call showTable in the
    // middle of the refill.
    const QSignalBlocker quiet(m_tablesList);
    m_tablesList->setRowCount(static_cast<int>(m_tables.size()));
    for (std::size_t index = 0; index < m_tables.size(); ++index) {
        const int row = static_cast<int>(index);
        m_tablesList->setItem(row, TableName, item(m_tables[index].name));
        m_tablesList->setItem(row, TableType, item(m_tables[index].type));
        // Stays until setRowCount replaces it, and for good if the count fails.
        m_tablesList->setItem(row, TableRows, item(QStringLiteral("…")));
    }
}

void DatabaseWindow::countTables(const QString& except)
{
    for (const DatabaseConnection::Table& table : m_tables) {
        if (table.name == except)
            continue;
        // One call for each table, so the numbers appear one after another. The table and the path
        // are copied, since m_tables and m_databasePath may have changed by the time the call
        // runs.
        m_countSession->perform(this, [this, table, path = m_databasePath](DatabaseConnection& connection) {
            const DatabaseConnection::Count count = connection.count(table);
            return [this, name = table.name, count, path] {
                // Drops counts of a file that is no longer shown; otherwise a table of the same
                // name in the new file would get the wrong number.
                if (path == m_databasePath && count.error.isEmpty())
                    setRowCount(name, count.rows);
            };
        });
    }
}

void DatabaseWindow::setRowCount(const QString& table, qint64 rows)
{
    // The map keeps the plain number for rowCountOf, while the cell shows it with the separators
    // of the locale.
    m_rowCounts.insert(table, rows);
    for (std::size_t index = 0; index < m_tables.size(); ++index) {
        if (m_tables[index].name == table)
            m_tablesList->setItem(static_cast<int>(index), TableRows, item(QLocale().toString(rows)));
    }
    emit rowCountsChanged();
}

std::optional<qint64> DatabaseWindow::rowCountOf(const QString& table) const
{
    const auto found = m_rowCounts.constFind(table);
    // No value means not counted yet, which a caller can tell from a table with 0 rows.
    return found == m_rowCounts.constEnd() ? std::nullopt : std::optional<qint64>(*found);
}

void DatabaseWindow::showTable(const QString& name)
{
    const auto found = std::find_if(m_tables.begin(), m_tables.end(),
                                    [&name](const DatabaseConnection::Table& table) { return table.name == name; });
    // A name that is not in the list is ignored, and the table shown stays.
    if (found == m_tables.end())
        return;
    {
        // Blocked for the same reason as in openFile; the inner scope lets the list signal again
        // right after the row is selected.
        const QSignalBlocker quiet(m_tablesList);
        m_tablesList->selectRow(static_cast<int>(found - m_tables.begin()));
    }
    // Choosing the shown table again keeps its model, and with it the pages already read.
    if (m_tableModel && m_tableModel->table().name == name)
        return;
    delete m_tableModel.data();
    m_tableModel = new DatabaseTableModel(*m_session, *m_countSession, *found, this);
    // The constructor has already asked for the first page and the count. Connecting afterwards
    // loses nothing, as the answers run on this thread and so not before this method returns.
    connect(m_tableModel, &DatabaseTableModel::rowCountKnown, this, [this, name](qint64 rows) { setRowCount(name, rows); });
    connect(m_tableModel, &DatabaseTableModel::failed, this,
            [this](const QString& message) { fail(QStringLiteral("Database Read Failed"), message); });
    m_rowsView->setModel(m_tableModel);
    m_tabs->setCurrentWidget(m_rowsView);
}

void DatabaseWindow::runQuery()
{
    const QString sql = m_queryEditor->toPlainText();
    // Checked before anything is queued, so a refused text never reaches the connection.
    // queryFinished is sent here too, so a receiver waiting for it hears of a refusal as well.
    if (const std::optional<QString> refusal = ReadOnlyQuery::refusal(sql)) {
        DXLogInfo("Database Query Refused: %@", *refusal);
        showStatus(*refusal);
        emit queryFinished();
        return;
    }
    m_tabs->setCurrentIndex(1);
    showStatus(tr("Running the query…"));
    m_session->perform(this, [this, sql](DatabaseConnection& connection) {
        DatabaseConnection::Rows rows = connection.query(sql, DatabaseResultModel::kMaxRows);
        return [this, sql, rows = std::move(rows)]() mutable {
            if (!rows.error.isEmpty()) {
                fail(QStringLiteral("Database Query Failed"), rows.error);
            } else {
                // Set only on success, and from the text that ran, so an export writes the query
                // whose rows are shown even if the editor has changed since. After a failed query
                // the earlier result and its text both stay.
                m_lastQuery = sql;
                // The size has to be read before the rows are moved into the model below.
                const qsizetype count = static_cast<qsizetype>(rows.rows.size());
                showStatus(rows.truncated ? tr("The first %1 rows are shown; an export writes them all.").arg(QLocale().toString(count))
                                          : tr("%1 rows").arg(QLocale().toString(count)));
                m_resultModel->setRows(std::move(rows));
            }
            emit queryFinished();
        };
    });
}

void DatabaseWindow::exportRows()
{
    const bool query = m_tabs->currentIndex() == 1;
    if (query && !m_lastQuery.isEmpty()) {
        exportStatement(m_lastQuery, tr("Query"));
        return;
    }
    if (!query && m_tableModel) {
        // The export reads the whole table again instead of using the pages in memory, which cover
        // only a part of it. The name is quoted because it may hold spaces or be a keyword.
        exportStatement(QStringLiteral("SELECT * FROM ") + DatabaseConnection::quotedName(m_tableModel->table().name),
                        m_tableModel->table().name);
        return;
    }
    showStatus(query ? tr("Run a query to export its rows.") : tr("Choose a table to export its rows."));
    emit exportFinished();
}

void DatabaseWindow::exportStatement(const QString& sql, const QString& name)
{
    SavePanelOptions options;
    options.nameFieldStringValue = name + QStringLiteral(".csv");
    options.message = tr("Export the rows as CSV");
    options.allowedFileTypes = {QStringLiteral("csv")};
    const std::optional<QString> path = PanelPresenter::shared()->runSavePanel(options);
    // Without a path nothing is queued, but exportFinished is still sent, as on each way out of an
    // export.
    if (!path) {
        emit exportFinished();
        return;
    }
    showStatus(tr("Exporting to %1…").arg(FileNameCodec::displayText(*path)));
    // The statement runs again on the page session, without the kMaxRows limit of runQuery. Pages
    // asked for meanwhile wait until it is done, as calls run one at a time.
    m_session->perform(this, [this, sql, target = *path](DatabaseConnection& connection) {
        const DatabaseConnection::Export exported = connection.exportCsv(sql, target);
        return [this, exported, target] {
            if (!exported.error.isEmpty()) {
                // Logged here and not through fail(), which would name the database instead of the
                // export's target.
                DXLogWarn("Database Export Failed %@: %@", target, exported.error);
                showStatus(tr("The rows could not be exported to %1: %2").arg(FileNameCodec::displayText(target), exported.error));
            } else {
                DXLogInfo("Database Exported %@ rows to %@", QString::number(exported.rows), target);
                showStatus(tr("Exported %1 rows to %2").arg(QLocale().toString(exported.rows), FileNameCodec::displayText(target)));
            }
            emit exportFinished();
        };
    });
}

void DatabaseWindow::watchChanged(const DirectoryWatcher::Event& event)
{
    if (m_databasePath.isEmpty())
        return;
    // An event for the folder itself does not tell which file changed, so it counts as a change of
    // ours. For data.db the names data.db-wal and data.db-journal count too; other files in the
    // folder are ignored.
    const bool ours = event.path == event.directory || event.path == m_databasePath
        || event.path == m_databasePath + QStringLiteral("-wal") || event.path == m_databasePath + QStringLiteral("-journal");
    // Gathered from the first change, never pushed back, so a busy writer is still followed.
    if (ours && !m_refreshTimer.isActive())
        m_refreshTimer.start();
}

void DatabaseWindow::refresh()
{
    ++m_refreshes;
    // The flag only keeps the opening out of the log; databaseArrived finds the shown table again
    // by its name.
    openDatabase(m_databasePath, true);
}
