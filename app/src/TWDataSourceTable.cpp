/*
 * Makes table rows draggable and builds what a drag carries, both from the folderAtRow that a
 * concrete model supplies. The folder is asked for again when the drag data is built, so a row
 * that has lost it since flags was called is left out.
 */
#include "TWDataSourceTable.h"

#include <QList>
#include <QMimeData>
#include <QSet>
#include <QUrl>

Qt::ItemFlags TWDataSourceTable::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.isValid() && folderAtRow(index.row()) ? flags | Qt::ItemIsDragEnabled : flags;
}

QStringList TWDataSourceTable::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* TWDataSourceTable::mimeData(const QModelIndexList& indexes) const
{
    QList<QUrl> urls;
    QStringList paths;
    // A selected row can arrive as one index per column: three cells of row 4 add its folder once.
    QSet<int> rows;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || rows.contains(index.row()))
            continue;
        rows.insert(index.row());
        if (const std::optional<QString> folder = folderAtRow(index.row())) {
            urls << QUrl::fromLocalFile(*folder);
            paths << *folder;
        }
    }
    if (urls.isEmpty())
        return nullptr;
    // The caller takes ownership of this object.
    auto* data = new QMimeData;
    data->setUrls(urls);
    data->setText(paths.join(u'\n'));
    return data;
}

Qt::DropActions TWDataSourceTable::supportedDragActions() const
{
    return Qt::CopyAction | Qt::LinkAction;
}
