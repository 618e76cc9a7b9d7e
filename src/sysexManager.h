#pragma once

#include "midimanager.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The device link: the one object that knows which MIDI ports are the N-Plank's. It keeps the
// controller's ports open while they are present, reports the connection, asks the controller for
// its identity whenever its output port set changes, reads the firmware version from the reply,
// forwards the encoded preset messages and sends the two firmware files of an update.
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
    bool isFwUpdateInProgress() const { return fwUpdateInProgress; }
    // The name the MIDI service gives the controller's open output port; empty when none is open.
    QString outputPortInUse() const;

signals:
    void signalConnected(bool connected);
    void signalFWVersionNum(QString version);
    void signalFWUpdateStarted();
    void signalFWUpdateComplete();
    void signalOpenFwDialog();
    void signalPathError(QString errorMessage);
    // The controller answered in application mode with the expected firmware, no update running:
    // it takes presets.
    void signalControllerReady();
    // After each preset message: whether it was handed to the controller's open port.
    void signalPresetSendResult(bool sent);

public slots:
    void slotMidiOutputsChanged();
    void slotMidiInputsChanged();
    void slotClosePorts();
    void slotReceiveMidiInput(QString sourceName, const MidiMessage &message);
    void slotSendDeviceQuery();
    void slotSendBootloader();
    void slotSendFirmware();
    void slotSendSysex(unsigned char *data, int size);

private:
    QByteArray readFile(const QString &path, const char *missingLine, const char *missingError);

    bool connected = false;
    QString portName;
    QString bootloaderPath;
    QString firmwarePath;
    bool fwUpdateInProgress = false;
    std::unique_ptr<MidiManager> midiManager;
};
