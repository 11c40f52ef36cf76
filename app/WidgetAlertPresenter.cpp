/*
 * Shows an alert as a modal message box and returns the position of the clicked button among the
 * given titles.
 */
#include "WidgetAlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

std::optional<qsizetype> WidgetAlertPresenter::runModal(const AlertOptions& alert)
{
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("alert"));
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    QList<QAbstractButton*> buttons;
    // The first title accepts and becomes the default button; the rest reject.
    for (const QString& title : alert.buttonTitles)
        buttons << box.addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));

    box.exec();
    // Searched in the order of the titles, since the box may arrange its buttons by role; no
    // listed button gives -1, hence no value.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    if (chosen < 0)
        return std::nullopt;
    return chosen;
}
