// The database viewer on a 1 GB SQLite file with a 1,000,000-row table,
// generated once per run in a temporary directory (text and BLOB columns of
// about 1 KB a row): the time to the first page shown, the longest
// main-thread stall while the rows are scrolled to the end (page by page, and
// in one jump), and the resident memory. Baselines from the same run: a bare
// QSqlQuery of the first and the last page on a connection of its own, and
// the longest gap of the same heartbeat on an idle main thread.
// `--dir DIR` generates the file there instead of the system's temporary folder.

#include "BenchmarkWindow.h"
#include "Heartbeat.h"

#include "DatabaseConnection.h"
#include "DatabaseTableModel.h"
#include "DatabaseWindow.h"

#include "ProcessInfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int kRows = 1000000;
constexpr int kScrollSteps = 100;
constexpr double kFrameBudgetMs = 16.0;
const QString kConnection = QStringLiteral("bench-database");

double megabytes(uint64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

bool execute(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    if (query.exec(sql))
        return true;
    std::fprintf(stderr, "bench-database-viewer: %s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

// The table t: id, a 320-character text and a 560-byte BLOB per row, written by SQLite itself.
bool generate(const QString& path)
{
    bool written = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        database.setDatabaseName(path);
        written = database.open() && execute(database, QStringLiteral("PRAGMA journal_mode = OFF"))
            && execute(database, QStringLiteral("PRAGMA synchronous = OFF"))
            && execute(database, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, note TEXT, payload BLOB)"))
            && execute(database, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                                "INSERT INTO t SELECT x, 'row ' || x, hex(randomblob(160)), randomblob(560) FROM n")
                                     .arg(kRows - 1));
        database.close();
    }
    QSqlDatabase::removeDatabase(kConnection);
    return written;
}

// A bare read of one page on a read-only connection of its own, opening included: milliseconds.
double barePage(const QString& path, int offset)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        database.setDatabaseName(DatabaseConnection::uriForPath(path, false));
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        database.open();
        QSqlQuery query(database);
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT _rowid_, * FROM t ORDER BY _rowid_ LIMIT %1 OFFSET %2")
                       .arg(DatabaseTableModel::kPageRows)
                       .arg(offset));
        while (query.next()) {
            for (int column = 0; column < query.record().count(); ++column)
                query.value(column);
        }
    }
    QSqlDatabase::removeDatabase(kConnection);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

bool rowShown(const DatabaseWindow& window, int row)
{
    const DatabaseTableModel* model = window.tableModel();
    return model && model->rowCount() > row && model->index(row, 0).data().toString() == QString::number(row);
}

// The first row the view shows.
int firstVisibleRow(const QTableView& view)
{
    return std::max(0, view.rowAt(0));
}

double idleStall()
{
    Heartbeat heartbeat;
    heartbeat.start();
    QElapsedTimer idle;
    idle.start();
    runUntil([&] { return idle.elapsed() >= 500; });
    return heartbeat.stop();
}

struct Figures {
    double firstPageMs = 0;
    double openStallMs = 0;
    double countMs = 0;
    double stepScrollMs = 0;
    double stepStallMs = 0;
    double jumpMs = 0;
    double jumpStallMs = 0;
    uint64_t residentBefore = 0;
    uint64_t residentPeak = 0;
    int requestedPages = 0;
};

// The first window of a process loads the fonts and the style; the program has done so long before its viewer opens.
void warmUp(const QString& emptyContainer)
{
    DatabaseWindow window(emptyContainer, QStringLiteral("Warm-up"));
    window.show();
    runUntil([&] { return window.filesFoundYet(); });
    QElapsedTimer painted;
    painted.start();
    runUntil([&] { return painted.elapsed() >= 200; });
}

void measureWindow(const QString& container, Figures& figures)
{
    figures.residentBefore = ProcessInfo::residentMemorySize();
    Heartbeat heartbeat;
    QElapsedTimer timer;
    heartbeat.start();
    timer.start();
    DatabaseWindow window(container, QStringLiteral("Benchmark"));
    window.show();
    runUntil([&] { return rowShown(window, 0); });
    figures.firstPageMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    runUntil([&] { return window.rowCountOf(QStringLiteral("t")).has_value(); });
    figures.countMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    figures.openStallMs = heartbeat.stop();

    // Page by page: the scroll bar moved to the end in steps, each step shown before the next.
    QTableView& view = *window.rowsView();
    QScrollBar& bar = *view.verticalScrollBar();
    // The scroll bar takes the count in the view's next layout pass.
    runUntil([&] { return bar.maximum() > kRows / 2; });
    heartbeat.start();
    timer.restart();
    for (int step = 1; step <= kScrollSteps; ++step) {
        bar.setValue(static_cast<int>(static_cast<qint64>(bar.maximum()) * step / kScrollSteps));
        runUntil([&] { return rowShown(window, firstVisibleRow(view)); });
        figures.residentPeak = std::max(figures.residentPeak, ProcessInfo::residentMemorySize());
    }
    figures.stepScrollMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    figures.stepStallMs = heartbeat.stop();

    // In one jump from the top to the end, in a window of its own so no page is known yet but the first.
    DatabaseWindow fresh(container, QStringLiteral("Benchmark"));
    fresh.show();
    runUntil([&] { return rowShown(fresh, 0) && fresh.rowsView()->verticalScrollBar()->maximum() > kRows / 2; });
    heartbeat.start();
    timer.restart();
    fresh.rowsView()->scrollToBottom();
    runUntil([&] { return rowShown(fresh, kRows - 1); });
    figures.jumpMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    figures.jumpStallMs = heartbeat.stop();
    figures.residentPeak = std::max(figures.residentPeak, ProcessInfo::residentMemorySize());
    figures.requestedPages = window.tableModel()->requestedPages();
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString parent = QDir::tempPath();
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::strcmp(argv[index], "--dir") == 0)
            parent = QString::fromLocal8Bit(argv[index + 1]);
    }
    QTemporaryDir directory(parent + QStringLiteral("/bench-database-XXXXXX"));
    const QString container = directory.path() + QStringLiteral("/container");
    const QString path = container + QStringLiteral("/Documents/large.sqlite");
    if (!directory.isValid() || !QDir().mkpath(QFileInfo(path).path())) {
        std::fprintf(stderr, "bench-database-viewer: cannot create %s\n", qPrintable(container));
        return 1;
    }
    QElapsedTimer generation;
    generation.start();
    if (!generate(path))
        return 1;
    std::printf("Generated %s: %d rows, %.0f MiB in %.1f s\n", qPrintable(path), kRows, megabytes(static_cast<uint64_t>(QFileInfo(path).size())),
                static_cast<double>(generation.elapsed()) / 1000.0);

    const double bareFirst = barePage(path, 0);
    const double bareLast = barePage(path, kRows - DatabaseTableModel::kPageRows);
    const double idle = idleStall();
    const QString empty = directory.path() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    warmUp(empty);
    Figures figures;
    measureWindow(container, figures);

    std::printf("Baseline: bare QSqlQuery of the first page %.2f ms, of the last page (by offset) %.2f ms; idle heartbeat %.2f ms\n",
                bareFirst, bareLast, idle);
    std::printf("Time to the first page shown: %.2f ms (ratio to the bare query %.2f); row count known after %.0f ms\n",
                figures.firstPageMs, figures.firstPageMs / bareFirst, figures.countMs);
    std::printf("Longest main-thread stall while opening: %.2f ms\n", figures.openStallMs);
    std::printf("Scrolling to the end in %d steps: %.0f ms, longest stall %.2f ms (budget %.0f ms: %s), %d pages read\n",
                kScrollSteps, figures.stepScrollMs, figures.stepStallMs, kFrameBudgetMs,
                figures.stepStallMs <= kFrameBudgetMs ? "met" : "missed", figures.requestedPages);
    std::printf("Jumping from the top to the end: last page shown after %.0f ms (ratio to the bare query %.2f), longest stall %.2f ms (%s)\n",
                figures.jumpMs, figures.jumpMs / bareLast, figures.jumpStallMs, figures.jumpStallMs <= kFrameBudgetMs ? "met" : "missed");
    std::printf("Resident memory: %.1f MiB before the window, peak %.1f MiB while scrolling (+%.1f MiB)\n",
                megabytes(figures.residentBefore), megabytes(figures.residentPeak),
                megabytes(figures.residentPeak - std::min(figures.residentPeak, figures.residentBefore)));
    return 0;
}
