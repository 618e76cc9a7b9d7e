#include "device/FirmwareUpdate.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcFirmwareUpdate, "nplank.firmwareupdate")

namespace {

// How often the progress of the firmware's delivery is looked at.
constexpr int kDeliveryTickMs = 100;

}

FirmwareUpdate::FirmwareUpdate(Send send, QObject *parent)
    : QObject(parent)
    , send(std::move(send))
{
    stepLimit.setSingleShot(true);
    connect(&stepLimit, &QTimer::timeout, this, &FirmwareUpdate::stepTimedOut);
    deliveryTick.setInterval(kDeliveryTickMs);
    connect(&deliveryTick, &QTimer::timeout, this, &FirmwareUpdate::checkDelivery);
}

FirmwareUpdate::~FirmwareUpdate()
{
    if (delivery)
        delivery->cancel();
}

bool FirmwareUpdate::offersRetry(Failure failure)
{
    return failure == Failure::NewFirmwareNotStarted || failure == Failure::BackInBootloader;
}

// No faster than a full-speed device can take, however fast the last attempt seemed to go.
double FirmwareUpdate::retryRate() const
{
    return std::min(lastAttemptRate, UsbMidiBuffer::drainBytesPerMs) / 2;
}

void FirmwareUpdate::retryAtHalfRate()
{
    if (lastAttemptRate > 0)
        rateCeiling = retryRate();
}

DeliveryPace FirmwareUpdate::pace() const
{
    DeliveryPace pace;
    pace.sequencerBytesPerMs = rateCeiling > 0 ? std::min(pacedRate, rateCeiling) : pacedRate;
    pace.rawMidiCeilingBytesPerMs = rateCeiling;
    pace.pieceWaitMs = limits.progressMs;
    return pace;
}

void FirmwareUpdate::start(const QString &bootloaderPath, const QString &firmwarePath, bool controllerInBootloader)
{
    if (isRunning()) {
        qCInfo(lcFirmwareUpdate) << "an update runs already: not started again";
        return;
    }
    FirmwareFile bootloader;
    if (!controllerInBootloader && !usable(bootloader = FirmwareFile::read(bootloaderPath)))
        return;
    const FirmwareFile firmwareFile = FirmwareFile::read(firmwarePath);
    if (!usable(firmwareFile))
        return;
    firmware = firmwareFile.bytes;

    if (controllerInBootloader) {
        sendFirmware();
        return;
    }
    // Sent into nothing when the port has just closed: then the controller does not return, and
    // the step's limit ends the update.
    send(bootloader.bytes, nullptr);
    enter(Stage::EnteringBootloader);
}

bool FirmwareUpdate::usable(const FirmwareFile &file)
{
    if (file.problem == FirmwareFile::Problem::None)
        return true;
    qCWarning(lcFirmwareUpdate) << "firmware file" << file.path << "cannot be used:" << file.problem;
    emit fileUnusable(file);
    return false;
}

void FirmwareUpdate::enter(Stage stage)
{
    current = stage;
    if (stage == Stage::Idle) {
        stepLimit.stop();
        deliveryTick.stop();
    } else {
        stepLimit.start(stage == Stage::SendingFirmware ? limits.progressMs : limits.restartMs);
    }
    emit stageChanged(stage);
}

void FirmwareUpdate::sendFirmware()
{
    const DeliveryPace attemptPace = pace();
    delivery = send(firmware, &attemptPace);
    if (!delivery) {
        fail(Failure::Disconnected);
        return;
    }
    sending.start();
    lastHanded = 0;
    lastPercent = -1;
    leftAfterFirmware = false;
    enter(Stage::SendingFirmware);
    emit routeChosen(delivery->route);
    deliveryTick.start();
    checkDelivery();
}

// Each byte more that the controller takes restarts the step's limit; all of them end the step.
void FirmwareUpdate::checkDelivery()
{
    if (current != Stage::SendingFirmware)
        return;
    if (delivery->abandoned) {
        fail(Failure::Disconnected);
        return;
    }
    if (delivery->stalled) {
        fail(Failure::DeliveryStalled);
        return;
    }
    const qint64 handed = delivery->handed;
    if (handed > lastHanded) {
        lastHanded = handed;
        stepLimit.start(limits.progressMs);
    }
    const int percent = int(handed * 100 / delivery->size);
    if (percent != lastPercent) {
        lastPercent = percent;
        emit progressChanged(percent);
    }
    // A controller that restarts as the last bytes leave the kernel's buffer may take them
    // without the kernel telling (see Delivery::written).
    if (handed == delivery->size || (delivery->over && delivery->written == delivery->size))
        firmwareSent();
}

void FirmwareUpdate::firmwareSent()
{
    // The whole file has left: the bar ends full, though the controller may have restarted before
    // the kernel told the last of it taken.
    if (lastPercent != 100) {
        lastPercent = 100;
        emit progressChanged(lastPercent);
    }
    // Through the rawmidi device, what the controller took: the writer's own measure where it
    // saw the last byte leave, else the time until it was seen here.
    const double takenInMs = delivery->takenInMs > 0 ? delivery->takenInMs.load() : double(sending.elapsed());
    lastAttemptRate = delivery->route.path == DeliveryRoute::Path::RawMidi
                          ? double(delivery->size) / std::max(1.0, takenInMs)
                          : delivery->route.bytesPerMs;
    deliveryTick.stop();
    delivery.reset();
    firmware.clear();
    enter(Stage::RestartingWithNewFirmware);
}

// A controller that restarts within one look at the ports answers from its new firmware before
// the delivery was looked at again.
void FirmwareUpdate::controllerAnswered(bool fromBootloader, bool expectedFirmware)
{
    checkDelivery();
    if (current == Stage::EnteringBootloader && fromBootloader) {
        sendFirmware();
    } else if (current == Stage::RestartingWithNewFirmware && !fromBootloader && expectedFirmware) {
        rateCeiling = 0;
        stop();
        emit completed();
    } else if (current == Stage::RestartingWithNewFirmware && fromBootloader && leftAfterFirmware) {
        fail(Failure::BackInBootloader);
    } else if (isRunning()) {
        qCInfo(lcFirmwareUpdate) << "reply ignored while" << current << "- from the bootloader:" << fromBootloader;
    }
}

// A controller that restarts at once after the last byte may leave before the delivery was
// looked at again: the delivery says whether it left in the middle.
void FirmwareUpdate::controllerLeft()
{
    checkDelivery();
    if (current == Stage::SendingFirmware && delivery->written == delivery->size) {
        firmwareSent();
    } else if (current == Stage::SendingFirmware) {
        fail(Failure::Disconnected);
        return;
    }
    if (current == Stage::RestartingWithNewFirmware)
        leftAfterFirmware = true;
}

void FirmwareUpdate::stepTimedOut()
{
    switch (current) {
    case Stage::EnteringBootloader:
        fail(Failure::BootloaderNotReached);
        break;
    case Stage::SendingFirmware:
        fail(Failure::DeliveryStalled);
        break;
    case Stage::RestartingWithNewFirmware:
        fail(Failure::NewFirmwareNotStarted);
        break;
    case Stage::Idle:
        break;
    }
}

void FirmwareUpdate::fail(Failure failure)
{
    qCWarning(lcFirmwareUpdate) << "firmware update failed:" << failure;
    stop();
    emit failed(failure);
}

void FirmwareUpdate::stop()
{
    if (delivery)
        delivery->cancel();
    delivery.reset();
    firmware.clear();
    enter(Stage::Idle);
}
