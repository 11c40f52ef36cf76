#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

// Narrows a table to the rows whose search key holds every word of the filter
// text. The table's own model answers each row's key under SearchKeyRole,
// already normalised by searchKey; the filter text is normalised the same way,
// so matching ignores case and accents ("Ecole" finds "École"). The rows keep
// the source model's order; an empty filter shows every row.
class TWDataSourceFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    static constexpr int SearchKeyRole = Qt::UserRole + 1;

    explicit TWDataSourceFilter(QObject* parent = nullptr);

    // The fields' texts folded to lower case without accents, one field per line.
    static QString searchKey(const QStringList& fields);
    static QString normalized(const QString& text);

    const QString& filterText() const { return m_filterText; }
    void setFilterText(const QString& text);
    bool isFiltering() const { return !m_words.isEmpty(); }
    // The row of the source model behind a row of this filter; -1 for an invalid index.
    int sourceRow(const QModelIndex& index) const;
    // The row of this filter showing a row of the source model; -1 when it is filtered out.
    int rowForSourceRow(int sourceRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_filterText;
    QStringList m_words;
};
