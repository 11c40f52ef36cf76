/*
 * Drives the database window against files that each test lays out in a simulated application
 * container. A separate writer connection creates or changes a database, openWindow shows the
 * window and waits for its search and first opening, and the test then polls the window until
 * rows, status text or files are as expected. Counts, pages and query answers arrive
 * asynchronously, so a direct expectation mostly follows a waitUntil or a signal spy. The files
 * must exist before openWindow is called, because it decides from the files found whether there is
 * an opening to wait for.
 */
#include "QtPrinters.h"

#include "DatabaseConnection.h"
#include "DatabaseFileFinder.h"
#include "DatabaseResultModel.h"
#include "DatabaseTableModel.h"
#include "DatabaseWindow.h"
#include "LogCapture.h"
#include "ScriptedPanelPresenter.h"
#include "SimulatorHome.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

using TestSupport::waitUntil;

namespace {

// A connection of the test's own that writes, as the application would.
class SqliteWriter {
public:
    // Opens a connection under a random name, because Qt keeps connections in one registry and
    // addDatabase replaces an existing connection of the same name. SQLite creates a missing file
    // here but not a missing directory, so the parent directory must exist already.
    explicit SqliteWriter(const QString& path)
        : m_name(QUuid::createUuid().toString())
    {
        // The handle stays local and only the name is kept: removeDatabase expects no QSqlDatabase
        // copy of the connection to be alive any more.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
    }
    // Passing false keeps the lookup from opening a closed connection again. The temporary handle
    // dies at the end of its statement, so removeDatabase finds no handle in use. Closing the last
    // connection also makes SQLite checkpoint a WAL database and delete its -wal file, which the
    // closed WAL test depends on.
    ~SqliteWriter()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would share the name, and the first destructor would close and remove the connection
    // under the other object.
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    void exec(const QString& sql) const
    {
        // A failing statement marks the test as failed with its SQL and error text, but the test
        // goes on, since this is an EXPECT and not an ASSERT.
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
    }
    // Rows id, "row <id>" and a 20-byte BLOB, from first on.
    void fill(const QString& table, int first, int count) const
    {
        // One transaction around all inserts turns 100000 rows into a single commit instead of one
        // per row, and lets another connection see the rows appear together.
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.transaction();
        QSqlQuery insert(database);
        // A table name can't be bound as a parameter, so it goes into the text; the values are
        // bound. The bind position starts again at the first placeholder after an exec, so the
        // three values must be added in column order on each pass. With first 3 and count 2 the
        // ids are 3 and 4, named "row 3" and "row 4".
        insert.prepare(QStringLiteral("INSERT INTO %1 (id, name, payload) VALUES (?, ?, ?)").arg(table));
        for (int id = first; id < first + count; ++id) {
            insert.addBindValue(id);
            insert.addBindValue(QStringLiteral("row %1").arg(id));
            insert.addBindValue(TestSupport::binaryPattern(20));
            EXPECT_TRUE(insert.exec());
        }
        database.commit();
    }
    // The column order matters to the checks: pageShown reads the name from column 1, and the
    // paging test reads the BLOB preview from column 2.
    void createTable(const QString& table) const
    {
        exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name TEXT, payload BLOB)").arg(table));
    }

private:
    QString m_name;
};

// Gives a test a fresh home with one data container, whose path is the root for its files, and a
// scripted presenter that answers save panels in place of a dialog.
class DatabaseViewerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        container = home.addDataContainer(QStringLiteral("UID-A"), QStringLiteral("DATA-1"), {});
        TestSupport::makeDirectory(container + QStringLiteral("/Library/Application Support"));
    }

    // A database in the container with a table "t" of that many rows.
    QString makeDatabase(const QString& relativePath, int rows) const
    {
        // The ids start at 0, so in an untouched table the row index equals the id and pageShown
        // can compare the two. The writer is destroyed before the caller continues, so the file is
        // closed and holds no lock of the test's own.
        const QString path = container + u'/' + relativePath;
        TestSupport::makeDirectory(QFileInfo(path).path());
        const SqliteWriter writer(path);
        writer.createTable(QStringLiteral("t"));
        writer.fill(QStringLiteral("t"), 0, rows);
        return path;
    }

    // The window on the container, shown, once the search ended and the first database (if any) is open.
    std::unique_ptr<DatabaseWindow> openWindow()
    {
        auto window = std::make_unique<DatabaseWindow>(container, QStringLiteral("Notes"));
        // The spy must be connected before show, or an opening that finishes early would be missed
        // and the wait below would run to its limit.
        QSignalSpy opened(window.get(), &DatabaseWindow::databaseOpened);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(waitUntil([&] { return window->filesFoundYet(); }));
        const bool anyDatabase = std::any_of(window->files().begin(), window->files().end(),
                                             [](const DatabaseFile& file) { return file.kind == DatabaseFile::Kind::SQLite; });
        // Only a file with a SQLite header leads to an opening worth waiting for. The signal also
        // comes for an opening that fails, as the damaged and locked files show, so returning from
        // here doesn't mean that tables were read.
        if (anyDatabase) {
            EXPECT_TRUE(waitUntil([&] { return opened.count() > 0; }));
        }
        return window;
    }

    // The row count is known before the rows themselves are read, so the text of the cell decides
    // whether the page has arrived. For row 4 the model needs at least 5 rows and "row 4" in
    // column 1. This only works where ids run from 0 without gaps.
    static bool pageShown(const DatabaseWindow& window, int row)
    {
        const DatabaseTableModel* model = window.tableModel();
        return model && model->rowCount() > row && model->index(row, 1).data().toString() == QStringLiteral("row %1").arg(row);
    }

    // Runs the text in the query box and waits for its answer.
    static void runQuery(DatabaseWindow& window, const QString& sql)
    {
        // The spy is set up before the query starts so that a quick answer is counted. A refused
        // statement finishes through the same signal, which lets the tests use this helper for
        // DELETE too.
        QSignalSpy finished(&window, &DatabaseWindow::queryFinished);
        window.queryEditor()->setPlainText(sql);
        window.runQuery();
        EXPECT_TRUE(waitUntil([&] { return finished.count() > 0; }));
    }

    // Lists only Documents, hidden and system entries included, so that a new -wal, -shm or
    // journal file beside a database shows up. QDir sorts by name by default, which makes two
    // listings comparable.
    QStringList containerEntries() const
    {
        QStringList entries;
        for (const QFileInfo& info : QDir(container + QStringLiteral("/Documents")).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
            entries << info.fileName();
        return entries;
    }

    SimulatorHome home;
    QString container;
    // Declared before installedPanels, whose initializer uses it; members are initialized in the
    // order of declaration.
    std::shared_ptr<ScriptedPanelPresenter> panels = std::make_shared<ScriptedPanelPresenter>();
    PanelPresenter::ScopedInstall installedPanels{panels};
};

}

// Puts files with a misleading name, a misleading suffix or none at all side by side and compares
// the whole result. The text file, the -wal file and the link are missing from the expected map
// because they must not be reported at all.
TEST_F(DatabaseViewerTest, DatabasesAreFoundByTheirHeaderNotTheirName)
{
    makeDatabase(QStringLiteral("Documents/notes.sqlite"), 1);
    makeDatabase(QStringLiteral("Library/Application Support/Model"), 1);
    makeDatabase(QStringLiteral("Library/Caches/cache.bin"), 1);
    // The explicit length is needed because the literal begins with NUL bytes and would otherwise
    // be taken as empty. It is 8 + 4 + 2 + 2 = 16 bytes, followed by filler.
    TestSupport::writeFile(container + QStringLiteral("/Documents/default.realm"), QByteArray("\0\0\0\0\0\0\0\0T-DB\x16\x16\0\0", 16) + QByteArray(4096, 'r'));
    TestSupport::writeFile(container + QStringLiteral("/Documents/renamed.db"), QByteArray("just some text, not a database"));
    TestSupport::writeFile(container + QStringLiteral("/Documents/readme.txt"), QByteArray("words"));
    TestSupport::writeFile(container + QStringLiteral("/Documents/notes.sqlite-wal"), QByteArray(64, 'w'));
    // Opening a pipe for reading normally blocks until a writer comes, so a search that simply
    // opened this file to read its header would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(container + QStringLiteral("/Documents/x.sqlite")).constData(), 0600), 0);
    const QString outside = home.home() + QStringLiteral("/outside.sqlite");
    // The target carries a valid header, so its content can't be the reason why the link to it is
    // left out.
    TestSupport::writeFile(outside, DatabaseFileFinder::kSQLiteHeader + QByteArray(100, '\0'));
    ASSERT_TRUE(QFile::link(outside, container + QStringLiteral("/Documents/linked.sqlite")));

    const QMap<QString, DatabaseFile::Kind> expected = {
        {QStringLiteral("Documents/notes.sqlite"), DatabaseFile::Kind::SQLite},
        {QStringLiteral("Library/Application Support/Model"), DatabaseFile::Kind::SQLite},
        {QStringLiteral("Library/Caches/cache.bin"), DatabaseFile::Kind::SQLite},
        {QStringLiteral("Documents/default.realm"), DatabaseFile::Kind::NotSupported},
        {QStringLiteral("Documents/renamed.db"), DatabaseFile::Kind::NotSupported},
        {QStringLiteral("Documents/x.sqlite"), DatabaseFile::Kind::NotRegularFile},
    };
    // Keyed by path, so the order of the search doesn't matter. A path reported twice would
    // collapse here, but the size check on the window's own list further down would notice it.
    QMap<QString, DatabaseFile::Kind> found;
    for (const DatabaseFile& file : DatabaseFileFinder::findInDirectory(container))
        found.insert(file.relativePath, file.kind);
    EXPECT_EQ(found, expected);

    // The databases lie at least one directory below the container, as in Documents/notes.sqlite,
    // so a depth of 1 must end the search before it reaches them.
    DatabaseFileFinder::Limits shallow;
    shallow.depth = 1;
    EXPECT_TRUE(DatabaseFileFinder::findInDirectory(container, shallow).empty());

    // The window lists the same files and opens the first database, never the pipe.
    const std::unique_ptr<DatabaseWindow> window = openWindow();
    EXPECT_EQ(window->files().size(), expected.size());
    EXPECT_EQ(window->databasePath(), container + QStringLiteral("/Documents/notes.sqlite"));
    // The status is checked without waiting: a file of an unusable kind has to be refused within
    // the call itself.
    window->openFile(container + QStringLiteral("/Documents/x.sqlite"));
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("not a regular file")));
    window->openFile(container + QStringLiteral("/Documents/default.realm"));
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("not a supported database")));
}

// Takes the bytes, the modification time and the directory listing before the window opens and
// compares them after it closes, with attempts to write in between.
TEST_F(DatabaseViewerTest, NothingIsWrittenAndOnlyReadingStatementsRun)
{
    const QString path = makeDatabase(QStringLiteral("Documents/notes.sqlite"), 3);
    const QByteArray before = TestSupport::readFile(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    const QStringList entries = containerEntries();

    const std::unique_ptr<DatabaseWindow> window = openWindow();
    ASSERT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 3; }));

    runQuery(*window, QStringLiteral("DELETE FROM t"));
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("Only SELECT")));
    // The text starts with a SELECT, so a check of the first word alone would let it through; the
    // second statement has to be noticed.
    runQuery(*window, QStringLiteral("SELECT 1; DROP TABLE t"));
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("one statement")));
    // What passes the guard still meets a connection that is read-only and query-only.
    runQuery(*window, QStringLiteral("SELECT * FROM pragma_query_only"));
    ASSERT_EQ(window->resultModel()->rowCount(), 1);
    EXPECT_EQ(window->resultModel()->index(0, 0).data().toString(), QStringLiteral("1"));
    // Still 3 rows, so neither the DELETE nor the DROP reached the table.
    runQuery(*window, QStringLiteral("SELECT count(*) FROM t"));
    EXPECT_EQ(window->resultModel()->index(0, 0).data().toString(), QStringLiteral("3"));

    // Closing comes before the comparisons so that whatever the window does to the files while it
    // shuts down is covered too.
    window.get()->close();
    EXPECT_EQ(TestSupport::readFile(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(containerEntries(), entries);
}

TEST_F(DatabaseViewerTest, AWalDatabaseShowsTheRowsStillInItsWalAndFollowsTheWriter)
{
    const QString path = container + QStringLiteral("/Documents/live.sqlite");
    // This writer must live to the end of the test: closing the last connection would move the WAL
    // into the database file and remove the case under test.
    const SqliteWriter writer(path);
    writer.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // With 0 SQLite no longer checkpoints by itself once the WAL grows, so the rows stay in the
    // -wal file.
    writer.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    writer.createTable(QStringLiteral("t"));
    writer.fill(QStringLiteral("t"), 0, 3);
    // The rows are only in the -wal file: the database file itself still has no table pages.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);

    const std::unique_ptr<DatabaseWindow> window = openWindow();
    ASSERT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 3; }));
    EXPECT_TRUE(waitUntil([&] { return pageShown(*window, 2); }));

    // Adds ids 3 and 4, so the count goes from 3 to 5 and the last row has index 4. Nothing tells
    // the window to reload; it has to notice the change itself.
    writer.fill(QStringLiteral("t"), 3, 2);
    EXPECT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 5 && pageShown(*window, 4); }));
    // Only a lower bound, since the number of refreshes depends on how the changes happen to be
    // noticed.
    EXPECT_GE(window->refreshes(), 1);
}

// The file stays marked as WAL after its writer has gone, and an ordinary connection would create
// -wal and -shm files just to read it. The listings before and after show that the window doesn't.
TEST_F(DatabaseViewerTest, AClosedWalDatabaseIsReadWithoutCreatingItsCompanions)
{
    const QString path = container + QStringLiteral("/Documents/closed.sqlite");
    {
        const SqliteWriter writer(path);
        writer.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        writer.createTable(QStringLiteral("t"));
        writer.fill(QStringLiteral("t"), 0, 4);
    }
    // The writer's destructor at the end of the block checkpointed and removed the WAL. Without
    // this precondition the listing below would start with a companion already in place.
    ASSERT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    const QStringList entries = containerEntries();

    const std::unique_ptr<DatabaseWindow> window = openWindow();
    ASSERT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 4; }));
    EXPECT_TRUE(waitUntil([&] { return pageShown(*window, 3); }));
    EXPECT_EQ(containerEntries(), entries);
}

// Counts page requests rather than measuring time: jumping to the end and then to the middle may
// each cost two pages at most, whatever lies between.
TEST_F(DatabaseViewerTest, AHundredThousandRowsArePagedAsTheyAreShown)
{
    makeDatabase(QStringLiteral("Documents/big.sqlite"), 100000);
    const std::unique_ptr<DatabaseWindow> window = openWindow();
    ASSERT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 100000; }));
    ASSERT_TRUE(waitUntil([&] { return pageShown(*window, 0); }));
    const DatabaseTableModel* model = window->tableModel();
    EXPECT_EQ(model->rowCount(), 100000);
    // Only the first 16 of the 20 bytes are previewed, as hexadecimal pairs with spaces, and the
    // ellipsis stands for the remaining 4.
    const QString preview = QString::fromLatin1(TestSupport::binaryPattern(20).left(16).toHex(' '));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("BLOB 20 bytes: ") + preview + QStringLiteral(" …"));
    // The baseline for the later checks, taken after row 0 has arrived so that the first request
    // is already counted.
    const int firstRequests = model->requestedPages();
    EXPECT_LE(firstRequests, 2);

    window->rowsView()->scrollToBottom();
    EXPECT_TRUE(waitUntil([&] { return pageShown(*window, 99999); }));
    // The pages of the rows passed over were never read: only the page now shown (and its neighbour).
    EXPECT_LE(model->requestedPages() - firstRequests, 2);

    window->rowsView()->scrollTo(model->index(50000, 0));
    EXPECT_TRUE(waitUntil([&] { return pageShown(*window, 50000); }));
    // The bound is cumulative: two pages for the jump to the end and two for this one.
    EXPECT_LE(model->requestedPages() - firstRequests, 4);
}

TEST_F(DatabaseViewerTest, PagesOfATableWithGapsInItsRowidsAreTheRowsInOrder)
{
    const QString path = container + QStringLiteral("/Documents/gaps.sqlite");
    {
        const SqliteWriter writer(path);
        writer.createTable(QStringLiteral("t"));
        writer.fill(QStringLiteral("t"), 0, 3000);
        // Of the ids 0 to 2999 only the multiples of 3 remain, which makes 1000 rows. Row r now
        // has id 3r, so row 999 is "row 2997", and a page looked up by taking the row index for a
        // rowid would show the wrong rows.
        writer.exec(QStringLiteral("DELETE FROM t WHERE id % 3 != 0"));
        // Multiples of 6 are still in the table, so the view has 500 rows and its last one, index
        // 499, is 499 * 6 = 2994.
        writer.exec(QStringLiteral("CREATE VIEW sixes AS SELECT name FROM t WHERE id % 6 = 0"));
    }
    const std::unique_ptr<DatabaseWindow> window = openWindow();
    // The view comes first in the list and is shown first.
    window->showTable(QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 1000; }));
    const DatabaseTableModel* model = window->tableModel();
    const auto shows = [&](int row) { return model->index(row, 1).data().toString() == QStringLiteral("row %1").arg(row * 3); };
    // From the end, from the first page by offset, and from the page seen just before.
    for (const int row : {999, 450, 650, 0}) {
        window->rowsView()->scrollTo(model->index(row, 0));
        EXPECT_TRUE(waitUntil([&] { return shows(row); })) << row;
    }

    // A view has no rowid: its rows are paged by offset.
    ASSERT_EQ(window->tables().size(), 2U);
    EXPECT_EQ(window->tables().front().type, QStringLiteral("view"));
    EXPECT_FALSE(window->tables().front().hasRowid);
    window->showTable(QStringLiteral("sixes"));
    EXPECT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("sixes")) == 500; }));
    // Asked for again after showTable, so the test doesn't depend on whether the window keeps the
    // earlier model. The view selects only the name, hence column 0 below.
    const DatabaseTableModel* view = window->tableModel();
    window->rowsView()->scrollToBottom();
    EXPECT_TRUE(waitUntil([&] { return view->index(499, 0).data().toString() == QStringLiteral("row 2994"); }));
}

TEST_F(DatabaseViewerTest, ResultsAreExportedAsQuotedCsv)
{
    const QString path = container + QStringLiteral("/Documents/export.sqlite");
    {
        const SqliteWriter writer(path);
        writer.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note TEXT, payload BLOB, ratio REAL)"));
        writer.exec(QStringLiteral("INSERT INTO t VALUES (1, 'plain', NULL, x'00ff10', 0.5)"));
        writer.exec(QStringLiteral("INSERT INTO t VALUES (2, 'a, b', 'say \"hi\"', NULL, NULL)"));
        // Stores a line break inside a field, an empty string beside a NULL, and an integer in a
        // REAL column. The export writes the empty string and the NULL alike as an empty field,
        // and the number as 2.
        writer.exec(QStringLiteral("INSERT INTO t VALUES (3, 'two' || char(10) || 'lines', '', NULL, 2)"));
    }
    const std::unique_ptr<DatabaseWindow> window = openWindow();
    runQuery(*window, QStringLiteral("SELECT * FROM t ORDER BY id"));
    ASSERT_EQ(window->resultModel()->rowCount(), 3);

    QTemporaryDir target;
    const QString csv = target.path() + QStringLiteral("/rows.csv");
    // The answer has to be queued before exportRows asks for a target path.
    panels->answers << csv;
    QSignalSpy exported(window.get(), &DatabaseWindow::exportFinished);
    window->exportRows();
    ASSERT_TRUE(waitUntil([&] { return exported.count() > 0; }));
    ASSERT_EQ(panels->savePanels.size(), 1);
    EXPECT_EQ(panels->savePanels.first().allowedFileTypes, QStringList{QStringLiteral("csv")});
    // Quotes appear only around fields that contain a comma, a quote or a line break, and inner
    // quotes are doubled. Records end in CR LF while the line break within "two\nlines" stays a
    // bare LF. The BLOB is written as plain hexadecimal digits.
    EXPECT_EQ(TestSupport::readFile(csv), QByteArray("id,name,note,payload,ratio\r\n"
                                                     "1,plain,,00ff10,0.5\r\n"
                                                     "2,\"a, b\",\"say \"\"hi\"\"\",,\r\n"
                                                     "3,\"two\nlines\",,,2\r\n"));
    // Written beside the target and renamed onto it: nothing else is left there.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("rows.csv")});
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("Exported 3 rows")));
}

TEST_F(DatabaseViewerTest, TheWindowFollowsTheFileWhenItChanges)
{
    const QString path = makeDatabase(QStringLiteral("Documents/notes.sqlite"), 2);
    const std::unique_ptr<DatabaseWindow> window = openWindow();
    ASSERT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 2; }));

    // Opened only after the window has read the file, and in the default journal mode, so there is
    // no -wal file to watch here.
    const SqliteWriter writer(path);
    writer.fill(QStringLiteral("t"), 2, 3);
    writer.exec(QStringLiteral("CREATE TABLE later (id INTEGER PRIMARY KEY, name TEXT, payload BLOB)"));
    // The rows and the new table are separate commits and the window may refresh between them, so
    // both counts are awaited together.
    EXPECT_TRUE(waitUntil([&] {
        return window->rowCountOf(QStringLiteral("t")) == 5 && window->rowCountOf(QStringLiteral("later")) == 0;
    }));
    EXPECT_TRUE(waitUntil([&] { return pageShown(*window, 4); }));
}

TEST_F(DatabaseViewerTest, DamagedHugeAndLockedFilesAreExplainedWithoutWaiting)
{
    // Installed before the window opens, because the first failure is logged during openWindow and
    // counts towards the two lines expected below.
    const LogCapture log;
    const QString damaged = container + QStringLiteral("/Documents/damaged.sqlite");
    // The valid header gets the file past the finder, so the damage can only come to light when
    // the database is opened.
    TestSupport::writeFile(damaged, DatabaseFileFinder::kSQLiteHeader + TestSupport::binaryPattern(8192));
    // Ten gigabytes that take no room: a header, then a hole.
    const QString huge = container + QStringLiteral("/Documents/huge.sqlite");
    TestSupport::writeFile(huge, DatabaseFileFinder::kSQLiteHeader);
    // The cast matters: 10 << 30 is 10737418240, which doesn't fit a 32-bit int.
    ASSERT_TRUE(QFile(huge).resize(qint64(10) << 30));

    const std::unique_ptr<DatabaseWindow> window = openWindow();
    ASSERT_EQ(window->files().size(), 2U);
    // The window opened the first of them itself.
    EXPECT_EQ(window->databasePath(), damaged);
    for (const QString& path : {damaged, huge}) {
        // The first file was opened by openWindow and its signal has already been consumed, so
        // only the other one is opened and waited for here.
        if (window->databasePath() != path) {
            QSignalSpy opened(window.get(), &DatabaseWindow::databaseOpened);
            window->openFile(path);
            ASSERT_TRUE(waitUntil([&] { return opened.count() > 0; }));
        }
        EXPECT_TRUE(window->statusText().contains(QStringLiteral("damaged"))) << window->statusText().toStdString();
        EXPECT_TRUE(window->tables().empty());
    }
    EXPECT_EQ(log.linesContaining(QStringLiteral("Database Open Failed")).size(), 2);

    // A pipe is refused by the guarded open too, without waiting for a writer.
    const QString pipe = container + QStringLiteral("/Documents/x.sqlite");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Calls the connection directly and so passes by the file kinds that the window checks first;
    // the connection must refuse the pipe on its own.
    DatabaseConnection connection;
    EXPECT_FALSE(connection.open(pipe).error.isEmpty());
}

TEST_F(DatabaseViewerTest, ALockedDatabaseIsShownOnceTheLockGoes)
{
    const QString path = makeDatabase(QStringLiteral("Documents/notes.sqlite"), 2);
    const SqliteWriter writer(path);
    // Outside WAL mode an exclusive transaction shuts out readers too, so the window can't even
    // read the table list.
    writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    writer.exec(QStringLiteral("INSERT INTO t (id, name) VALUES (2, 'row 2')"));

    const std::unique_ptr<DatabaseWindow> window = openWindow();
    // openWindow has returned although the lock is still held, so the failed attempt is reported
    // instead of being waited out.
    EXPECT_TRUE(window->statusText().contains(QStringLiteral("locked"))) << window->statusText().toStdString();

    // Nothing calls the window after the commit; it must try again by itself. The 3 rows are the 2
    // from makeDatabase and the one just inserted.
    writer.exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(waitUntil([&] { return window->rowCountOf(QStringLiteral("t")) == 3; }));
}
