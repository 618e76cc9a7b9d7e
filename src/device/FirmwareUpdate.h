#pragma once

#include "device/FirmwareFile.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

struct Delivery;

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
// firmware goes out, say) are ignored.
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
    };
    Q_ENUM(Failure)

    struct Limits
    {
        int restartMs = 30000;  // for the controller's return after each restart
        int progressMs = 10000; // for each further byte of the firmware to be handed to the port
    };

    // Hands a block to the controller's port; null when the port is not open.
    using Send = std::function<std::shared_ptr<const Delivery>(const QByteArray &bytes)>;

    explicit FirmwareUpdate(Send send, QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    void setLimits(const Limits &limits) { this->limits = limits; }
    Stage stage() const { return current; }
    bool isRunning() const { return current != Stage::Idle; }

    // Starts an update unless one runs; with the controller in its bootloader, at step 2.
    void start(const QString &bootloaderPath, const QString &firmwarePath, bool controllerInBootloader);
    // What the controller's identity reply says.
    void controllerAnswered(bool fromBootloader, bool expectedFirmware);
    // The controller's ports have gone.
    void controllerLeft();

signals:
    void stageChanged(FirmwareUpdate::Stage stage);
    // The share of the firmware file handed to the port, 0 to 100, whenever it changes.
    void progressChanged(int percent);
    // A file cannot be used: nothing was sent.
    void fileUnusable(const FirmwareFile &file);
    void failed(FirmwareUpdate::Failure failure);
    void completed();

private:
    bool usable(const FirmwareFile &file);
    void enter(Stage stage);
    void sendFirmware();
    void checkDelivery();
    void stepTimedOut();
    void fail(Failure failure);
    void stop();

    Send send;
    Limits limits;
    Stage current = Stage::Idle;
    QByteArray firmware;
    std::shared_ptr<const Delivery> delivery;
    qint64 lastHanded = 0;
    int lastPercent = -1;
    QTimer stepLimit;    // the time left for the step at hand
    QTimer deliveryTick; // looks at the delivery while the firmware goes out
};
