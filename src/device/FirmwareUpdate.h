#pragma once

#include "device/FirmwareFile.h"
#include "ports/Delivery.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// One firmware update at a time, from the musician's choice to the controller's return with the
// new firmware. Both files are read and checked before anything is sent, and every step ends
// within a limit:
// 1. restarting into the bootloader: the enter-bootloader file goes out, and the controller must
//    answer from its bootloader within Limits::restartMs (one already waiting in its bootloader
//    skips this step);
// 2. sending the firmware: the port must take more of the file at least every
//    Limits::progressMs, and the controller must stay connected until all of it is handed over;
// 3. restarting with the new firmware: the controller must answer from the expected firmware
//    within Limits::restartMs.
// Replies that do not end the step at hand (a second answer from the bootloader while the
// firmware goes out, say) are ignored; a controller that restarts after the firmware and comes
// back in its bootloader has not taken it.
//
// The firmware goes through the controller's rawmidi device where the port layer can open it, at
// the controller's own pace, else through the sequencer at a safe pace (setPacedRate). A failed
// start of the new firmware may be tried again at half the rate the failed attempt went at
// (retryAtHalfRate).
class FirmwareUpdate : public QObject
{
    Q_OBJECT

public:
    enum class Stage { Idle, EnteringBootloader, SendingFirmware, RestartingWithNewFirmware };
    Q_ENUM(Stage)
    enum class Failure {
        BootloaderNotReached,  // no answer from the bootloader in time
        Disconnected,          // the controller left while the firmware was going out
        DeliveryStalled,       // the port took nothing more for too long
        NewFirmwareNotStarted, // no answer from the new firmware in time
        BackInBootloader,      // it restarted after the firmware, and answered from its bootloader
    };
    Q_ENUM(Failure)

    struct Limits
    {
        int restartMs = 30000;  // for the controller's return after each restart
        int progressMs = 10000; // for each further byte of the firmware to be handed to the port
    };

    // Hands a block to the controller's port: with a pace, the firmware, by the port layer's
    // route for large blocks; without one, an ordinary send. Null when the port is not open.
    using Send = std::function<std::shared_ptr<const Delivery>(const QByteArray &bytes, const DeliveryPace *pace)>;

    // Whether the musician may try a failed update again at half the rate.
    static bool offersRetry(Failure failure);

    explicit FirmwareUpdate(Send send, QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    void setLimits(const Limits &limits) { this->limits = limits; }
    // The pace of the firmware through the sequencer, where it cannot go through the rawmidi device.
    void setPacedRate(double bytesPerMs) { pacedRate = bytesPerMs; }
    // The firmware goes no faster than that through either route; 0: no ceiling.
    void setCeiling(double bytesPerMs) { rateCeiling = bytesPerMs; }
    Stage stage() const { return current; }
    bool isRunning() const { return current != Stage::Idle; }

    // From now on the firmware goes no faster than half the rate of the last attempt, through
    // either route, until an update completes.
    void retryAtHalfRate();
    // The rate of the last attempt's firmware in bytes per millisecond: the sequencer's pace, or
    // what the controller took through the rawmidi device; 0 before any.
    double lastRate() const { return lastAttemptRate; }
    // Half of that, the rate retryAtHalfRate sets.
    double retryRate() const;
    // The ceiling retryAtHalfRate or setCeiling has set; 0: none.
    double ceiling() const { return rateCeiling; }

    // Starts an update unless one runs; with the controller in its bootloader, at step 2.
    void start(const QString &bootloaderPath, const QString &firmwarePath, bool controllerInBootloader);
    // What the controller's identity reply says.
    void controllerAnswered(bool fromBootloader, bool expectedFirmware);
    // The controller's ports have gone.
    void controllerLeft();

signals:
    void stageChanged(FirmwareUpdate::Stage stage);
    // The share of the firmware file the controller has taken (or, through the sequencer, that
    // was handed to it), 0 to 100, whenever it changes.
    void progressChanged(int percent);
    // The way the firmware goes, as it starts going.
    void routeChosen(const DeliveryRoute &route);
    // A file cannot be used: nothing was sent.
    void fileUnusable(const FirmwareFile &file);
    void failed(FirmwareUpdate::Failure failure);
    void completed();

private:
    bool usable(const FirmwareFile &file);
    void enter(Stage stage);
    void sendFirmware();
    void checkDelivery();
    void firmwareSent();
    void stepTimedOut();
    void fail(Failure failure);
    void stop();
    DeliveryPace pace() const;

    Send send;
    Limits limits;
    double pacedRate = UsbMidiBuffer::safeBytesPerMs;
    double rateCeiling = 0;
    double lastAttemptRate = 0;
    Stage current = Stage::Idle;
    QByteArray firmware;
    std::shared_ptr<const Delivery> delivery;
    QElapsedTimer sending; // since the firmware started going
    qint64 lastHanded = 0;
    int lastPercent = -1;
    bool leftAfterFirmware = false; // the controller left once the firmware was sent
    QTimer stepLimit;    // the time left for the step at hand
    QTimer deliveryTick; // looks at the delivery while the firmware goes out
};
