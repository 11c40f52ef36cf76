/*
 * Feeds a Qt view the rows of one table from a cache of 200-row pages, so the main thread never
 * reads the file. data() answers from the cache or notes the missing page; a zero timer turns the
 * noted pages into calls on the page session, and their answers enter the cache and are announced
 * with dataChanged. reload() starts a new generation, and answers of an older one are dropped. The
 * row count comes from the second session and may arrive before or after the first page.
 */
#include "DatabaseTableModel.h"

#include "DatabaseSession.h"

#include <QColor>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

DatabaseTableModel::DatabaseTableModel(DatabaseSession& pages, DatabaseSession& counts, DatabaseConnection::Table table,
                                       QObject* parent)
    : QAbstractTableModel(parent)
    , m_session(pages)
    , m_counts(counts)
    , m_table(std::move(table))
{
    // The pages the view asked for while painting are requested together after the paint.
    m_requestTimer.setSingleShot(true);
    m_requestTimer.setInterval(0);
    connect(&m_requestTimer, &QTimer::timeout, this, &DatabaseTableModel::requestWanted);
    reload();
}

void DatabaseTableModel::reload()
{
    // Answers still on their way carry the old number and are dropped on arrival. They return
    // before clearing their m_pending entry, so the set is emptied here; otherwise those pages
    // could not be asked for again.
    const int generation = ++m_generation;
    m_pending.clear();
    m_wanted.clear();
    m_counted = false;
    // The cached pages stay until this one arrives, so the view goes on showing the old rows
    // meanwhile.
    const DatabaseConnection::PageRequest first{m_table, 0, kPageRows, std::nullopt, std::nullopt};
    ++m_requestedPages;
    m_session.perform(this, [this, first, generation](DatabaseConnection& connection) {
        DatabaseConnection::Rows rows = connection.page(first);
        return [this, rows = std::move(rows), generation]() mutable { firstPageArrived(std::move(rows), generation); };
    });
    m_counts.perform(this, [this, table = m_table, generation](DatabaseConnection& connection) {
        const DatabaseConnection::Count count = connection.count(table);
        return [this, count, generation] { countArrived(count, generation); };
    });
}

void DatabaseTableModel::firstPageArrived(DatabaseConnection::Rows rows, int generation)
{
    if (generation != m_generation)
        return;
    if (!rows.error.isEmpty()) {
        emit failed(rows.error);
        return;
    }
    beginResetModel();
    m_columns = rows.columns;
    m_pages.clear();
    m_pageOrder.clear();
    m_anchors.clear();
    if (!rows.rowids.empty())
        m_anchors.emplace(0, rows.rowids.front());
    // Until the count arrives the table has the rows of its first page, or keeps its old count on a reload.
    if (!m_counted)
        m_rows = std::max(m_rows, static_cast<int>(rows.rows.size()));
    keepPage(0, Page{std::move(rows.rows)});
    endResetModel();
}

void DatabaseTableModel::countArrived(DatabaseConnection::Count count, int generation)
{
    if (generation != m_generation)
        return;
    m_counted = true;
    if (!count.error.isEmpty()) {
        emit failed(count.error);
        return;
    }
    // A view's rows beyond a whole int are not shown; a table that large cannot be scrolled anyway.
    const int rows = static_cast<int>(std::min<qint64>(count.rows, std::numeric_limits<int>::max()));
    if (rows != m_rows) {
        // A reset, not an insertion: the view's headers then take a million rows at once instead of one by
        // one, and the view keeps its scroll position; the pages kept stay valid.
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // Sent even when the number is unchanged, and with the full 64-bit count where m_rows was
    // capped.
    emit rowCountKnown(count.rows);
}

int DatabaseTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatabaseTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DatabaseTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_columns.size() ? QVariant(m_columns.at(section)) : QVariant();
}

QVariant DatabaseTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole
                             && role != Qt::FontRole))
        return {};
    // Row 450 lies in page 2, at position 50 of it.
    const int page = index.row() / kPageRows;
    const auto found = m_pages.constFind(page);
    if (found == m_pages.constEnd()) {
        // Only the display role asks for the page; the other roles get an empty answer until it is
        // there.
        if (role == Qt::DisplayRole)
            want(page);
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("…")) : QVariant();
    }
    const std::vector<DatabaseConnection::Row>& rows = found->rows;
    const std::size_t row = static_cast<std::size_t>(index.row() % kPageRows);
    if (row >= rows.size() || index.column() >= rows[row].values.size())
        return {};
    const bool isNull = rows[row].nulls.testBit(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return isNull ? QStringLiteral("NULL") : rows[row].values.at(index.column());
    case Qt::ForegroundRole:
        return isNull ? QVariant(QPalette().color(QPalette::Disabled, QPalette::Text)) : QVariant();
    default: {
        if (!isNull)
            return {};
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    }
}

void DatabaseTableModel::want(int page) const
{
    // Each cell painted from a missing page comes through here; the two sets reduce that to one
    // request.
    if (m_pending.contains(page) || m_wanted.contains(page))
        return;
    m_wanted.insert(page);
    m_requestTimer.start();
}

void DatabaseTableModel::requestWanted()
{
    const QSet<int> wanted = std::exchange(m_wanted, {});
    for (const int page : wanted)
        request(page);
}

void DatabaseTableModel::request(int page)
{
    m_pending.insert(page);
    // Shared with the queued calls through a shared_ptr, so the worker reads the atomic without
    // touching the model, which may be gone by then.
    m_latestPage->store(page);
    ++m_requestedPages;
    const DatabaseConnection::PageRequest pageRequest = requestFor(page * kPageRows);
    const int generation = m_generation;
    m_session.perform(this, [this, pageRequest, page, generation, latest = m_latestPage](DatabaseConnection& connection) {
        std::optional<DatabaseConnection::Rows> rows;
        // Compared when the call's turn comes, not when it was queued. With page 40 the latest
        // asked for, a waiting page 3 is 37 away and skipped, while page 36 is 4 away and read.
        if (std::abs(latest->load() - page) <= kStalePages)
            rows = connection.page(pageRequest);
        return [this, page, rows = std::move(rows), generation]() mutable { pageArrived(page, std::move(rows), generation); };
    });
}

void DatabaseTableModel::pageArrived(int page, std::optional<DatabaseConnection::Rows> fetched, int generation)
{
    if (generation != m_generation)
        return;
    // Removed before the checks below, so that a skipped or failed page can be requested again.
    m_pending.remove(page);
    // A skipped page is asked for again if the view shows it once more.
    if (!fetched)
        return;
    DatabaseConnection::Rows& rows = *fetched;
    if (!rows.error.isEmpty()) {
        emit failed(rows.error);
        return;
    }
    const int firstRow = page * kPageRows;
    if (!rows.rowids.empty())
        m_anchors.emplace(firstRow, rows.rowids.front());
    const int shown = static_cast<int>(rows.rows.size());
    keepPage(page, Page{std::move(rows.rows)});
    // Page 3 starts at row 600: with 200 rows and m_rows at 650 the signal covers 600 to 649. An
    // empty page counts as one row, so its first placeholder is still repainted.
    const int last = std::min(firstRow + std::max(shown, 1), m_rows) - 1;
    if (last >= firstRow)
        emit dataChanged(index(firstRow, 0), index(last, std::max(0, columnCount() - 1)));
}

void DatabaseTableModel::keepPage(int page, Page rows)
{
    m_pages.insert(page, std::move(rows));
    // Moves a page that came again to the newest end. The 49th page drops the one that arrived
    // longest ago, even if it was looked at since.
    m_pageOrder.removeOne(page);
    m_pageOrder.append(page);
    while (m_pageOrder.size() > kKeptPages)
        m_pages.remove(m_pageOrder.takeFirst());
}

DatabaseConnection::PageRequest DatabaseTableModel::requestFor(int firstRow) const
{
    DatabaseConnection::PageRequest pageRequest{m_table, firstRow, kPageRows, std::nullopt, std::nullopt};
    if (!m_table.hasRowid)
        return pageRequest;
    // The entry before upper_bound is the last anchor at or before firstRow. With anchors at 0 and
    // 400 and firstRow 1000 that is 400, leaving 600 rows to skip.
    auto after = m_anchors.upper_bound(firstRow);
    int skipped = firstRow;
    if (after != m_anchors.begin()) {
        --after;
        pageRequest.anchor = std::make_pair(after->first, after->second);
        skipped = firstRow - after->first;
    }
    // The distance to the end is known only after the count. With 1400 rows, 400 remain from row
    // 1000, fewer than the 600 to skip, so the page is read from the end.
    if (m_counted && m_rows - firstRow < skipped)
        pageRequest.fromEndOf = m_rows;
    return pageRequest;
}
