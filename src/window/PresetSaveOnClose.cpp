#include "window/PresetSaveOnClose.h"

#include "dialogs/PresetNotices.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"

#include <QFileDialog>
#include <QFileInfo>

PresetSaveOnClose::PresetSaveOnClose(PresetInterface *store, NoticeDialog *notices, QWidget *window)
    : QObject(window)
    , store(store)
    , notices(notices)
    , window(window)
{
}

bool PresetSaveOnClose::allowsClose()
{
    if (letGo)
        return true;
    // A second close while the musician is choosing waits for their choice.
    if (asking)
        return false;
    const QString reason = store->save();
    if (reason.isEmpty())
        return true;
    ask(store->filePath(), reason);
    return false;
}

void PresetSaveOnClose::ask(const QString &path, const QString &reason)
{
    asking = true;
    NoticeDialog::Notice notice = PresetNotices::saveFailed(path, reason);
    notice.chosen = [this, path, reason](int button) {
        switch (button) {
        case PresetNotices::SaveElsewhere:
            saveElsewhere(path, reason);
            return;
        case PresetNotices::QuitWithoutSaving:
            letGo = true;
            break;
        default:
            if (path != store->filePath()) {
                saveAs(path);
                return;
            }
        }
        asking = false;
        closeWindow();
    };
    notices->show(notice);
}

// The file chosen gets the same document the preset file would have had. Cancelling the file
// dialog brings back the question it came from.
void PresetSaveOnClose::saveElsewhere(const QString &failedPath, const QString &failedReason)
{
    auto *dialog = new QFileDialog(window, "Save the Preset As", QFileInfo(store->filePath()).fileName(),
                                   "Presets (*.json)");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix("json");
    connect(dialog, &QFileDialog::fileSelected, this, &PresetSaveOnClose::saveAs);
    connect(dialog, &QFileDialog::rejected, this, [this, failedPath, failedReason] { ask(failedPath, failedReason); });
    dialog->open();
}

void PresetSaveOnClose::saveAs(const QString &path)
{
    const QString reason = PresetFile::write(path, PresetFile::documentText(store->jsonMap));
    if (!reason.isEmpty()) {
        ask(path, reason);
        return;
    }
    letGo = true;
    asking = false;
    closeWindow();
}

// Queued: the window may be deleted once closed, and the choice came from one of its buttons.
void PresetSaveOnClose::closeWindow()
{
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}
