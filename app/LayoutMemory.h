#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QHeaderView;
class QSplitter;
class QWidget;

// Keeps how the user arranged the window across runs: the positions of its
// splitters and the column widths of its tables, in the user defaults under
// "kLayoutSplitter.<name>" and "kLayoutColumns.<name>". Restored once the
// layout is loaded, saved a moment after each change and when the window goes.
class LayoutMemory : public QObject {
    Q_OBJECT

public:
    // The splitters and tables among the view's children, by their object names.
    LayoutMemory(QWidget* view, const QStringList& splitters, const QStringList& tables);
    ~LayoutMemory() override;

    // False when nothing was kept yet (the first run).
    bool restore();
    void save();

private:
    QList<QPointer<QSplitter>> m_splitters;
    QList<QPointer<QHeaderView>> m_headers;
    QTimer m_saveTimer;
};
