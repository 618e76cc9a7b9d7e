/*
 * Links the editor to the controller over MIDI through an owned MidiManager whose signals drive
 * it. Each change in the output list reopens the controller's output port, reports the connection
 * and, when connected, sends an identity request. The sysex reply is parsed in
 * slotReceiveMidiInput, whose version and mode decide between offering an update, sending
 * firmware, finishing an update and reporting the controller ready. An update starts with
 * slotSendBootloader.
 */
#include "sysexManager.h"

#include "identityReply.h"
#include "resourceFolder.h"

#include <QDebug>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceLink, "nplank.devicelink")

SysexManager::SysexManager(QObject *parent)
    : QObject(parent)
    , midiManager(std::make_unique<MidiManager>())
{
    setObjectName("SysexManager");
    // Built once here, so a resource-folder override set after construction does not change them.
    bootloaderPath = ResourceFolder::path() + "Resources/N-Plank_EnterBootloader.syx";
    firmwarePath = ResourceFolder::path() + "Resources/N-Plank.syx";
    portName = controllerPortName;

    connect(midiManager.get(), &MidiManager::signal_MidiInputsChanged, this, &SysexManager::slotMidiInputsChanged);
    connect(midiManager.get(), &MidiManager::signal_MidiOutputsChanged, this, &SysexManager::slotMidiOutputsChanged);
    // Emitted on JUCE's receiving thread: the automatic connection queues it onto this thread.
    connect(midiManager.get(), &MidiManager::signal_ReceiveMidiInput, this, &SysexManager::slotReceiveMidiInput);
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
        // The connection state is whatever opening the output port by name returns.
        connected = midiManager->openOutputDevice(portName);
    }
    qDebug() << "sysexManager: board connection" << connected;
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
    QByteArray request = IdentityReply::request();
    midiManager->outputSysEx(portName, reinterpret_cast<unsigned char *>(request.data()), request.size());
}

void SysexManager::slotReceiveMidiInput(QString sourceName, const MidiMessage &message)
{
    if (sourceName != portName || !message.isSysEx())
        return;
    const juce::uint8 *data = message.getSysExData();
    const int size = message.getSysExDataSize();
    const QList<int> bytes(data, data + size);
    qDebug() << "incoming sysex message" << bytes << size;
    const std::optional<IdentityReply> reply = IdentityReply::read(data, size);
    if (!reply) {
        qCDebug(lcDeviceLink) << "not an identity reply from" << sourceName << "- ignored";
        return;
    }

    // Every parsed reply reports its version, whichever branch below follows.
    emit signalFWVersionNum(reply->version);

    // For example, 0.9.0 in application mode opens the update dialog; any version in bootloader
    // mode during an update sends the firmware; 1.0.0 in application mode during an update
    // completes it; 1.0.0 in bootloader mode with no update running does nothing.
    const bool expected = reply->version == expectedFirmware;
    if (!expected && reply->mode == IdentityReply::applicationMode) {
        emit signalOpenFwDialog();
    } else if (reply->mode == IdentityReply::bootloaderMode && (!expected || fwUpdateInProgress)) {
        slotSendFirmware();
    } else if (expected && fwUpdateInProgress) {
        emit signalFWUpdateComplete();
        // Cleared after the signal, so slots connected directly still see the update as running.
        fwUpdateInProgress = false;
    } else if (expected && reply->mode == IdentityReply::applicationMode) {
        emit signalControllerReady();
    }
}

void SysexManager::slotSendSysex(unsigned char *data, int size)
{
    emit signalPresetSendResult(midiManager->outputSysEx(portName, data, size));
}

QString SysexManager::outputPortInUse() const
{
    return midiManager->outputServiceName(portName);
}

// The whole file, or nothing when it is missing, unreadable or empty (an empty block is no
// firmware and is not sent).
QByteArray SysexManager::readFile(const QString &path, const char *missingLine, const char *missingError)
{
    if (!QFile::exists(path)) {
        qDebug() << missingLine << path;
        // The error text gets the path in place of %1; an existing but unreadable file emits no
        // error, only a debug line.
        emit signalPathError(QString(missingError).arg(path));
        return QByteArray();
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (bytes.isEmpty())
        qDebug() << "firmware file empty or unreadable" << path;
    return bytes;
}

void SysexManager::slotSendBootloader()
{
    // Emitted before the file is read, so a missing file still gives a started signal followed by
    // a path error, and fwUpdateInProgress stays false.
    emit signalFWUpdateStarted();
    QByteArray bytes = readFile(bootloaderPath, "bootloader file doesn't exist", "bootloader file doesn't exist %1");
    if (bytes.isEmpty())
        return;
    // Set only once the bootloader file is in hand; it makes the next bootloader-mode reply send
    // the firmware, and a later reply with the expected version complete the update.
    fwUpdateInProgress = true;
    midiManager->outputSysEx(portName, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
}

void SysexManager::slotSendFirmware()
{
    QByteArray bytes = readFile(firmwarePath, "firmware file doesn't exist", "fw file doesn't exist %1");
    if (!bytes.isEmpty())
        midiManager->outputSysEx(portName, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
}
