#pragma once

#include "dialogs/NoticeDialog.h"

#include <QString>
#include <QStringList>

// What the window tells the musician about the preset file: that it gave no preset and the
// factory settings were loaded instead, that values were brought into their range, that it
// could not be saved (while the editor runs, and on close), that another program changed it,
// that it moved, that a copy of it was kept, and that another editor holds it.
namespace PresetNotices {

// The buttons of saveFailed(), left to right.
enum SaveChoice { TryAgain, SaveElsewhere, QuitWithoutSaving };
// The buttons of saveFailedWhileRunning(), left to right.
enum RunningSaveChoice { TryAgainNow, SaveElsewhereNow, Later };
// The buttons of changedElsewhere(), left to right.
enum OtherWriterChoice { ReloadTheirs, KeepMine, SaveMineElsewhere };
// The buttons of goodCopyFound(), left to right.
enum CopyChoice { UseTheCopy, FactorySettings };

// A reason as a sentence of its own: system messages come without the full stop.
QString sentence(const QString &reason);

// keptCopy: where the damaged file was set aside; empty when it was not.
NoticeDialog::Notice factoryPresetLoaded(const QString &path, const QString &reason, const QString &keptCopy);
NoticeDialog::Notice saveFailed(const QString &path, const QString &reason);
NoticeDialog::Notice saveFailedWhileRunning(const QString &path, const QString &reason);
// A file of the musician's choice could not be written.
NoticeDialog::Notice notSavedIn(const QString &path, const QString &reason);
NoticeDialog::Notice changedElsewhere(const QString &path);
// The preset file held values outside their keys' domains; keptCopy: the file as it was, empty
// when it could not be kept yet.
NoticeDialog::Notice broughtIntoDomain(const QString &path, const QStringList &keys, const QString &keptCopy);
// A file opened or imported held such values; the file itself is left as it is.
NoticeDialog::Notice openedWithValuesBroughtIn(const QString &path, const QStringList &keys);
NoticeDialog::Notice locationChanged(const QString &from, const QString &to, const QString &keptAside);
NoticeDialog::Notice goodCopyFound(const QString &path, const QString &reason, const QString &copy);
NoticeDialog::Notice heldByAnotherEditor(const QString &path);

}
