/*
 * Builds the texts of the firmware update's dialogs and notices from fixed tables: each stage's
 * name and progress line, a failure's headline and message, the retry offer added to a failure
 * notice, the route line, and the notice for an unusable file. Failures and file problems are
 * found by scanning their tables; a value with no entry leaves the notice's defaults in place. A
 * failure whose entry has a reconnect phrase gets the bootloader sentence, with that phrase filled
 * in, after its message.
 */
#include "dialogs/FirmwareNotices.h"

#include "device/DeliveryText.h"

#include <QFileInfo>

namespace {

using Stage = FirmwareUpdate::Stage;
using Failure = FirmwareUpdate::Failure;
using Problem = FirmwareFile::Problem;

// The way back for a controller left in its bootloader, which keeps waiting for firmware; %1 says
// how to make it connect again.
const char kInBootloader[] =
    "The N-Plank stays in its bootloader and keeps waiting for firmware: %1 and choose UPDATE when the editor asks.";
const char kReplug[] = "unplug it, plug it in again";

struct FailureText
{
    Failure failure;
    const char *headline;
    const char *message;
    const char *reconnect; // the way back from the bootloader, if it is left there
};

// BootloaderNotReached has no reconnect phrase because its own message already says how to start
// again.
const FailureText kFailureTexts[] = {
    {Failure::BootloaderNotReached, "The N-Plank did not restart",
     "It did not answer from its bootloader in time, so no firmware was sent. Unplug it, plug it in again "
     "and choose the update again (UPDATE when the editor asks, or Hardware > Load/Reload Firmware...).", nullptr},
    {Failure::Disconnected, "The N-Plank was disconnected", "The firmware was being sent when the N-Plank went away.", "plug it in again"},
    {Failure::DeliveryStalled, "The firmware stopped going out", "The MIDI port took no more of the firmware.", kReplug},
    {Failure::NewFirmwareNotStarted, "The new firmware did not start",
     "The N-Plank did not answer with the new firmware in time.", kReplug},
    {Failure::BackInBootloader, "The new firmware did not start",
     "The N-Plank restarted after the firmware and came back in its bootloader: it did not take all of it.", kReplug},
};

// Index 0 holds the refusal and index retryButton holds the retry, as offerRetry lays them out.
const char kRetryButtons[][18] = {"Not Now", "Try Again Slower"};

struct ProblemText
{
    Problem problem;
    const char *headline;
    const char *sentence; // %1: the file's name
};

const ProblemText kProblemTexts[] = {
    {Problem::Missing, "Firmware file missing", "%1 is missing."},
    {Problem::Unreadable, "Firmware file unusable", "%1 cannot be read."},
    {Problem::Empty, "Firmware file unusable", "%1 is empty."},
    {Problem::NotSysEx, "Firmware file unusable", "%1 is not a SysEx file."},
};

}

QString FirmwareNotices::stageName(Stage stage)
{
    switch (stage) {
    case Stage::EnteringBootloader:
        return "Restarting into the bootloader";
    case Stage::SendingFirmware:
        return "Sending the firmware";
    case Stage::RestartingWithNewFirmware:
        return "Restarting with the new firmware";
    case Stage::Idle:
        break;
    }
    return "Updating Firmware";
}

// Only SendingFirmware shows a percentage, as in "Sending the firmware: 42%"; other stages end
// with three dots, as in "Restarting into the bootloader...".
QString FirmwareNotices::stageText(Stage stage, int percent)
{
    if (stage == Stage::SendingFirmware)
        return QString("%1: %2%").arg(stageName(stage)).arg(percent);
    return stageName(stage) + "...";
}

// The loop checks every entry without stopping. A failure missing from the table returns an empty
// headline and message with the default OK button.
NoticeDialog::Notice FirmwareNotices::failed(Failure failure)
{
    NoticeDialog::Notice notice;
    for (const FailureText &text : kFailureTexts)
        if (text.failure == failure) {
            notice.headline = text.headline;
            notice.message = text.reconnect ? QString(text.message) + " " + QString(kInBootloader).arg(text.reconnect)
                                            : text.message;
        }
    return notice;
}

// Appends to the message already there, so it is meant to follow failed(). Return presses the
// retry button, and Escape presses "Not Now" at index 0.
void FirmwareNotices::offerRetry(NoticeDialog::Notice &notice, double bytesPerMs)
{
    notice.message += QString("\n\nA controller that takes the firmware slower than it comes may miss some of it. "
                              "The next try sends it at half the rate, %1 bytes/ms.")
                          .arg(DeliveryText::rate(bytesPerMs));
    notice.buttons = QStringList {kRetryButtons[0], kRetryButtons[retryButton]};
    notice.acceptButton = retryButton;
    notice.escapeButton = 0;
}

// An empty reason gives "Sending <how>."; any other reason follows a colon before the full stop.
QString FirmwareNotices::routeText(const DeliveryRoute &route)
{
    const QString why = DeliveryText::why(route);
    return "Sending " + DeliveryText::how(route) + (why.isEmpty() ? QString(".") : ": " + why + ".");
}

// Only the file's name is shown, not its folder. The folder wording turns plural when FirmwareFile
// lists more than one folder, and each folder then follows on a line of its own.
NoticeDialog::Notice FirmwareNotices::fileUnusable(const QString &path, Problem problem)
{
    const QStringList folders = FirmwareFile::folders();
    NoticeDialog::Notice notice;
    for (const ProblemText &text : kProblemTexts)
        if (text.problem == problem) {
            notice.headline = text.headline;
            notice.message = QString(text.sentence).arg(QFileInfo(path).fileName()) + " Nothing was sent to the N-Plank.\n\n"
                + QString("The firmware files come from the N-Plank's maker. Put %1 and %2 in %3 and choose the update again:\n\n")
                      .arg(FirmwareFile::bootloaderName, FirmwareFile::firmwareName,
                           folders.size() > 1 ? "one of these folders" : "this folder")
                + folders.join('\n');
        }
    return notice;
}
