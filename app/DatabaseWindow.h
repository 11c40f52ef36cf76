#pragma once

#include "DatabaseConnection.h"
#include "DatabaseFile.h"
#include "DatabaseTableModel.h"
#include "DirectoryWatcher.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class DatabaseResultModel;
class DatabaseSession;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;

// The databases of one data container, read-only: the SQLite files found in
// it by their header (and the files named like databases it cannot open),
// the chosen file's tables and views with their row counts, a table's rows
// paged in as they are scrolled to, and a box for SELECT queries whose result
// can be exported as CSV. Everything that touches the files runs on the
// window's own database thread; the window follows the chosen file (and its
// -wal and -journal) through a watch on its folder and shows it again when it
// changes. What cannot be read is said in the window and logged.
class DatabaseWindow : public QWidget {
    Q_OBJECT

public:
    // How long changes are gathered before the database is read again.
    static constexpr int kRefreshDelay = 100;

    DatabaseWindow(const QString& containerDirectory, const QString& title, QWidget* parent = nullptr);
    ~DatabaseWindow() override;

    const QString& containerDirectory() const { return m_containerDirectory; }
    const std::vector<DatabaseFile>& files() const { return m_files; }
    bool filesFoundYet() const { return m_filesFound; }
    // The file shown, empty before one is opened.
    const QString& databasePath() const { return m_databasePath; }
    const std::vector<DatabaseConnection::Table>& tables() const { return m_tables; }
    // A table's row count once counted.
    std::optional<qint64> rowCountOf(const QString& table) const;
    DatabaseTableModel* tableModel() const { return m_tableModel; }
    DatabaseResultModel* resultModel() const { return m_resultModel; }
    QTableView* rowsView() const { return m_rowsView; }
    QPlainTextEdit* queryEditor() const { return m_queryEditor; }
    QString statusText() const;
    // How many times the chosen file was read again after a change.
    int refreshes() const { return m_refreshes; }

    // Shows a file of the list (the first database is shown once the search ends).
    void openFile(const QString& path);
    void showTable(const QString& name);
    // Runs the query box's text when ReadOnlyQuery lets it through.
    void runQuery();
    // Asks where to save and writes the shown rows (the query's result on the query tab) as CSV.
    void exportRows();

signals:
    void filesFound();
    // The chosen file was opened (or refused) and its tables listed.
    void databaseOpened();
    void rowCountsChanged();
    void queryFinished();
    void exportFinished();

private:
    void buildLayout(const QString& title);
    void filesArrived(std::vector<DatabaseFile> files);
    void databaseArrived(const QString& path, DatabaseConnection::Opened opened, bool refresh);
    // Opens the file on both sessions; the page session's answer is shown.
    void openDatabase(const QString& path, bool refresh);
    void listTables();
    void countTables(const QString& except);
    void setRowCount(const QString& table, qint64 rows);
    void watchChanged(const DirectoryWatcher::Event& event);
    void refresh();
    void exportStatement(const QString& sql, const QString& name);
    void showStatus(const QString& text);
    void fail(const QString& logMessage, const QString& text);

    QString m_containerDirectory;
    // Listing, pages, queries and exports; row counts on a connection of their own, as counting a large table takes long.
    std::unique_ptr<DatabaseSession> m_session;
    std::unique_ptr<DatabaseSession> m_countSession;
    DirectoryWatcher m_watcher;
    QTimer m_refreshTimer;

    std::vector<DatabaseFile> m_files;
    bool m_filesFound = false;
    QString m_databasePath;
    std::vector<DatabaseConnection::Table> m_tables;
    QHash<QString, qint64> m_rowCounts;
    QString m_lastQuery;
    int m_refreshes = 0;

    QTableWidget* m_filesList = nullptr;
    QTableWidget* m_tablesList = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTableView* m_rowsView = nullptr;
    QPlainTextEdit* m_queryEditor = nullptr;
    QTableView* m_resultsView = nullptr;
    QPushButton* m_runButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLabel* m_status = nullptr;
    QPointer<DatabaseTableModel> m_tableModel;
    DatabaseResultModel* m_resultModel = nullptr;
};
