#pragma once

#include "DatabaseConnection.h"

#include <QAbstractTableModel>

// The rows of a query typed into the database viewer, as they came back from
// the database thread (at most the first kMaxRows; an export writes them all).
class DatabaseResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 10000;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(DatabaseConnection::Rows rows);
    const DatabaseConnection::Rows& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DatabaseConnection::Rows m_rows;
};
