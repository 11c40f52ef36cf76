/*
 * Lays a label over the viewport of a table and shows it while the table's model has no rows.
 * Changes of the model's rows lead to update, which asks the callback for a text and then calls
 * place; a resize of the viewport calls place alone. The model connected is the one the table has
 * at construction, so it must be set before.
 */
#include "TablePlaceholder.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QLabel>
#include <QTableView>

TablePlaceholder::TablePlaceholder(QTableView* table, std::function<QString()> text, QObject* parent)
    : QObject(parent)
    , m_table(table)
    , m_label(new QLabel(table->viewport()))
    , m_text(std::move(text))
{
    m_label->setObjectName(table->objectName() + QStringLiteral("Placeholder"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setForegroundRole(QPalette::PlaceholderText);
    // Clicks go through the label to the table beneath.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    table->viewport()->installEventFilter(this);
    connectModel();
    update();
}

QString TablePlaceholder::shownText() const
{
    return m_label && !m_label->isHidden() ? m_label->text() : QString();
}

void TablePlaceholder::connectModel()
{
    QAbstractItemModel* model = m_table ? m_table->model() : nullptr;
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &TablePlaceholder::update);
    connect(model, &QAbstractItemModel::layoutChanged, this, &TablePlaceholder::update);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TablePlaceholder::update);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TablePlaceholder::update);
}

void TablePlaceholder::update()
{
    if (!m_table || !m_label)
        return;
    const bool empty = !m_table->model() || m_table->model()->rowCount() == 0;
    // The callback is asked while the table is empty, so it may take that for granted.
    const QString text = empty ? m_text() : QString();
    m_label->setText(text);
    m_label->setHidden(text.isEmpty());
    // The table itself tells assistive technology why it is empty.
    m_table->setAccessibleDescription(text);
    place();
}

void TablePlaceholder::place()
{
    // A margin of 12 on each side: a viewport of 300 by 200 gives a label of 276 by 176.
    if (m_table && m_label)
        m_label->setGeometry(m_table->viewport()->rect().adjusted(12, 12, -12, -12));
}

bool TablePlaceholder::eventFilter(QObject* watched, QEvent* event)
{
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}
