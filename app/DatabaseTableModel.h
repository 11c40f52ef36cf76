#pragma once

#include "DatabaseConnection.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>

class DatabaseSession;

// The rows of one table or view, fetched a page at a time on the database
// thread as the view asks for them: only the pages of the rows shown are
// read, a few pages are kept, and a row not read yet shows "…" until its page
// arrives. A table with a rowid is paged by rowid ranges from the nearest row
// already seen, so scrolling on through a million rows never counts past
// them again, and a page nearer the end than any row seen is read backwards
// from the end; a view or a table without rowid by offset.
class DatabaseTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kPageRows = 200;
    static constexpr int kKeptPages = 48;
    // A page asked for further than this from the latest one is skipped when its turn comes: it has scrolled away.
    static constexpr int kStalePages = 6;

    // Pages are read through the one session, the row count through the other, so that counting a large
    // table never holds up the pages.
    DatabaseTableModel(DatabaseSession& pages, DatabaseSession& counts, DatabaseConnection::Table table,
                       QObject* parent = nullptr);

    const DatabaseConnection::Table& table() const { return m_table; }
    // Reads the first page and the row count again, forgetting every page (the file changed).
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Every page asked of the database thread so far.
    int requestedPages() const { return m_requestedPages; }

signals:
    void rowCountKnown(qint64 rows);
    // A page or the count could not be read.
    void failed(const QString& message);

private:
    struct Page {
        std::vector<DatabaseConnection::Row> rows;
    };

    void want(int page) const;
    void requestWanted();
    void request(int page);
    void pageArrived(int page, std::optional<DatabaseConnection::Rows> fetched, int generation);
    void firstPageArrived(DatabaseConnection::Rows rows, int generation);
    void countArrived(DatabaseConnection::Count count, int generation);
    void keepPage(int page, Page rows);
    // The request of the page starting at that row: from the nearest row seen before it, or backwards from
    // the end when that is nearer.
    DatabaseConnection::PageRequest requestFor(int firstRow) const;

    DatabaseSession& m_session;
    DatabaseSession& m_counts;
    DatabaseConnection::Table m_table;
    QStringList m_columns;
    int m_rows = 0;
    bool m_counted = false;
    int m_generation = 0;
    QHash<int, Page> m_pages;
    QList<int> m_pageOrder;
    // The rowid of the first row of each page seen (row → rowid).
    std::map<int, qint64> m_anchors;
    mutable QSet<int> m_wanted;
    QSet<int> m_pending;
    mutable QTimer m_requestTimer;
    std::shared_ptr<std::atomic<int>> m_latestPage = std::make_shared<std::atomic<int>>(0);
    int m_requestedPages = 0;
};
