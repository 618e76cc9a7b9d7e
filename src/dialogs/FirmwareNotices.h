#pragma once

#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "dialogs/NoticeDialog.h"

#include <QString>

// What the window tells the musician about a firmware update: the progress dialog's line for
// each step, and the notices for a failed update and for a firmware file that cannot be used.
namespace FirmwareNotices {

// The step at work, as the progress bar is named for screen readers.
QString stageName(FirmwareUpdate::Stage stage);
QString stageText(FirmwareUpdate::Stage stage, int percent = 0);
NoticeDialog::Notice failed(FirmwareUpdate::Failure failure);
// Names the file, what is wrong with it, and every folder the files belong in.
NoticeDialog::Notice fileUnusable(const QString &path, FirmwareFile::Problem problem);

}
