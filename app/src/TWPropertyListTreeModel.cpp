/*
 * Serves a document to Qt's item views through nodes that the model indexes point at directly. A
 * reset replaces the whole tree; after that, rowCount(), index() and path lookups make a
 * container's rows the first time they need them, and hasChildren() answers without making any.
 * Each node made is also entered in a hash by path, which holds plain pointers and so must be
 * cleared whenever the tree goes. The filter decides which nodes are made at all, so the row
 * numbers count shown rows.
 */
#include "TWPropertyListTreeModel.h"

#include "TWPropertyListText.h"

#include <QThreadPool>

TWPropertyListTreeModel::TWPropertyListTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

TWPropertyListTreeModel::~TWPropertyListTreeModel()
{
    retireDocument();
}

void TWPropertyListTreeModel::retireDocument()
{
    // The hash points into the tree, so it is emptied before the nodes are given away.
    m_nodesByPath.clear();
    if (!m_root && !m_document.isValid())
        return;
    // Freeing a large document takes milliseconds: it goes on the thread pool, moved out of reach first so
    // that the pool's task drops the last reference.
    struct Retired {
        std::unique_ptr<Node> root;
        QVariant document;
    };
    // The shared pointer keeps the lambda below copyable although the tree has a single owner.
    auto retired = std::make_shared<Retired>(Retired{std::move(m_root), std::move(m_document)});
    m_document = QVariant();
    QThreadPool::globalInstance()->start([retired] {
        // Emptied explicitly, so that the freeing happens here even if the caller's own pointer to
        // the holder is the last to go.
        retired->root.reset();
        retired->document = QVariant();
    });
}

void TWPropertyListTreeModel::setDocument(const QVariant& document, std::shared_ptr<const TWPropertyListSearch::Result> filter)
{
    // Indexes held by views contain node pointers, so the old nodes may go only within a reset.
    beginResetModel();
    retireDocument();
    m_document = document;
    m_filter = std::move(filter);
    // A result for empty text has nothing in shown and would hide the whole document, so it counts
    // as no filter.
    const bool everything = !m_filter || m_filter->text.isEmpty();
    // The root is in shown as soon as anything matched, being above every other value. A search
    // without matches therefore leaves the model with no rows.
    if (document.isValid() && (everything || m_filter->shown.contains(TWPropertyListText::rootPath()))) {
        m_root = std::make_unique<Node>();
        m_root->key = TWPropertyListText::rootPath();
        m_root->path = m_root->key;
        m_root->value = document;
        m_root->insideMatch = everything || m_filter->matched.contains(m_root->path);
        m_nodesByPath.insert(m_root->path, m_root.get());
    }
    endResetModel();
}

TWPropertyListTreeModel::Node* TWPropertyListTreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

void TWPropertyListTreeModel::makeChildren(Node& node) const
{
    if (node.childrenMade)
        return;
    // Set for simple values too, and even if the filter leaves no row, so the value is gone
    // through once.
    node.childrenMade = true;
    if (node.value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap& entries = *static_cast<const QVariantMap*>(node.value.constData());
        // Outside a match the filter may drop most entries, so no room is set aside for them.
        node.children.reserve(node.insideMatch ? size_t(entries.size()) : 0);
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            addChild(node, entry.key(), TWPropertyListText::childPath(node.path, entry.key()), entry.value());
    } else if (node.value.typeId() == QMetaType::QVariantList) {
        const QVariantList& elements = *static_cast<const QVariantList*>(node.value.constData());
        node.children.reserve(node.insideMatch ? size_t(elements.size()) : 0);
        for (qsizetype index = 0; index < elements.size(); ++index) {
            const QString path = TWPropertyListText::childPath(node.path, index);
            // The label is what the path adds to the parent's: "root.items[3]" without the 10
            // characters of "root.items" leaves "[3]".
            addChild(node, path.mid(node.path.size()), path, elements[index]);
        }
    }
}

void TWPropertyListTreeModel::addChild(Node& node, const QString& key, const QString& path, const QVariant& value) const
{
    // The filter can be null here only when insideMatch is true, because without a filter the root
    // has it set and each child inherits it.
    if (!node.insideMatch && !m_filter->shown.contains(path))
        return;
    auto child = std::make_unique<Node>();
    child->parent = &node;
    // The position among the rows made, not in the document: if element 7 is the first one shown,
    // its row is 0.
    child->row = int(node.children.size());
    child->key = key;
    child->path = path;
    child->value = value;
    child->insideMatch = node.insideMatch || m_filter->matched.contains(path);
    // The pointer is taken before the move empties child. It stays valid when the vector grows,
    // since the nodes themselves do not move.
    m_nodesByPath.insert(path, child.get());
    node.children.push_back(std::move(child));
}

QString TWPropertyListTreeModel::keyPath(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node ? node->path : QString();
}

QVariant TWPropertyListTreeModel::valueAt(const QModelIndex& index) const
{
    const Node* node = nodeOf(index);
    return node ? node->value : QVariant();
}

QModelIndex TWPropertyListTreeModel::indexForPath(const QString& path) const
{
    Node* node = m_nodesByPath.value(path);
    if (!node)
        node = descendTo(path);
    return node ? createIndex(node->row, KeyColumn, node) : QModelIndex();
}

TWPropertyListTreeModel::Node* TWPropertyListTreeModel::descendTo(const QString& path) const
{
    // A child's path is its parent's with ".key", ["key"] or [index] after it.
    const auto leadsTo = [&path](const QString& step) {
        // The next character must begin a new step, so "root.item" does not count as lying above
        // "root.items[3]".
        return path.size() > step.size() && path.startsWith(step) && (path[step.size()] == u'.' || path[step.size()] == u'[');
    };
    Node* node = nullptr;
    // Tries ever shorter beginnings of the path. For "root.items[3].name" these are
    // "root.items[3]", "root.items" and "root". A cut inside a quoted key matches no row and is
    // passed over.
    for (qsizetype end = path.size() - 1; end > 0 && !node; --end) {
        if (path[end] == u'.' || path[end] == u'[')
            node = m_nodesByPath.value(path.left(end));
    }
    // Each round makes one level of rows, then looks the path up again. It ends with null when no
    // child leads on, as for a path that is absent or filtered out.
    while (node && node->path != path) {
        makeChildren(*node);
        if (Node* found = m_nodesByPath.value(path))
            return found;
        Node* next = nullptr;
        for (const std::unique_ptr<Node>& child : node->children) {
            if (leadsTo(child->path)) {
                next = child.get();
                break;
            }
        }
        node = next;
    }
    return node;
}

QModelIndex TWPropertyListTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    Node* parentNode = nodeOf(parent);
    // The invalid index stands for the space above the tree, which holds the root as its single
    // row.
    if (!parentNode)
        return row == 0 && m_root ? createIndex(0, column, m_root.get()) : QModelIndex();
    makeChildren(*parentNode);
    if (size_t(row) >= parentNode->children.size())
        return {};
    return createIndex(row, column, parentNode->children[size_t(row)].get());
}

QModelIndex TWPropertyListTreeModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    if (!node || !node->parent)
        return {};
    return createIndex(node->parent->row, KeyColumn, node->parent);
}

int TWPropertyListTreeModel::rowCount(const QModelIndex& parent) const
{
    // Rows hang under the key column alone, which agrees with parent() returning indexes in that
    // column.
    if (parent.isValid() && parent.column() != KeyColumn)
        return 0;
    Node* node = nodeOf(parent);
    if (!node)
        return m_root ? 1 : 0;
    // The rows are made before they are counted, so a view never sees the number change and no
    // insert signals are needed.
    makeChildren(*node);
    return int(node->children.size());
}

int TWPropertyListTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TWPropertyListTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != KeyColumn)
        return false;
    const Node* node = nodeOf(parent);
    if (!node)
        return m_root != nullptr;
    // Once rows exist their number is exact; until then the answer comes from the value, so that
    // drawing an expander does not build the level below.
    if (node->childrenMade)
        return !node->children.empty();
    // Outside a match a container is a row only because a match lies inside it.
    return TWPropertyListText::childCount(node->value) > 0;
}

QVariant TWPropertyListTreeModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (!node || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (index.column()) {
    case KeyColumn:
        // The tooltip gives the full path where the cell shows just the last step; the other
        // columns use the same text for both roles.
        return role == Qt::ToolTipRole ? node->path : node->key;
    case TypeColumn:
        return TWPropertyListText::typeName(node->value);
    case ValueColumn:
        return TWPropertyListText::summary(node->value);
    default:
        return {};
    }
}

QVariant TWPropertyListTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case KeyColumn:
        return tr("Key");
    case TypeColumn:
        return tr("Type");
    case ValueColumn:
        return tr("Value");
    default:
        return {};
    }
}
