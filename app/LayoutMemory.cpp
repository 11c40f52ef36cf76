/*
 * Saves splitter and column states as byte arrays, delayed by one timer that all watched widgets
 * share. A change signal starts or restarts the timer, and its timeout calls save. Call restore
 * while the widgets are still alive, because it dereferences them unchecked; save checks them.
 */
#include "LayoutMemory.h"

#include "UserDefaults.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableView>

namespace {

// Long enough that a drag saves once, at its end.
constexpr int kSaveDelayMilliseconds = 500;

QString splitterKey(const QSplitter& splitter)
{
    return QStringLiteral("kLayoutSplitter.") + splitter.objectName();
}

// The header's parent is its table, so the table's object name ends the key.
QString columnsKey(const QHeaderView& header)
{
    return QStringLiteral("kLayoutColumns.") + header.parent()->objectName();
}

}

LayoutMemory::LayoutMemory(QWidget* view, const QStringList& splitters, const QStringList& tables)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMilliseconds);
    connect(&m_saveTimer, &QTimer::timeout, this, &LayoutMemory::save);
    for (const QString& name : splitters) {
        if (auto* splitter = view->findChild<QSplitter*>(name)) {
            m_splitters << splitter;
            // The overload without arguments keeps the set interval; start(int) would take the
            // splitter's position as milliseconds. Moves at 0, 200 and 400 ms lead to one save at
            // 900 ms.
            connect(splitter, &QSplitter::splitterMoved, &m_saveTimer, qOverload<>(&QTimer::start));
        }
    }
    for (const QString& name : tables) {
        if (auto* table = view->findChild<QTableView*>(name)) {
            m_headers << table->horizontalHeader();
            connect(table->horizontalHeader(), &QHeaderView::sectionResized, &m_saveTimer, qOverload<>(&QTimer::start));
        }
    }
}

// Catches a change whose delay has not run out yet.
LayoutMemory::~LayoutMemory()
{
    save();
}

bool LayoutMemory::restore()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    bool restored = false;
    for (const QPointer<QSplitter>& splitter : std::as_const(m_splitters)) {
        // restoreState stands before the "or", so it runs even when an earlier widget was already
        // restored.
        if (const std::optional<QByteArray> state = defaults.dataForKey(splitterKey(*splitter)))
            restored = splitter->restoreState(*state) || restored;
    }
    for (const QPointer<QHeaderView>& header : std::as_const(m_headers)) {
        if (const std::optional<QByteArray> state = defaults.dataForKey(columnsKey(*header)))
            restored = header->restoreState(*state) || restored;
    }
    // Restoring moves the splitters and columns itself: that is no change to save.
    m_saveTimer.stop();
    return restored;
}

void LayoutMemory::save()
{
    m_saveTimer.stop();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const QPointer<QSplitter>& splitter : std::as_const(m_splitters)) {
        // A widget destroyed earlier is skipped, and its last saved state stays in the defaults.
        if (splitter)
            defaults.setObject(splitter->saveState(), splitterKey(*splitter));
    }
    for (const QPointer<QHeaderView>& header : std::as_const(m_headers)) {
        if (header)
            defaults.setObject(header->saveState(), columnsKey(*header));
    }
    defaults.synchronize();
}
