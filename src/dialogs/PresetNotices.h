#pragma once

#include "dialogs/NoticeDialog.h"

#include <QString>

// What the window tells the musician about the preset file: that it gave no preset and the
// factory settings were loaded instead, and that it could not be saved on close.
namespace PresetNotices {

// The buttons of saveFailed(), left to right.
enum SaveChoice { TryAgain, SaveElsewhere, QuitWithoutSaving };

// keptCopy: where the damaged file was set aside; empty when it was not.
NoticeDialog::Notice factoryPresetLoaded(const QString &path, const QString &reason, const QString &keptCopy);
NoticeDialog::Notice saveFailed(const QString &path, const QString &reason);

}
