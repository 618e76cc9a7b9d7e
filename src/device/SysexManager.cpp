#include "device/SysexManager.h"

#include "device/IdentityReply.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSettings>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDeviceLink, "nplank.devicelink")

SysexManager::SysexManager(QObject *parent)
    : QObject(parent)
    , midiManager(std::make_unique<MidiManager>())
    , firmwareUpdate(new FirmwareUpdate(
          [this](const QByteArray &bytes, const DeliveryPace *pace) { return sendToController(bytes, pace); }, this))
{
    setObjectName("SysexManager");
    portName = controllerPortName;

    connect(firmwareUpdate, &FirmwareUpdate::stageChanged, this, &SysexManager::signalFWUpdateStage);
    connect(firmwareUpdate, &FirmwareUpdate::progressChanged, this, &SysexManager::signalFWUpdateProgress);
    connect(firmwareUpdate, &FirmwareUpdate::failed, this, &SysexManager::signalFWUpdateFailed);
    connect(firmwareUpdate, &FirmwareUpdate::completed, this, &SysexManager::signalFWUpdateComplete);
    connect(firmwareUpdate, &FirmwareUpdate::fileUnusable, this, &SysexManager::tellUnusableFile);
    connect(firmwareUpdate, &FirmwareUpdate::routeChosen, this, &SysexManager::signalFWUpdateRoute);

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

std::shared_ptr<const Delivery> SysexManager::sendToController(const QByteArray &bytes, const DeliveryPace *pace)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    return pace ? midiManager->deliverBlock(portName, data, bytes.size(), *pace)
                : midiManager->outputSysExTracked(portName, data, bytes.size());
}

void SysexManager::readPacedRate(const QSettings &settings)
{
    if (!settings.contains(pacedRateKey))
        return;
    bool number = false;
    const double bytesPerMs = settings.value(pacedRateKey).toDouble(&number);
    if (number && UsbMidiBuffer::isPace(bytesPerMs))
        firmwareUpdate->setPacedRate(bytesPerMs);
    else
        qCWarning(lcDeviceLink) << "the setting" << pacedRateKey << "is not a pace up to" << UsbMidiBuffer::drainBytesPerMs
                                << "bytes/ms:" << settings.value(pacedRateKey) << "- the firmware goes at"
                                << UsbMidiBuffer::safeBytesPerMs << "where it is paced";
}

QList<MidiManager::ListedPort> SysexManager::controllers()
{
    return midiManager->outputsListedAs(portName);
}

// Which attached N-Plank to talk to: the one talked to so far, else the chosen one, else the
// first. One that has left while others stay is waited for rather than replaced (see the class
// comment); so is one restarting during an update. -1: none.
int SysexManager::controllerToUse()
{
    const QList<MidiManager::ListedPort> listed = controllers();
    const auto attached = [&](int client) {
        return std::any_of(listed.begin(), listed.end(),
                           [client](const MidiManager::ListedPort &port) { return port.client == client; });
    };
    if (listed.isEmpty()) {
        if (!firmwareUpdate->isRunning())
            talkingTo = -1;
        waitingForController = false;
        return -1;
    }
    if (talkingTo < 0)
        talkingTo = attached(chosenClient) ? chosenClient : listed.first().client;
    const auto found = std::find_if(listed.begin(), listed.end(),
                                    [this](const MidiManager::ListedPort &port) { return port.client == talkingTo; });
    if (found != listed.end()) {
        waitingForController = false;
        controllerTalkedTo = *found;
        return talkingTo;
    }
    if (!waitingForController && !firmwareUpdate->isRunning()) {
        waitingForController = true;
        qCInfo(lcDeviceLink) << "the N-Plank of client" << talkingTo << "has left while another is attached: waiting for it";
        emit signalControllerGone(controllerTalkedTo, listed);
    }
    return -1;
}

void SysexManager::chooseController(int client)
{
    chosenClient = client;
    talkingTo = -1;
    waitingForController = false;
    slotClosePorts();
    slotMidiInputsChanged();
    slotMidiOutputsChanged();
}

void SysexManager::slotMidiInputsChanged()
{
    qDebug() << "____New Input Devices:" << midiManager->getInputDevices();
    const int controller = controllerToUse();
    midiManager->chooseClient(portName, controller);
    if (midiManager->getInputDevices().isEmpty() || controller < 0)
        midiManager->closeInputDevice(portName);
    else
        midiManager->openInputDevice(portName);
}

void SysexManager::slotMidiOutputsChanged()
{
    qDebug() << "____New Output Devices:" << midiManager->getOutputDevices();
    const int controller = controllerToUse();
    midiManager->chooseClient(portName, controller);
    if (midiManager->getOutputDevices().isEmpty() || controller < 0) {
        connected = false;
        midiManager->closeOutputDevice(portName);
    } else {
        connected = midiManager->openOutputDevice(portName);
    }
    qDebug() << "sysexManager: board connection" << connected;
    answered.reset();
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

    const bool expected = reply->version == expectedFirmware;
    controllerInBootloader = reply->mode == IdentityReply::bootloaderMode;
    answered = reply;
    // Told once the reply is taken in, so that those who hear it can ask whence it came.
    emit signalFWVersionNum(reply->version);

    if (firmwareUpdate->isRunning())
        firmwareUpdate->controllerAnswered(controllerInBootloader, expected);
    else if (controllerInBootloader || (!expected && reply->mode == IdentityReply::applicationMode))
        offerUpdate();
    else if (expected && reply->mode == IdentityReply::applicationMode)
        emit signalControllerReady();
}

bool SysexManager::takesPresets() const
{
    return connected && answered && answered->mode == IdentityReply::applicationMode
        && answered->version == expectedFirmware && !firmwareUpdate->isRunning();
}

// What the musician declines, an update for: the firmware reported, and whether from the bootloader.
QString SysexManager::declinable() const
{
    return answered ? QString("%1 %2").arg(answered->mode).arg(answered->version) : QString();
}

// Other firmware, or a controller waiting in its bootloader whatever it reports: the musician is
// asked, and the update runs only if they choose it.
void SysexManager::offerUpdate()
{
    if (declinedUpdates.contains(declinable())) {
        qCInfo(lcDeviceLink) << "update for firmware" << answered->version << "declined before: not offered again";
        return;
    }
    emit signalOpenFwDialog();
}

void SysexManager::slotDeclineUpdate()
{
    if (answered)
        declinedUpdates.insert(declinable());
}

void SysexManager::slotRetryAtHalfRate()
{
    firmwareUpdate->retryAtHalfRate();
    if (connected && controllerInBootloader)
        slotSendBootloader();
}

// A controller that has not said it runs the expected firmware gets no preset: it may read the
// message otherwise, or not at all. Where there is no controller, the port layer says so.
void SysexManager::slotSendSysex(unsigned char *data, int size)
{
    if (connected && !takesPresets()) {
        qCInfo(lcDeviceLink) << "preset withheld from the N-Plank: it has not answered from firmware" << expectedFirmware
                             << "with no update running";
        return;
    }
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
