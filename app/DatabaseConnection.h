#pragma once

#include <QBitArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// One read-only connection to an SQLite file through Qt SQL, used on one
// thread only (the database viewer's own). The file is checked through the
// guarded open before SQLite sees it, so a pipe or device is never opened. It
// is opened read-only (QSQLITE_OPEN_READONLY and a file: URI with mode=ro) and
// made query-only. A database in WAL mode whose -wal and -shm files are not
// both there is opened as immutable, since SQLite would otherwise create them
// beside a file the application does not have them for; with both there it
// reads through them, so rows still only in the -wal file are seen.
//
// Values come back as the texts the viewer shows: a BLOB as its size and a hex
// preview, long texts cut, NULL marked apart.
class DatabaseConnection {
    Q_DECLARE_TR_FUNCTIONS(DatabaseConnection)

public:
    struct Table {
        QString name;
        // "table" or "view".
        QString type;
        // Whether rows can be paged by rowid ranges (tables with a rowid) rather than by offset.
        bool hasRowid = false;
    };
    struct Opened {
        // Empty when the database opened and its schema could be read.
        QString error;
        std::vector<Table> tables;
        qint64 size = 0;
        bool immutable = false;
    };
    struct Row {
        QStringList values;
        QBitArray nulls;
    };
    struct Rows {
        // Empty when the statement ran.
        QString error;
        QStringList columns;
        std::vector<Row> rows;
        // The rowid of each row when paged by rowid.
        std::vector<qint64> rowids;
        // More rows followed those returned.
        bool truncated = false;
    };
    struct PageRequest {
        Table table;
        int firstRow = 0;
        int count = 0;
        // A row already seen and its rowid, at or before firstRow: the page starts from there.
        std::optional<std::pair<int, qint64>> anchor;
        // The table's row count when the page is nearer its end than any row seen: it is read backwards from there.
        std::optional<int> fromEndOf;
    };
    struct Count {
        QString error;
        qint64 rows = 0;
    };
    struct Export {
        QString error;
        qint64 rows = 0;
    };

    // The longest text and the number of BLOB bytes a shown value keeps.
    static constexpr int kTextPreview = 1000;
    static constexpr int kBlobPreview = 16;

    DatabaseConnection();
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Opens the file (closing what was open) and reads its tables and views.
    Opened open(const QString& path);
    Count count(const Table& table);
    Rows page(const PageRequest& request);
    // A statement ReadOnlyQuery lets through, its first maxRows rows.
    Rows query(const QString& sql, int maxRows);
    // Every row of the statement as CSV, written to a file beside the path and renamed onto it when complete.
    Export exportCsv(const QString& sql, const QString& path);

    // Makes a running statement stop between rows; callable from any thread.
    void cancel() { m_cancelled = true; }

    // The shown text of a value; a null QString for NULL.
    static QString displayText(const QVariant& value);
    // The CSV text of a value: NULL empty, a BLOB as hex digits.
    static QString csvText(const QVariant& value);
    static QString quotedName(const QString& name);
    // The file: URI SQLite opens the path with.
    static QString uriForPath(const QString& path, bool immutable);

private:
    QSqlDatabase database() const;
    void close();
    QString errorText(const QSqlError& error) const;
    std::vector<Table> readTables(QString& error);
    Rows readRows(QSqlQuery& query, int maxRows, bool leadingRowid);

    QString m_name;
    QString m_path;
    std::atomic<bool> m_cancelled = false;
};
