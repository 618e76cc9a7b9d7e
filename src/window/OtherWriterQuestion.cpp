/*
 * Waits for the store's report that the preset file changed elsewhere, then shows a notice and
 * acts on the button picked. Reloading is recorded as one history step, hands the reloaded preset
 * to the window and restarts the send delay. Saving elsewhere asks for a path, and a cancel or
 * failed save asks the same question again. Any other button keeps the musician's own preset.
 */
#include "window/OtherWriterQuestion.h"

#include "dialogs/PresetNotices.h"
#include "preset/PresetInterface.h"
#include "window/PresetHistory.h"
#include "window/PresetPathChooser.h"

#include <QWidget>

OtherWriterQuestion::OtherWriterQuestion(PresetInterface *store, PresetHistory *history, NoticeDialog *notices,
                                         QWidget *window)
    : QObject(window)
    , store(store)
    , history(history)
    , notices(notices)
    , window(window)
{
    connect(store, &PresetInterface::signalChangedElsewhere, this, &OtherWriterQuestion::ask);
}

void OtherWriterQuestion::ask(const QString &path)
{
    NoticeDialog::Notice notice = PresetNotices::changedElsewhere(path);
    // The path is captured by value, so each notice that asks again names the same file.
    notice.chosen = [this, path](int button) {
        switch (button) {
        case PresetNotices::ReloadTheirs:
            reloadTheirs();
            break;
        case PresetNotices::SaveMineElsewhere:
            saveMineElsewhere(path);
            break;
        default:
            store->keepMine();
        }
    };
    notices->show(notice);
}

void OtherWriterQuestion::reloadTheirs()
{
    // The window is told only after the reload has run inside the recorded step.
    history->recordAsOneStep([this] { store->reloadFromFile(); });
    emit presetReloaded(store->preset());
    store->restartSendDelay();
}

// A file that cannot be written is told as a failed save; cancelling, or a failure, leaves the
// question open.
void OtherWriterQuestion::saveMineElsewhere(const QString &path)
{
    PresetPathChooser::ask(
        window, path,
        [this, path](const QString &chosen) {
            const QString reason = store->saveAs(chosen);
            // An empty reason means the save succeeded, and the question ends.
            if (reason.isEmpty())
                return;
            NoticeDialog::Notice notice = PresetNotices::notSavedIn(chosen, reason);
            notice.chosen = [this, path](int) { ask(path); };
            notices->show(notice);
        },
        [this, path] { ask(path); });
}
