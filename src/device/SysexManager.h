#pragma once

#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "device/IdentityExchange.h"
#include "ports/MidiManager.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

// The device link: the one object that knows which MIDI ports are the N-Plank's. It keeps the
// controller's ports open while they are present, reports the connection, asks the controller for
// its identity whenever its output port set changes, reads the firmware version from the reply
// (one reply per request: IdentityExchange),
// forwards the encoded preset messages and runs the firmware update (FirmwareUpdate), whose
// course it reports to the window through its signals.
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

    bool isConnected() const { return connected; }
    // False while there is no MIDI service to find the controller through.
    bool isServiceAvailable() const { return midiManager->serviceAvailable(); }
    bool isFwUpdateInProgress() const { return firmwareUpdate->isRunning(); }
    // The controller's last identity reply, since it connected, came from its bootloader.
    bool isControllerInBootloader() const { return controllerInBootloader; }
    // The name the MIDI service gives the controller's open output port; empty when none is open.
    QString outputPortInUse() const;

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

private:
    void offerUpdate(const QString &version);
    void lookUpFiles();
    void reportService(bool available);
    void tellUnusableFile(const FirmwareFile &file);

    bool connected = false;
    QString portName;
    QString bootloaderPath;
    QString firmwarePath;
    // Before the port layer, whose receiving thread asks it until the port layer is gone.
    IdentityExchange identityExchange;
    std::unique_ptr<MidiManager> midiManager;
    bool controllerInBootloader = false;
    QString lastVersion;
    QSet<QString> declinedVersions;

public:
    FirmwareUpdate *const firmwareUpdate;
};
