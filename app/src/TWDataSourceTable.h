#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <optional>

// What the three table models share: every row stands for one directory (a
// device, an application bundle, a downloaded package), and a row dragged out
// of its table carries that directory as a file URL (text/uri-list) and as
// its plain path, so it drops into a file manager or a terminal window.
class TWDataSourceTable : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // The directory the row stands for; absent for a row beyond the table or without one.
    virtual std::optional<QString> folderAtRow(int row) const = 0;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The distinct directories of the indexes' rows; none when no row has one.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
};
