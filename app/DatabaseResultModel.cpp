/*
 * Presents one finished query result to a Qt table view as a flat, read-only table. setRows()
 * replaces the whole result, and the other methods answer from that copy without touching the
 * database.
 */
#include "DatabaseResultModel.h"

void DatabaseResultModel::setRows(DatabaseConnection::Rows rows)
{
    // The swap must sit between the two reset calls, so that views drop their old indexes.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int DatabaseResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.rows.size());
}

int DatabaseResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.columns.size());
}

QVariant DatabaseResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const DatabaseConnection::Row& row = m_rows.rows.at(static_cast<std::size_t>(index.row()));
    if (index.column() >= row.values.size())
        return {};
    // The null bit tells a real NULL from an empty text.
    return row.nulls.testBit(index.column()) ? QStringLiteral("NULL") : row.values.at(index.column());
}

QVariant DatabaseResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers count from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_rows.columns.size() ? QVariant(m_rows.columns.at(section)) : QVariant();
}
