#pragma once

#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "dialogs/NoticeDialog.h"

#include <QString>

// What the window tells the musician about a firmware update: the progress dialog's lines for
// each step and for the way the firmware goes, and the notices for a failed update (with the
// offer to try again slower) and for a firmware file that cannot be used.
namespace FirmwareNotices {

// The step at work, as the progress bar is named for screen readers.
QString stageName(FirmwareUpdate::Stage stage);
QString stageText(FirmwareUpdate::Stage stage, int percent = 0);
NoticeDialog::Notice failed(FirmwareUpdate::Failure failure);
// Makes the notice of a failed update offer to try again at that rate: the button of that index
// does.
constexpr int retryButton = 1;
void offerRetry(NoticeDialog::Notice &notice, double bytesPerMs);
// The progress dialog's line on the way the firmware goes and, where it is the slower one, why.
QString routeText(const DeliveryRoute &route);
// Names the file, what is wrong with it, and every folder the files belong in.
NoticeDialog::Notice fileUnusable(const QString &path, FirmwareFile::Problem problem);

}
