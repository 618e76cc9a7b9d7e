#include "device/FirmwareUpdate.h"

#include "ports/Delivery.h"

#include <QLoggingCategory>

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

FirmwareUpdate::~FirmwareUpdate() = default;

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
    send(bootloader.bytes);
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
    delivery = send(firmware);
    if (!delivery) {
        fail(Failure::Disconnected);
        return;
    }
    lastHanded = 0;
    lastPercent = -1;
    enter(Stage::SendingFirmware);
    deliveryTick.start();
    checkDelivery();
}

// Each byte more handed to the port restarts the step's limit; all of them end the step.
void FirmwareUpdate::checkDelivery()
{
    if (current != Stage::SendingFirmware)
        return;
    if (delivery->abandoned) {
        fail(Failure::Disconnected);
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
    if (handed == delivery->size) {
        deliveryTick.stop();
        delivery.reset();
        firmware.clear();
        enter(Stage::RestartingWithNewFirmware);
    }
}

// A controller that restarts within one look at the ports answers from its new firmware before
// the delivery was looked at again.
void FirmwareUpdate::controllerAnswered(bool fromBootloader, bool expectedFirmware)
{
    checkDelivery();
    if (current == Stage::EnteringBootloader && fromBootloader) {
        sendFirmware();
    } else if (current == Stage::RestartingWithNewFirmware && !fromBootloader && expectedFirmware) {
        stop();
        emit completed();
    } else if (isRunning()) {
        qCInfo(lcFirmwareUpdate) << "reply ignored while" << current << "- from the bootloader:" << fromBootloader;
    }
}

// A controller that restarts at once after the last byte may leave before the delivery was
// looked at again: the delivery says whether it left in the middle.
void FirmwareUpdate::controllerLeft()
{
    checkDelivery();
    if (current == Stage::SendingFirmware)
        fail(Failure::Disconnected);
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
    delivery.reset();
    firmware.clear();
    enter(Stage::Idle);
}
