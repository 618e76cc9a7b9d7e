/*
 * Opens a save dialog over the window that deletes itself when it closes and reports the chosen
 * path, or a cancel, through the callbacks.
 */
#include "window/PresetPathChooser.h"

#include <QFileDialog>
#include <QFileInfo>

void PresetPathChooser::ask(QWidget *window, const QString &suggested,
                            const std::function<void(const QString &path)> &chosen, const std::function<void()> &cancelled)
{
    auto *dialog = new QFileDialog(window, "Save the Preset As", QFileInfo(suggested).fileName(), "Presets (*.json)");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets ".json".
    dialog->setDefaultSuffix("json");
    QObject::connect(dialog, &QFileDialog::fileSelected, window, chosen);
    QObject::connect(dialog, &QFileDialog::rejected, window, cancelled);
    dialog->open();
}
