/*
 * Gives a window one shortcut for each of the platform's Close bindings and one for Escape; the
 * window is their parent and deletes them.
 */
#include "CloseShortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void CloseShortcuts::install(QWidget* window)
{
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close) + QList{QKeySequence(Qt::Key_Escape)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}
