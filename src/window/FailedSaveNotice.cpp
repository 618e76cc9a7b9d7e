/*
 * Turns the store's save signals into notices and a title cue. A failure is told only when its
 * reason differs from the one last told, and a successful save clears that memory. The notice's
 * buttons lead to another save, to the same file or a chosen one.
 */
#include "window/FailedSaveNotice.h"

#include "dialogs/PresetNotices.h"
#include "preset/PresetInterface.h"
#include "window/PresetPathChooser.h"

#include <QWidget>

const QString FailedSaveNotice::behindTitle = QStringLiteral(" \u2013 preset not saved");

// showBehind rebuilds the title from the text captured here.
FailedSaveNotice::FailedSaveNotice(PresetInterface *store, NoticeDialog *notices, QWidget *window)
    : QObject(window)
    , store(store)
    , notices(notices)
    , window(window)
    , title(window->windowTitle())
{
    connect(store, &PresetInterface::signalSaveFailed, this, &FailedSaveNotice::failed);
    connect(store, &PresetInterface::signalSaved, this, [this] { toldReason.clear(); });
    connect(store, &PresetInterface::signalFileBehindChanged, this, &FailedSaveNotice::showBehind);
}

void FailedSaveNotice::failed(const QString &path, const QString &reason)
{
    // Compared by text: two failures in a row with the same reason give one notice.
    if (reason == toldReason)
        return;
    toldReason = reason;
    tell(path, reason);
}

void FailedSaveNotice::tell(const QString &path, const QString &reason)
{
    NoticeDialog::Notice notice = PresetNotices::saveFailedWhileRunning(path, reason);
    notice.chosen = [this](int button) {
        if (button == PresetNotices::TryAgainNow)
            tryAgain();
        else if (button == PresetNotices::SaveElsewhereNow)
            saveElsewhere();
    };
    notices->show(notice);
}

// Asked for by the musician: a failure is told again, whatever its kind. A file another program
// has changed meanwhile is asked about instead (OtherWriterQuestion).
void FailedSaveNotice::tryAgain()
{
    const QString reason = store->save();
    // An empty reason is success.
    if (!reason.isEmpty() && !store->isChangedElsewhere())
        tell(store->filePath(), reason);
}

void FailedSaveNotice::saveElsewhere()
{
    PresetPathChooser::ask(
        window, store->filePath(),
        [this](const QString &path) {
            // Failures here are told directly, without the repeated-reason check in failed().
            const QString reason = store->saveAs(path);
            if (!reason.isEmpty())
                tell(path, reason);
        },
        [] {});
}

// With behind false, the captured title is set back unchanged.
void FailedSaveNotice::showBehind(bool behind)
{
    window->setWindowTitle(behind ? title + behindTitle : title);
}
