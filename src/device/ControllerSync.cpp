#include "device/ControllerSync.h"

#include "device/SysexManager.h"
#include "preset/PresetInterface.h"

#include <QLocale>
#include <QSettings>

namespace {

// In the user's settings, beside the tool-tip switch; the preset file keeps its format.
const char kPendingKey[] = "controller/settingsPending";
const char kLastSentKey[] = "controller/settingsLastSent";

// "at 10:32:05" today, the locale's short date and time before.
QString when(const QDateTime &moment)
{
    if (moment.date() == QDate::currentDate())
        return "at " + moment.toString("HH:mm:ss");
    return "on " + QLocale().toString(moment, QLocale::ShortFormat);
}

}

const char ControllerSync::failureHeadline[] = "Settings not sent";
const char ControllerSync::failureMessage[] =
    "The N-Plank did not take your latest settings: it may have been unplugged. Check its USB cable. "
    "The settings will be sent as soon as the N-Plank is back.";
const char ControllerSync::settingsNotRestored[] = "Your settings could not be sent.";

ControllerSync::ControllerSync(PresetInterface *store, SysexManager *link, QSettings *settings, QObject *parent)
    : QObject(parent)
    , store(store)
    , link(link)
    , settings(settings)
    , pending(settings->value(kPendingKey, false).toBool())
    , lastSent(settings->value(kLastSentKey).toDateTime())
{
    connect(store, &PresetInterface::signalPresetChanged, this, &ControllerSync::presetChanged);
    connect(link, &SysexManager::signalConnected, this, &ControllerSync::connectionChanged);
    connect(link, &SysexManager::signalFWVersionNum, this, &ControllerSync::firmwareReported);
    connect(link, &SysexManager::signalControllerReady, this, &ControllerSync::controllerReady);
    connect(link, &SysexManager::signalFWUpdateStage, this, &ControllerSync::updateStageChanged);
    connect(link, &SysexManager::signalFWUpdateComplete, this, &ControllerSync::updateComplete);
    connect(link, &SysexManager::signalPresetSendResult, this, &ControllerSync::sendResult);
    connect(link, &SysexManager::signalControllerGone, this, &ControllerSync::statusChanged);
    // Values brought into their range at load: the controller may hold them as they were.
    if (store->presetChangedAtLoad())
        setPending(true);
}

QStringList ControllerSync::statusLines() const
{
    QStringList lines;
    if (!connected && link->isWaitingForController()) {
        lines << "The N-Plank in use has gone" << "Another is attached: Hardware > Controller chooses it";
    } else if (!connected) {
        lines << "No N-Plank connected";
    } else {
        if (!port.isEmpty())
            lines << "Port: " + port;
        if (firmware.isEmpty())
            lines << "Firmware: not reported yet";
        else if (link->isControllerInBootloader())
            lines << QString("Firmware: %1, waiting in its bootloader").arg(firmware);
        else if (firmware == SysexManager::expectedFirmware)
            lines << "Firmware: " + firmware;
        else
            lines << QString("Firmware: %1, out of date (expected %2)").arg(firmware, SysexManager::expectedFirmware);
    }
    return lines + settingsLines();
}

QStringList ControllerSync::settingsLines() const
{
    if (!pending)
        return {lastSent.isValid() ? "Settings: sent " + when(lastSent) : QString("Settings: none sent from this editor yet")};
    if (connected && !ready)
        return {"Settings: changed, not sent yet", notReadyReason()};
    if (lastFailure.isValid())
        return {"Settings: not sent " + when(lastFailure) + ", the N-Plank did not take them",
                "They will be sent when it is back."};
    if (!connected)
        return {"Settings: changed, not sent yet", "They will be sent when an N-Plank is connected."};
    return {"Settings: changed, sending shortly"};
}

QString ControllerSync::notReadyReason() const
{
    if (link->isFwUpdateInProgress())
        return "They will be sent when the firmware update is done.";
    if (firmware.isEmpty())
        return "Waiting for the N-Plank to answer.";
    if (link->isControllerInBootloader())
        return QString("They are not sent to a bootloader: the N-Plank waits for firmware %1.").arg(SysexManager::expectedFirmware);
    if (firmware != SysexManager::expectedFirmware)
        return QString("They are not sent to firmware %1: the N-Plank's firmware must be updated first.").arg(firmware);
    return "The N-Plank is not ready for them.";
}

void ControllerSync::presetChanged()
{
    setPending(true);
    emit statusChanged();
}

// Every change of the port set asks the controller again who it is: until it answers, the
// editor does not know what is at the port.
void ControllerSync::connectionChanged(bool nowConnected)
{
    connected = nowConnected;
    ready = false;
    firmware.clear();
    port = connected ? link->outputPortInUse() : QString();
    if (connected)
        failureTold = false;
    emit statusChanged();
}

void ControllerSync::firmwareReported(const QString &version)
{
    firmware = version;
    emit statusChanged();
}

// A send that an edit started is on its way and will carry the edits; otherwise they go now.
void ControllerSync::controllerReady()
{
    ready = true;
    emit statusChanged();
    if (pending && !store->sendDelayRunning())
        store->slotSendPreset();
}

// Also for "Load/Reload Firmware..." on a controller that was ready: once a step of the update
// runs, it is about to restart. An update whose files are refused never gets that far.
void ControllerSync::updateStageChanged(FirmwareUpdate::Stage stage)
{
    if (stage == FirmwareUpdate::Stage::Idle)
        return;
    ready = false;
    emit statusChanged();
}

// The update left the controller with its factory settings, whatever it held before.
void ControllerSync::updateComplete()
{
    ready = true;
    setPending(true);
    emit statusChanged();
    store->slotSendPreset();
}

// Everything runs on this thread and every send carries the store's preset as it is at that
// moment, so a preset handed over carries every edit stored before it.
void ControllerSync::sendResult(bool sent)
{
    if (sent && ready) {
        lastSent = QDateTime::currentDateTime();
        settings->setValue(kLastSentKey, lastSent);
        lastFailure = QDateTime();
        failureTold = false;
        setPending(false);
    } else if (!sent && connected) {
        // Whatever it was sent for, it goes when the controller is back: so the notice says.
        setPending(true);
        lastFailure = QDateTime::currentDateTime();
        if (!failureTold) {
            failureTold = true;
            emit sendFailed();
        }
    }
    emit statusChanged();
}

void ControllerSync::setPending(bool nowPending)
{
    if (pending == nowPending)
        return;
    pending = nowPending;
    settings->setValue(kPendingKey, pending);
}
