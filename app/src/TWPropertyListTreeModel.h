#pragma once

#include "TWPropertyListSearch.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QVariant>

#include <memory>
#include <vector>

// A property-list document as a read-only tree of key, type and value, with
// the document's top value as the one top row ("root"). Rows are made when a
// view first asks for a container's children, so a large document costs only
// what is shown. With a search result only its matches, the containers above
// them and everything inside a match are rows.
class TWPropertyListTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { KeyColumn, TypeColumn, ValueColumn, ColumnCount };

    explicit TWPropertyListTreeModel(QObject* parent = nullptr);
    ~TWPropertyListTreeModel() override;

    // Shows the document (an invalid value: nothing), filtered by the search result when one is given.
    void setDocument(const QVariant& document, std::shared_ptr<const TWPropertyListSearch::Result> filter = nullptr);
    const QVariant& document() const { return m_document; }
    const std::shared_ptr<const TWPropertyListSearch::Result>& filter() const { return m_filter; }

    // The key path of a row ("root.items[3].name"); empty for none.
    QString keyPath(const QModelIndex& index) const;
    // The value of a row; invalid for none.
    QVariant valueAt(const QModelIndex& index) const;
    // The row of a key path; the rows of the containers on the way are made when they were not yet.
    QModelIndex indexForPath(const QString& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node {
        Node* parent = nullptr;
        int row = 0;
        QString key;
        QString path;
        QVariant value;
        // The node matched the search, or a container above it did: all it holds is shown.
        bool insideMatch = false;
        bool childrenMade = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    // Drops the rows and the document, freeing them off the main thread.
    void retireDocument();
    Node* nodeOf(const QModelIndex& index) const;
    // Makes the node's rows on first use.
    void makeChildren(Node& node) const;
    void addChild(Node& node, const QString& key, const QString& path, const QVariant& value) const;
    // The node of the path, found from the nearest row made so far above it.
    Node* descendTo(const QString& path) const;

    QVariant m_document;
    std::shared_ptr<const TWPropertyListSearch::Result> m_filter;
    // Rows are made lazily from const accessors, so the tree and its index by path are mutable.
    mutable std::unique_ptr<Node> m_root;
    mutable QHash<QString, Node*> m_nodesByPath;
};
