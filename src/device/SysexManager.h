#pragma once

#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "device/IdentityExchange.h"
#include "device/IdentityReply.h"
#include "ports/MidiManager.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

class QSettings;

#include <memory>
#include <optional>

// The device link: the one object that knows which MIDI ports are the N-Plank's. It keeps the
// controller's ports open while they are present, reports the connection, asks the controller for
// its identity whenever its output port set changes, reads the firmware version from the reply
// (one reply per request: IdentityExchange),
// forwards the encoded preset messages and runs the firmware update (FirmwareUpdate), whose
// course it reports to the window through its signals.
//
// Presets go only to a controller that has answered from the expected firmware in its
// application, with no update running; to any other they are withheld.
//
// With several N-Planks attached it talks to one: the one chosen (chooseController), if it is
// there, else the first listed. When the one it talks to leaves while another stays, it does not
// go on with the other by itself: it says so (signalControllerGone) and waits for the one that
// left, or for a choice.
class SysexManager : public QObject
{
    Q_OBJECT

public:
    explicit SysexManager(QObject *parent = nullptr);
    ~SysexManager() override;

    // The name the controller's input and output ports are listed under (one name serves both).
    static constexpr char controllerPortName[] = "N-Plank";
    // The firmware version this editor ships with: any other makes it offer an update.
    static constexpr char expectedFirmware[] = "1.0.0";
    // The user's setting for the pace of the firmware through the sequencer, in bytes per
    // millisecond, where it cannot go through the controller's MIDI device.
    static constexpr char pacedRateKey[] = "firmware/pacedBytesPerMs";

    bool isConnected() const { return connected; }
    // False while there is no MIDI service to find the controller through.
    bool isServiceAvailable() const { return midiManager->serviceAvailable(); }
    bool isFwUpdateInProgress() const { return firmwareUpdate->isRunning(); }
    // The controller's last identity reply, since it connected, came from its bootloader.
    bool isControllerInBootloader() const { return controllerInBootloader; }
    // The controller has answered from the expected firmware in its application, and no update
    // runs: it takes presets.
    bool takesPresets() const;
    // The name the MIDI service gives the controller's open output port; empty when none is open.
    QString outputPortInUse() const;

    // Every N-Plank attached, in the MIDI service's order.
    QList<MidiManager::ListedPort> controllers();
    // The client of the N-Plank the link talks to, or waits for; -1: none.
    int controllerInUse() const { return talkingTo; }
    // The N-Plank talked to has left while another stays attached: the link waits for it.
    bool isWaitingForController() const { return waitingForController; }
    // Remembered from an earlier run: the N-Plank to talk to whenever it is attached.
    void setChosenController(int client) { chosenClient = client; }
    // Takes the pace of the firmware through the sequencer from the user's settings; a value that
    // is not a pace a full-speed device can take is left aside, with a warning.
    void readPacedRate(const QSettings &settings);

signals:
    void signalConnected(bool connected);
    // The MIDI service has become reachable, or has been lost.
    void signalServiceChanged(bool available);
    void signalFWVersionNum(QString version);
    void signalFWUpdateStarted();
    void signalFWUpdateComplete();
    void signalOpenFwDialog();
    void signalPathError(QString errorMessage);
    void signalFWUpdateStage(FirmwareUpdate::Stage stage);
    void signalFWUpdateProgress(int percent);
    void signalFWUpdateFailed(FirmwareUpdate::Failure failure);
    // A firmware file is missing or cannot be used; the update did not start.
    void signalFirmwareFileUnusable(QString path, FirmwareFile::Problem problem);
    // The controller answered in application mode with the expected firmware, no update running:
    // it takes presets.
    void signalControllerReady();
    // After each preset message: whether it was handed to the controller's open port.
    void signalPresetSendResult(bool sent);
    // Every message that arrives from the controller's input port, whatever its kind.
    void signalControllerMessage(const MidiMessage &message);
    // The firmware has started going to the controller, by that route.
    void signalFWUpdateRoute(const DeliveryRoute &route);
    // The N-Plank the link talked to has left while others stay attached: it waits for that
    // one, or for the musician to choose another.
    void signalControllerGone(const MidiManager::ListedPort &gone, const QList<MidiManager::ListedPort> &others);

public slots:
    void slotMidiOutputsChanged();
    void slotMidiInputsChanged();
    void slotClosePorts();
    void slotReceiveMidiInput(QString sourceName, const MidiMessage &message);
    void slotSendDeviceQuery();
    void slotSendBootloader();
    void slotSendFirmware();
    void slotSendSysex(unsigned char *data, int size);
    // The musician declined the update: the controller's firmware version is not offered again
    // until the editor restarts.
    void slotDeclineUpdate();
    // The firmware goes at half the rate of the failed attempt from now on; a controller waiting
    // in its bootloader gets it at once.
    void slotRetryAtHalfRate();
    // Talks to the N-Plank of that client from now on, whenever it is attached.
    void chooseController(int client);

private:
    void offerUpdate();
    QString declinable() const;
    void lookUpFiles();
    void reportService(bool available);
    void tellUnusableFile(const FirmwareFile &file);
    int controllerToUse();
    std::shared_ptr<const Delivery> sendToController(const QByteArray &bytes, const DeliveryPace *pace);

    bool connected = false;
    QString portName;
    QString bootloaderPath;
    QString firmwarePath;
    // Before the port layer, whose receiving thread asks it until the port layer is gone.
    IdentityExchange identityExchange;
    std::unique_ptr<MidiManager> midiManager;
    bool controllerInBootloader = false;
    std::optional<IdentityReply> answered; // the controller's last reply since it connected
    QSet<QString> declinedUpdates;
    int chosenClient = -1;
    int talkingTo = -1;
    MidiManager::ListedPort controllerTalkedTo;
    // The one talked to has left while another stayed, and the musician has been told.
    bool waitingForController = false;

public:
    FirmwareUpdate *const firmwareUpdate;
};
