#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

// What the three table models share: every row stands for one directory (a
// device, an application bundle, a downloaded package), and a row dragged out
// of its table carries that directory as a file URL (text/uri-list) and as
// its plain path, so it drops into a file manager or a terminal window.
//
// After a rescan a model changes only the rows that changed (changeRows): a
// view keeps its selection, current row and scroll position, and a filter in
// front of it re-examines only those rows.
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

protected:
    // Turns the rows into rows of the next objects, announcing each step as it is made. A row stays
    // when its object is in the next list (the very object, else the first unclaimed one with the
    // same key): it is moved where the order changed, takes the next object, and is announced as
    // changed only when the two do not look the same (which keeps its cached data). The other rows
    // are removed and the new objects inserted, runs of neighbours in one step each.
    // Entry is built from an object and holds it as `object`.
    template <typename Entry, typename Object, typename KeyOf, typename LooksSame>
    void changeRows(std::vector<Entry>& rows, const std::vector<Object>& next, KeyOf keyOf, LooksSame looksSame);

private:
    // For each next object, the row that keeps it; -1 for a new one.
    template <typename Entry, typename Object, typename KeyOf>
    static std::vector<int> keptRows(const std::vector<Entry>& rows, const std::vector<Object>& next, KeyOf keyOf);
    template <typename Entry>
    void removeRowsNotKept(std::vector<Entry>& rows, std::vector<int>& origins, const std::vector<int>& kept);
};

template <typename Entry, typename Object, typename KeyOf>
std::vector<int> TWDataSourceTable::keptRows(const std::vector<Entry>& rows, const std::vector<Object>& next, KeyOf keyOf)
{
    QHash<const void*, QList<int>> byObject;
    for (int row = 0; row < int(rows.size()); ++row)
        byObject[rows[std::size_t(row)].object.get()].append(row);
    std::vector<int> kept(next.size(), -1);
    std::vector<bool> claimed(rows.size(), false);
    for (std::size_t index = 0; index < next.size(); ++index) {
        const auto same = byObject.find(next[index].get());
        if (same == byObject.end() || same->isEmpty())
            continue;
        kept[index] = same->takeFirst();
        claimed[std::size_t(kept[index])] = true;
    }
    QHash<QString, QList<int>> byKey;
    for (int row = 0; row < int(rows.size()); ++row) {
        if (!claimed[std::size_t(row)])
            byKey[std::invoke(keyOf, *rows[std::size_t(row)].object)].append(row);
    }
    for (std::size_t index = 0; index < next.size(); ++index) {
        if (kept[index] >= 0)
            continue;
        const auto same = byKey.find(std::invoke(keyOf, *next[index]));
        if (same != byKey.end() && !same->isEmpty())
            kept[index] = same->takeFirst();
    }
    return kept;
}

template <typename Entry>
void TWDataSourceTable::removeRowsNotKept(std::vector<Entry>& rows, std::vector<int>& origins, const std::vector<int>& kept)
{
    std::vector<bool> stays(rows.size(), false);
    for (const int row : kept) {
        if (row >= 0)
            stays[std::size_t(row)] = true;
    }
    for (int last = int(rows.size()) - 1; last >= 0;) {
        if (stays[std::size_t(last)]) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !stays[std::size_t(first - 1)])
            --first;
        beginRemoveRows({}, first, last);
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        origins.erase(origins.begin() + first, origins.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

template <typename Entry, typename Object, typename KeyOf, typename LooksSame>
void TWDataSourceTable::changeRows(std::vector<Entry>& rows, const std::vector<Object>& next, KeyOf keyOf, LooksSame looksSame)
{
    const std::vector<int> kept = keptRows(rows, next, keyOf);
    // The row each current row was before this change; -1 for one inserted by it.
    std::vector<int> origins(rows.size());
    std::iota(origins.begin(), origins.end(), 0);
    removeRowsNotKept(rows, origins, kept);
    const int count = int(next.size());
    for (int target = 0; target < count; ++target) {
        if (kept[std::size_t(target)] < 0) {
            int last = target;
            while (last + 1 < count && kept[std::size_t(last + 1)] < 0)
                ++last;
            beginInsertRows({}, target, last);
            rows.insert(rows.begin() + target, next.begin() + target, next.begin() + last + 1);
            origins.insert(origins.begin() + target, std::size_t(last - target + 1), -1);
            endInsertRows();
            target = last;
            continue;
        }
        // Every row before the target is in place, so the kept row is at or after it.
        const int at = int(std::find(origins.begin() + target, origins.end(), kept[std::size_t(target)]) - origins.begin());
        if (at != target) {
            beginMoveRows({}, at, at, {}, target);
            std::rotate(rows.begin() + target, rows.begin() + at, rows.begin() + at + 1);
            std::rotate(origins.begin() + target, origins.begin() + at, origins.begin() + at + 1);
            endMoveRows();
        }
        Entry& entry = rows[std::size_t(target)];
        if (entry.object == next[std::size_t(target)])
            continue;
        if (looksSame(*entry.object, *next[std::size_t(target)])) {
            entry.object = next[std::size_t(target)];
            continue;
        }
        entry = Entry(next[std::size_t(target)]);
        emit dataChanged(index(target, 0), index(target, columnCount() - 1));
    }
}
