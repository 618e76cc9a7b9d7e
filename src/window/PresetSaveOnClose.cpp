#include "window/PresetSaveOnClose.h"

#include "dialogs/PresetNotices.h"
#include "preset/PresetInterface.h"
#include "window/PresetPathChooser.h"

#include <QWidget>

PresetSaveOnClose::PresetSaveOnClose(PresetInterface *store, NoticeDialog *notices, QWidget *window)
    : QObject(window)
    , store(store)
    , notices(notices)
    , window(window)
{
    connect(store, &PresetInterface::signalSaved, this, [this] {
        if (closeWhenSaved) {
            closeWhenSaved = false;
            closeWindow();
        }
    });
}

bool PresetSaveOnClose::allowsClose()
{
    if (letGo)
        return true;
    // A second close while the musician is choosing waits for their choice.
    if (asking || (closeWhenSaved && store->isChangedElsewhere()))
        return false;
    closeWhenSaved = false;
    const QString reason = store->save();
    if (reason.isEmpty())
        return true;
    // Another program has changed the file: the musician is asked whose preset counts, and the
    // window closes once the file holds it.
    if (store->isChangedElsewhere()) {
        closeWhenSaved = true;
        return false;
    }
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

// The file chosen gets the same document the preset file would have had, and is the preset file
// from then on. Cancelling the file dialog brings back the question it came from.
void PresetSaveOnClose::saveElsewhere(const QString &failedPath, const QString &failedReason)
{
    PresetPathChooser::ask(
        window, store->filePath(), [this](const QString &path) { saveAs(path); },
        [this, failedPath, failedReason] { ask(failedPath, failedReason); });
}

void PresetSaveOnClose::saveAs(const QString &path)
{
    const QString reason = store->saveAs(path);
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
