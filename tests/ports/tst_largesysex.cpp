// SysEx blocks larger than the kernel's 4 KB USB MIDI output buffer, against a simulated
// N-Plank behind a modelled buffer that drains at the rate of a full-speed USB MIDI device.

#include "device/SysexManager.h"
#include "ports/MidiManager.h"
#include "preset/ResourceFolder.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "testFirmware.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace {

using Bytes = SimulatedController::Bytes;
using KernelBuffer = VirtualSequencer::KernelBuffer;

constexpr int kWaitMs = 30000;

QByteArray joined(const std::vector<Bytes> &messages, size_t from = 0)
{
    QByteArray all;
    for (size_t i = from; i < messages.size(); ++i)
        all += toBytes(messages[i]);
    return all;
}

std::unique_ptr<SimulatedController> plugIn(SimulatedController::Mode mode = SimulatedController::Application)
{
    SimulatedController::Options options;
    options.layout = SimulatedController::Layout::UsbCable;
    options.mode = mode;
    options.restartDelayMs = 100;
    options.kernelBytesPerMs = KernelBuffer::kDefaultBytesPerMs;
    auto controller = std::make_unique<SimulatedController>(options);
    controller->plugIn();
    return controller;
}

// SysEx messages of the given sizes, back to back, each with its own filling.
Bytes block(const QVector<int> &sizes)
{
    Bytes all;
    for (int m = 0; m < sizes.size(); ++m) {
        Bytes message(sizes[m], uint8_t(m & 0x7F));
        message.front() = 0xF0;
        message.back() = 0xF7;
        all.insert(all.end(), message.begin(), message.end());
    }
    return all;
}

}

class TestLargeSysEx : public QObject
{
    Q_OBJECT

private slots:
    // One send of a whole firmware file, as JUCE does it unpaced: most of it never arrives.
    void anUnpacedFirmwareFileLosesData()
    {
        auto controller = plugIn(SimulatedController::Bootloader);
        std::unique_ptr<juce::MidiOutput> output;
        for (const auto &device : juce::MidiOutput::getAvailableDevices())
            if (device.name == "N-Plank MIDI 1")
                output = juce::MidiOutput::openDevice(device.identifier);
        QVERIFY(output);

        const Bytes firmware = TestFirmware::image(64 * 1024);
        output->sendMessageNow(juce::MidiMessage(firmware.data(), int(firmware.size())));
        const KernelBuffer &buffer = *controller->kernelBuffer();
        QVERIFY(buffer.droppedBytes() > 0);
        QCOMPARE(buffer.acceptedBytes() + buffer.droppedBytes(), long(firmware.size()));

        const size_t arrived = size_t(buffer.acceptedBytes()) / 256;
        QTRY_COMPARE_WITH_TIMEOUT(controller->received().size(), arrived, kWaitMs);
        QTest::qWait(300);
        QCOMPARE(controller->mode(), SimulatedController::Bootloader);
        QCOMPARE(controller->restarts(), 0);
    }

    void aLargeBlockArrivesWholeAndInOrder_data()
    {
        QTest::addColumn<QVector<int>>("sizes");
        QTest::newRow("64 KB of 256-byte messages") << QVector<int>(256, 256);
        QVector<int> mixed;
        for (int m = 0; m < 60; ++m)
            mixed << (m % 3 == 0 ? 4096 : 7 + m * 37);
        QTest::newRow("mixed sizes up to the buffer's") << mixed;
    }

    // The call returns before the block has left (the editor keeps running), nothing is dropped,
    // and what is sent afterwards arrives after the block.
    void aLargeBlockArrivesWholeAndInOrder()
    {
        QFETCH(QVector<int>, sizes);
        auto controller = plugIn();
        MidiManager manager;
        QVERIFY(manager.openOutputDevice("N-Plank"));

        Bytes bytes = block(sizes);
        manager.outputSysEx("N-Plank", bytes.data(), int(bytes.size()));
        QVERIFY(controller->kernelBuffer()->acceptedBytes() < long(bytes.size()));

        unsigned char request[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
        manager.outputSysEx("N-Plank", request, sizeof request);
        manager.outputProgramChange("N-Plank", 1, 5);

        const size_t expected = size_t(sizes.size()) + 2;
        QTRY_COMPARE_WITH_TIMEOUT(controller->received().size(), expected, kWaitMs);
        const std::vector<Bytes> received = controller->received();
        QCOMPARE(joined(received), toBytes(bytes) + QByteArray::fromHex("F0 7E 7F 06 01 F7 C0 05"));
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);
    }

    // With the buffer free, the identity request and a preset leave within the call, whole.
    void smallMessagesLeaveAtOnce()
    {
        auto controller = plugIn();
        MidiManager manager;
        QVERIFY(manager.openOutputDevice("N-Plank"));
        unsigned char request[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
        manager.outputSysEx("N-Plank", request, sizeof request);
        QCOMPARE(controller->kernelBuffer()->acceptedBytes(), 6L);

        Bytes preset = block({561});
        manager.outputSysEx("N-Plank", preset.data(), int(preset.size()));
        QCOMPARE(controller->kernelBuffer()->acceptedBytes(), 6L + 561);
        QTRY_COMPARE_WITH_TIMEOUT(controller->received().size(), size_t(2), kWaitMs);
    }

    void aMessageLargerThanTheBufferArrivesWhole_data()
    {
        QTest::addColumn<QVector<int>>("sizes");
        QTest::newRow("one byte too many") << QVector<int> {4097};
        QTest::newRow("inside a block") << QVector<int> {300, 300, 9000, 300};
        QTest::newRow("one larger than a block") << QVector<int> {70000};
    }

    // Sent in pieces that fit the buffer, it reaches the device as one message, byte for byte.
    void aMessageLargerThanTheBufferArrivesWhole()
    {
        QFETCH(QVector<int>, sizes);
        auto controller = plugIn();
        MidiManager manager;
        QVERIFY(manager.openOutputDevice("N-Plank"));
        Bytes bytes = block(sizes);
        const std::shared_ptr<const Delivery> delivery = manager.outputSysExTracked("N-Plank", bytes.data(), int(bytes.size()));
        QVERIFY(delivery);
        QCOMPARE(delivery->size, int64_t(bytes.size()));

        QTRY_COMPARE_WITH_TIMEOUT(controller->received().size(), size_t(sizes.size()), kWaitMs);
        QCOMPARE(joined(controller->received()), toBytes(bytes));
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);
        QCOMPARE(delivery->handed.load(), delivery->size);
        QVERIFY(!delivery->abandoned);
    }

    // The kernel copies a SysEx event into the buffer in pieces of 32 bytes: one that does not
    // fit whole leaves its leading pieces in the buffer, and the device hears the message cut
    // short, never whole.
    void theKernelBufferTakesWhatFitsOfASysExEvent()
    {
        KernelBuffer buffer(100, 0.0001);
        QCOMPARE(buffer.write(70, true), size_t(70));
        QCOMPARE(buffer.write(64, true), size_t(0));
        QCOMPARE(buffer.write(20, true), size_t(20));
        QCOMPARE(buffer.write(3, false), size_t(3));
        QCOMPARE(buffer.write(8, false), size_t(0));
        QCOMPARE(buffer.acceptedBytes(), 93L);
        QCOMPARE(buffer.droppedBytes(), 72L);
        QCOMPARE(buffer.droppedEvents(), 2L);

        KernelBuffer pieces(100, 0.0001);
        QCOMPARE(pieces.write(150, true), size_t(96));
        QCOMPARE(pieces.droppedBytes(), 54L);
    }

    // A port that closes before the block has left abandons what is left of it.
    void aClosedPortAbandonsTheRest()
    {
        auto controller = plugIn();
        MidiManager manager;
        QVERIFY(manager.openOutputDevice("N-Plank"));
        Bytes bytes = block(QVector<int>(256, 256));
        const std::shared_ptr<const Delivery> delivery = manager.outputSysExTracked("N-Plank", bytes.data(), int(bytes.size()));
        QVERIFY(manager.closeOutputDevice("N-Plank"));
        QVERIFY(delivery->abandoned);
        QVERIFY(delivery->handed < delivery->size);
        QVERIFY(!manager.outputSysExTracked("N-Plank", bytes.data(), int(bytes.size())));
    }

    void anUpdateCompletesBehindTheKernelBuffer_data()
    {
        QTest::addColumn<int>("firmwareBytes");
        QTest::newRow("64 KB") << 64 * 1024;
        QTest::newRow("256 KB") << 256 * 1024;
    }

    void anUpdateCompletesBehindTheKernelBuffer()
    {
        QFETCH(int, firmwareBytes);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath("Resources"));
        ResourceFolder::setOverride(folder.path());
        ResourceFolder::setUserDataOverride(folder.filePath("UserData"));
        const Bytes firmware = TestFirmware::image(size_t(firmwareBytes));
        const std::pair<const char *, Bytes> files[] = {{"N-Plank_EnterBootloader.syx", TestFirmware::enterBootloader()},
                                                        {"N-Plank.syx", firmware}};
        for (const auto &file : files) {
            QFile out(folder.filePath(QString("Resources/") + file.first));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(toBytes(file.second));
        }

        auto controller = plugIn();
        SysexManager link;
        QSignalSpy outOfDate(&link, &SysexManager::signalOpenFwDialog);
        QSignalSpy completions(&link, &SysexManager::signalFWUpdateComplete);
        QTRY_COMPARE_WITH_TIMEOUT(outOfDate.count(), 1, kWaitMs);
        link.slotSendBootloader();
        QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 1, kWaitMs);

        QCOMPARE(controller->rejectedFirmware(), 0);
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);
        QCOMPARE(QString::fromStdString(controller->version()), QString("1.0.0"));
        // identity request, bootloader file, identity request, then the firmware, byte for byte
        const std::vector<Bytes> received = controller->received();
        QCOMPARE(joined(std::vector<Bytes>(received.begin(), received.end() - 1), 3), toBytes(firmware));
    }

    void cleanup()
    {
        ResourceFolder::setOverride(QString());
        ResourceFolder::setUserDataOverride(QString());
    }
};

QTEST_GUILESS_MAIN(TestLargeSysEx)
#include "tst_largesysex.moc"
