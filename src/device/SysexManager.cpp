#include "device/SysexManager.h"

#include "device/IdentityReply.h"

#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceLink, "nplank.devicelink")

SysexManager::SysexManager(QObject *parent)
    : QObject(parent)
    , midiManager(std::make_unique<MidiManager>())
    , firmwareUpdate(new FirmwareUpdate(
          [this](const QByteArray &bytes) {
              return midiManager->outputSysExTracked(portName, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     bytes.size());
          },
          this))
{
    setObjectName("SysexManager");
    portName = controllerPortName;

    connect(firmwareUpdate, &FirmwareUpdate::stageChanged, this, &SysexManager::signalFWUpdateStage);
    connect(firmwareUpdate, &FirmwareUpdate::progressChanged, this, &SysexManager::signalFWUpdateProgress);
    connect(firmwareUpdate, &FirmwareUpdate::failed, this, &SysexManager::signalFWUpdateFailed);
    connect(firmwareUpdate, &FirmwareUpdate::completed, this, &SysexManager::signalFWUpdateComplete);
    connect(firmwareUpdate, &FirmwareUpdate::fileUnusable, this, &SysexManager::tellUnusableFile);

    midiManager->setIncomingFilter([this](const MidiMessage &message) { return identityExchange.admits(message); });
    connect(midiManager.get(), &MidiManager::signal_MidiInputsChanged, this, &SysexManager::slotMidiInputsChanged);
    connect(midiManager.get(), &MidiManager::signal_MidiOutputsChanged, this, &SysexManager::slotMidiOutputsChanged);
    connect(midiManager.get(), &MidiManager::signal_ReceiveMidiInput, this, &SysexManager::slotReceiveMidiInput);
    connect(midiManager.get(), &MidiManager::signal_ServiceChanged, this, &SysexManager::reportService);
    if (!midiManager->serviceAvailable())
        reportService(false);
}

// The developer's console hears of a missing service once, as the window does; the port layer
// keeps looking for it.
void SysexManager::reportService(bool available)
{
    if (!available)
        qCWarning(lcDeviceLink).noquote() << MidiManager::noServiceMessage;
    emit signalServiceChanged(available);
}

SysexManager::~SysexManager() = default;

void SysexManager::slotMidiInputsChanged()
{
    qDebug() << "____New Input Devices:" << midiManager->getInputDevices();
    if (midiManager->getInputDevices().isEmpty())
        midiManager->closeInputDevice(portName);
    else
        midiManager->openInputDevice(portName);
}

void SysexManager::slotMidiOutputsChanged()
{
    qDebug() << "____New Output Devices:" << midiManager->getOutputDevices();
    if (midiManager->getOutputDevices().isEmpty()) {
        connected = false;
        midiManager->closeOutputDevice(portName);
    } else {
        connected = midiManager->openOutputDevice(portName);
    }
    qDebug() << "sysexManager: board connection" << connected;
    if (!connected) {
        controllerInBootloader = false;
        firmwareUpdate->controllerLeft();
    }
    emit signalConnected(connected);
    if (connected)
        slotSendDeviceQuery();
}

void SysexManager::slotClosePorts()
{
    midiManager->closeInputDevice(portName);
    midiManager->closeOutputDevice(portName);
}

void SysexManager::slotSendDeviceQuery()
{
    if (!connected)
        return;
    if (const quint64 ignored = identityExchange.takeIgnored())
        qCInfo(lcDeviceLink) << ignored << "identity replies that no request awaited were ignored";
    identityExchange.open();
    QByteArray request = IdentityReply::request();
    midiManager->outputSysEx(portName, reinterpret_cast<unsigned char *>(request.data()), request.size());
}

void SysexManager::slotReceiveMidiInput(QString sourceName, const MidiMessage &message)
{
    if (sourceName == portName)
        emit signalControllerMessage(message);
    if (sourceName != portName || !message.isSysEx())
        return;
    // By its length and its start: a long message or a flood of them keeps the log short.
    qDebug().noquote() << "incoming sysex message" << message.getRawDataSize() << "bytes"
                       << message.leadingHex(MidiMessage::headerBytes);
    const std::optional<IdentityReply> reply = IdentityReply::read(message.getSysExData(), message.getSysExDataSize());
    if (!reply) {
        qCDebug(lcDeviceLink) << "not an identity reply from" << sourceName << "- ignored";
        return;
    }

    emit signalFWVersionNum(reply->version);

    const bool expected = reply->version == expectedFirmware;
    controllerInBootloader = reply->mode == IdentityReply::bootloaderMode;
    lastVersion = reply->version;
    if (firmwareUpdate->isRunning())
        firmwareUpdate->controllerAnswered(controllerInBootloader, expected);
    else if (!expected && (reply->mode == IdentityReply::applicationMode || controllerInBootloader))
        offerUpdate(reply->version);
    else if (expected && reply->mode == IdentityReply::applicationMode)
        emit signalControllerReady();
}

// Other firmware, or a controller waiting in its bootloader: the musician is asked, and the update
// runs only if they choose it.
void SysexManager::offerUpdate(const QString &version)
{
    if (declinedVersions.contains(version)) {
        qCInfo(lcDeviceLink) << "update for firmware" << version << "declined before: not offered again";
        return;
    }
    emit signalOpenFwDialog();
}

void SysexManager::slotDeclineUpdate()
{
    if (!lastVersion.isEmpty())
        declinedVersions.insert(lastVersion);
}

void SysexManager::slotSendSysex(unsigned char *data, int size)
{
    emit signalPresetSendResult(midiManager->outputSysEx(portName, data, size));
}

QString SysexManager::outputPortInUse() const
{
    return midiManager->outputServiceName(portName);
}

// A controller waiting in its bootloader goes straight to the firmware.
void SysexManager::slotSendBootloader()
{
    emit signalFWUpdateStarted();
    lookUpFiles();
    firmwareUpdate->start(bootloaderPath, firmwarePath, controllerInBootloader);
}

// The update's second step on its own: the firmware, to a controller taken to be in its bootloader.
void SysexManager::slotSendFirmware()
{
    lookUpFiles();
    firmwareUpdate->start(bootloaderPath, firmwarePath, true);
}

// Looked up at each update: the musician may put the files in place while the editor runs.
void SysexManager::lookUpFiles()
{
    bootloaderPath = FirmwareFile::pathOf(FirmwareFile::bootloaderName);
    firmwarePath = FirmwareFile::pathOf(FirmwareFile::firmwareName);
}

void SysexManager::tellUnusableFile(const FirmwareFile &file)
{
    if (file.problem == FirmwareFile::Problem::Missing) {
        const bool bootloader = file.path == bootloaderPath;
        qDebug() << (bootloader ? "bootloader file doesn't exist" : "firmware file doesn't exist") << file.path;
        emit signalPathError(QString(bootloader ? "bootloader file doesn't exist %1" : "fw file doesn't exist %1").arg(file.path));
    }
    emit signalFirmwareFileUnusable(file.path, file.problem);
}
