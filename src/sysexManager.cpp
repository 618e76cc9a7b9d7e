#include "sysexManager.h"

#include "resourceFolder.h"

#include <QDebug>
#include <QFile>

namespace {

const char kControllerPortName[] = "N-Plank";

// The MIDI Universal Non-Real-Time Identity Request to every device (device ID 7F).
unsigned char kIdentityRequest[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

// The identity reply's data bytes between F0 and F7, and where the link reads them.
constexpr int kReplyDataBytes = 17;
constexpr int kModeByte = 8;
constexpr int kVersionBytes = 14;
constexpr int kApplicationMode = 0;
constexpr int kBootloaderMode = 1;

}

SysexManager::SysexManager(QObject *parent)
    : QObject(parent)
    , midiManager(std::make_unique<MidiManager>())
{
    setObjectName("SysexManager");
    bootloaderPath = ResourceFolder::path() + "Resources/N-Plank_EnterBootloader.syx";
    firmwarePath = ResourceFolder::path() + "Resources/N-Plank.syx";
    portName = kControllerPortName;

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
    if (connected)
        midiManager->outputSysEx(portName, kIdentityRequest, sizeof kIdentityRequest);
}

void SysexManager::slotReceiveMidiInput(QString sourceName, const MidiMessage &message)
{
    if (sourceName != portName || !message.isSysEx())
        return;
    const juce::uint8 *data = message.getSysExData();
    const int size = message.getSysExDataSize();
    const QList<int> bytes(data, data + size);
    qDebug() << "incoming sysex message" << bytes << size;
    if (size != kReplyDataBytes)
        return;

    const QString version = QString("%1.%2.%3").arg(data[kVersionBytes]).arg(data[kVersionBytes + 1]).arg(data[kVersionBytes + 2]);
    emit signalFWVersionNum(version);

    const int mode = data[kModeByte];
    const bool expected = version == expectedFirmware;
    if (!expected && mode == kApplicationMode) {
        emit signalOpenFwDialog();
    } else if (mode == kBootloaderMode && (!expected || fwUpdateInProgress)) {
        slotSendFirmware();
    } else if (expected && fwUpdateInProgress) {
        emit signalFWUpdateComplete();
        fwUpdateInProgress = false;
    }
}

void SysexManager::slotSendSysex(unsigned char *data, int size)
{
    midiManager->outputSysEx(portName, data, size);
}

// The whole file, or nothing when it is missing, unreadable or empty (an empty block is no
// firmware and is not sent).
QByteArray SysexManager::readFile(const QString &path, const char *missingLine, const char *missingError)
{
    if (!QFile::exists(path)) {
        qDebug() << missingLine << path;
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
    emit signalFWUpdateStarted();
    QByteArray bytes = readFile(bootloaderPath, "bootloader file doesn't exist", "bootloader file doesn't exist %1");
    if (bytes.isEmpty())
        return;
    fwUpdateInProgress = true;
    midiManager->outputSysEx(portName, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
}

void SysexManager::slotSendFirmware()
{
    QByteArray bytes = readFile(firmwarePath, "firmware file doesn't exist", "fw file doesn't exist %1");
    if (!bytes.isEmpty())
        midiManager->outputSysEx(portName, reinterpret_cast<unsigned char *>(bytes.data()), bytes.size());
}
