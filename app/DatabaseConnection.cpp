/*
 * Opens an SQLite file for reading, lists its tables and views, pages through them, runs typed
 * statements and exports their rows as CSV. open() comes first: it checks the file's header,
 * chooses the URI and registers a Qt connection under m_name, which database() looks up for the
 * later calls. page() and query() both end in readRows(), which turns values into shown texts,
 * while exportCsv() streams its own rows so that values stay whole. SQL and file failures come
 * back as text in the returned struct, and the row loops stop once m_cancelled is set.
 */
#include "DatabaseConnection.h"

#include "CsvWriter.h"
#include "DatabaseFileFinder.h"
#include "FileManager.h"
#include "FileNameCodec.h"
#include "ReadOnlyQuery.h"
#include "RegularFile.h"

#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <algorithm>

namespace {

// SQLite's primary result codes that the viewer explains.
constexpr int kBusy = 5;
constexpr int kLocked = 6;
constexpr int kCorrupt = 11;
constexpr int kCantOpen = 14;
constexpr int kNotADatabase = 26;

// The header's read and write versions: 2 in both for a database in WAL mode.
constexpr int kWriteVersionOffset = 18;
constexpr int kHeaderPrefix = 20;
constexpr char kWalVersion = 2;

// Either byte being 2 is enough, so a file whose two versions differ still counts as WAL. The size
// is tested first because bytes 18 and 19 can be indexed only when the whole prefix arrived.
bool isWalHeader(const QByteArray& header)
{
    return header.size() >= kHeaderPrefix && (header[kWriteVersionOffset] == kWalVersion || header[kWriteVersionOffset + 1] == kWalVersion);
}

}

// Qt keeps connections in a process-wide registry, where adding a name already in use replaces the
// earlier connection. The random part keeps instances apart.
DatabaseConnection::DatabaseConnection()
    : m_name(QStringLiteral("tarnwick-database-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

DatabaseConnection::~DatabaseConnection()
{
    close();
}

QSqlDatabase DatabaseConnection::database() const
{
    // Passing false stops Qt from opening the connection during the lookup, so a call after a
    // failed open() does not try the file again.
    return QSqlDatabase::database(m_name, false);
}

void DatabaseConnection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    // This handle is a temporary, gone before the next line runs. Qt expects no handle or query to
    // refer to a connection when it is removed, so do not keep one in a local here.
    database().close();
    QSqlDatabase::removeDatabase(m_name);
}

QString DatabaseConnection::uriForPath(const QString& path, bool immutable)
{
    // Slashes stay, while characters with a meaning in a URI are escaped; a raw ? in a file name
    // would otherwise start the parameters early. The bytes "/a b?.db" become
    // "file:/a%20b%3F.db?mode=ro".
    QString uri = QStringLiteral("file:") + QString::fromLatin1(FileNameCodec::encode(path).toPercentEncoding("/"))
        + QStringLiteral("?mode=ro");
    if (immutable)
        uri += QStringLiteral("&immutable=1");
    return uri;
}

QString DatabaseConnection::quotedName(const QString& name)
{
    // Names are placed in the SQL text because SQLite cannot bind an identifier. Doubling the
    // inner quotes keeps the name one token: a"b becomes "a""b".
    QString doubled = name;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

DatabaseConnection::Opened DatabaseConnection::open(const QString& path)
{
    // Frees m_name for the addDatabase() call below, and means that a refused file leaves no
    // earlier database open.
    close();
    m_path = path;
    Opened opened;
    // The guarded open: a pipe, device or link is refused before SQLite could block on it.
    const RegularFile file(path);
    const std::optional<QByteArray> header = file.isOpen() ? file.read(0, kHeaderPrefix) : std::nullopt;
    if (!file.isOpen()) {
        opened.error = tr("The file is not a regular file or cannot be read.");
        return opened;
    }
    opened.size = file.size();
    if (!header || !header->startsWith(DatabaseFileFinder::kSQLiteHeader)) {
        opened.error = tr("The file is not an SQLite database.");
        return opened;
    }
    const bool companions = FileManager::attributesOfItem(path + QStringLiteral("-wal")).has_value()
        && FileManager::attributesOfItem(path + QStringLiteral("-shm")).has_value();
    // A WAL header with -wal present but -shm missing gives true; a header that is not WAL gives
    // false, whatever lies beside the file.
    opened.immutable = isWalHeader(*header) && !companions;

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(uriForPath(path, opened.immutable));
    // QSQLITE_OPEN_URI is what makes SQLite parse the name as a URI; without it mode and immutable
    // would be part of a file name. The timeout lets a statement wait up to 250 ms for a lock
    // before it fails as busy.
    database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=250"));
    if (!database.open()) {
        opened.error = errorText(database.lastError());
        return opened;
    }
    QSqlQuery pragma(database);
    if (!pragma.exec(QStringLiteral("PRAGMA query_only = 1"))) {
        opened.error = errorText(pragma.lastError());
        return opened;
    }
    opened.tables = readTables(opened.error);
    return opened;
}

std::vector<DatabaseConnection::Table> DatabaseConnection::readTables(QString& error)
{
    std::vector<Table> tables;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The underscore is escaped because LIKE treats a bare one as any character: sqlite_sequence
    // is left out, but a user's table named sqliteX stays.
    if (!query.exec(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"))) {
        error = errorText(query.lastError());
        return tables;
    }
    while (query.next())
        tables.push_back({query.value(0).toString(), query.value(1).toString(), false});
    for (Table& table : tables) {
        // A table without rowid and a view fail to prepare a statement naming the rowid.
        QSqlQuery probe(database());
        // Preparing alone resolves the column name, so no row is read. The type is tested first,
        // so a view never reaches the probe.
        table.hasRowid = table.type == u"table"
            && probe.prepare(QStringLiteral("SELECT _rowid_ FROM %1 LIMIT 0").arg(quotedName(table.name)));
    }
    return tables;
}

QString DatabaseConnection::errorText(const QSqlError& error) const
{
    // The low byte of an extended result code is its primary code: 261 (5 + 256) is reduced to 5
    // and gets the busy text. A code that is not a number gives 0 and falls to the default.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    switch (code) {
    case kBusy:
    case kLocked:
        return tr("The database is locked by another program; it is shown again when the lock is released (%1).").arg(detail);
    case kCorrupt:
    case kNotADatabase:
        return tr("The database is damaged or not an SQLite database (%1).").arg(detail);
    case kCantOpen:
        return tr("The database cannot be opened (%1).").arg(detail);
    default:
        return detail;
    }
}

DatabaseConnection::Count DatabaseConnection::count(const Table& table)
{
    Count counted;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quotedName(table.name))) || !query.next())
        counted.error = errorText(query.lastError());
    else
        counted.rows = query.value(0).toLongLong();
    return counted;
}

DatabaseConnection::Rows DatabaseConnection::page(const PageRequest& request)
{
    const QString name = quotedName(request.table.name);
    QSqlQuery query(database());
    query.setForwardOnly(true);
    int count = request.count;
    int skip = request.firstRow;
    // Without a rowid, both fromEndOf and anchor are ignored and the page is reached by offset
    // from the start. With one, fromEndOf wins over anchor.
    const bool backwards = request.table.hasRowid && request.fromEndOf;
    if (!request.table.hasRowid) {
        query.prepare(QStringLiteral("SELECT * FROM %1 LIMIT ? OFFSET ?").arg(name));
    } else if (backwards) {
        query.prepare(QStringLiteral("SELECT _rowid_, * FROM %1 ORDER BY _rowid_ DESC LIMIT ? OFFSET ?").arg(name));
        // Cuts the page at the table's end, then counts the rows after it to skip. With 1000 rows,
        // firstRow 900 and count 50, it skips 50 and reads rows 949 down to 900; with firstRow 980
        // the count shrinks to 20 and the skip to 0.
        count = std::max(0, std::min(request.count, *request.fromEndOf - request.firstRow));
        skip = std::max(0, *request.fromEndOf - request.firstRow - count);
    } else if (request.anchor) {
        query.prepare(QStringLiteral("SELECT _rowid_, * FROM %1 WHERE _rowid_ >= ? ORDER BY _rowid_ LIMIT ? OFFSET ?").arg(name));
        query.addBindValue(request.anchor->second);
        // The anchor row itself matches >=, so the skip is the distance from it: an anchor at row
        // 200 and firstRow 250 skip 50 rows instead of 250.
        skip = request.firstRow - request.anchor->first;
    } else {
        query.prepare(QStringLiteral("SELECT _rowid_, * FROM %1 ORDER BY _rowid_ LIMIT ? OFFSET ?").arg(name));
    }
    // Placeholders are filled by position, so these two must follow the anchor's rowid and keep
    // the order LIMIT, OFFSET.
    query.addBindValue(count);
    query.addBindValue(skip);
    if (!query.exec()) {
        Rows failed;
        failed.error = errorText(query.lastError());
        return failed;
    }
    Rows rows = readRows(query, count, request.table.hasRowid);
    // The rows were read in descending order; both lists are turned round together so that
    // rowids[i] still belongs to rows[i].
    if (backwards) {
        std::reverse(rows.rows.begin(), rows.rows.end());
        std::reverse(rows.rowids.begin(), rows.rowids.end());
    }
    return rows;
}

DatabaseConnection::Rows DatabaseConnection::query(const QString& sql, int maxRows)
{
    Rows result;
    // The text is judged before it reaches SQLite, and a refusal is handed back as the result's
    // error.
    if (const std::optional<QString> refusal = ReadOnlyQuery::refusal(sql)) {
        result.error = *refusal;
        return result;
    }
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        result.error = errorText(query.lastError());
        return result;
    }
    return readRows(query, maxRows, false);
}

DatabaseConnection::Rows DatabaseConnection::readRows(QSqlQuery& query, int maxRows, bool leadingRowid)
{
    Rows result;
    const QSqlRecord record = query.record();
    // With a leading rowid, column 0 goes to rowids alone, and names, values and null bits all
    // shift down by one so that they stay aligned.
    const int first = leadingRowid ? 1 : 0;
    for (int column = first; column < record.count(); ++column)
        result.columns << record.fieldName(column);
    while (!m_cancelled && query.next()) {
        // Tested after next() has found a row, so truncated means that one more really exists:
        // exactly maxRows rows leave it false.
        if (static_cast<int>(result.rows.size()) >= maxRows) {
            result.truncated = true;
            break;
        }
        Row row;
        row.nulls.resize(record.count() - first);
        row.values.reserve(record.count() - first);
        for (int column = first; column < record.count(); ++column) {
            const QVariant value = query.value(column);
            row.nulls.setBit(column - first, value.isNull());
            row.values << displayText(value);
        }
        if (leadingRowid)
            result.rowids.push_back(query.value(0).toLongLong());
        result.rows.push_back(std::move(row));
    }
    // next() returns false both at the end and on a failure, and only lastError() tells them
    // apart. Rows read before a failure stay in the result beside the error.
    if (query.lastError().isValid())
        result.error = errorText(query.lastError());
    return result;
}

DatabaseConnection::Export DatabaseConnection::exportCsv(const QString& sql, const QString& path)
{
    Export exported;
    if (const std::optional<QString> refusal = ReadOnlyQuery::refusal(sql)) {
        exported.error = *refusal;
        return exported;
    }
    // The statement runs before the file is opened, so one that fails leaves nothing on disk.
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        exported.error = errorText(query.lastError());
        return exported;
    }
    // QSaveFile writes beside the path and renames onto it on commit: the path holds the old file or the whole new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        exported.error = file.errorString();
        return exported;
    }
    const QSqlRecord record = query.record();
    QStringList fields;
    for (int column = 0; column < record.count(); ++column)
        fields << record.fieldName(column);
    // Write results need no check here, because QSaveFile remembers a failed write and commit()
    // then returns false.
    file.write(CsvWriter::line(fields));
    while (!m_cancelled && query.next()) {
        fields.clear();
        for (int column = 0; column < record.count(); ++column)
            fields << csvText(query.value(column));
        file.write(CsvWriter::line(fields));
        ++exported.rows;
    }
    // Cancelling the write leaves any earlier file at the path as it was. The row count still
    // holds what was written up to then.
    if (m_cancelled || query.lastError().isValid()) {
        file.cancelWriting();
        exported.error = m_cancelled ? tr("The export was cancelled.") : errorText(query.lastError());
    } else if (!file.commit()) {
        exported.error = file.errorString();
    }
    return exported;
}

QString DatabaseConnection::displayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        const QString preview = QString::fromLatin1(bytes.left(kBlobPreview).toHex(' '));
        return tr("BLOB %1 bytes: %2%3").arg(bytes.size()).arg(preview, bytes.size() > kBlobPreview ? QStringLiteral(" …") : QString());
    }
    // Fifteen digits show 0.1 as 0.1, where the 17 used by csvText() give 0.10000000000000001.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    const QString text = value.toString();
    return text.size() > kTextPreview ? text.left(kTextPreview) + u'…' : text;
}

QString DatabaseConnection::csvText(const QVariant& value)
{
    if (value.isNull())
        return {};
    // The whole BLOB is written, without separators or a cut, unlike the shown preview.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toHex());
    // Seventeen significant digits are enough to read back the identical double.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}
