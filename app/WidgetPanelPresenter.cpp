/*
 * Translates open and save panel options into a modal file dialog over the active window and
 * returns the first chosen path, or nothing when the user cancels. Empty options leave the
 * dialog's own defaults in place.
 */
#include "WidgetPanelPresenter.h"

#include <QApplication>
#include <QFileDialog>

namespace {

std::optional<QString> runModal(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // Keeps first() from being called on an empty list.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

}

std::optional<QString> WidgetPanelPresenter::runOpenPanel(const OpenPanelOptions& options)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("openPanel"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (options.canChooseDirectories) {
        dialog.setFileMode(QFileDialog::Directory);
        // Takes effect in directory mode, where plain files would otherwise be listed too.
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Added to the existing filter, which would lose its other flags if replaced.
    if (options.showsHiddenFiles)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!options.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, options.prompt);
    // A file dialog has no message line; its title carries the message.
    if (!options.message.isEmpty())
        dialog.setWindowTitle(options.message);
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    return runModal(dialog);
}

std::optional<QString> WidgetPanelPresenter::runSavePanel(const SavePanelOptions& options)
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("savePanel"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.message.isEmpty())
        dialog.setWindowTitle(options.message);
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    if (!options.allowedFileTypes.isEmpty()) {
        QStringList patterns;
        for (const QString& type : options.allowedFileTypes)
            patterns << QStringLiteral("*.") + type;
        // The types "png" and "jpg" become the single filter "*.png *.jpg".
        dialog.setNameFilter(patterns.join(u' '));
        // A name typed without an extension gets the first type's.
        dialog.setDefaultSuffix(options.allowedFileTypes.first());
    }
    // Follows setDirectory, so a bare name is placed in the chosen directory.
    if (!options.nameFieldStringValue.isEmpty())
        dialog.selectFile(options.nameFieldStringValue);
    return runModal(dialog);
}
