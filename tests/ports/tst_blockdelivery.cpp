// Large blocks through the port layer's two routes, against a simulated N-Plank whose kernel
// buffer drains at the device's own rate: its card's rawmidi device, which holds the writer to
// that rate, and the sequencer at a pace, where another program holds the rawmidi device.

#include "ports/MidiManager.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "testFirmware.h"

#include <QtTest>

#include <memory>

namespace {

using Bytes = SimulatedController::Bytes;
using Path = DeliveryRoute::Path;
using Refusal = DeliveryRoute::Refusal;

constexpr int kWaitMs = 30000;
const char kName[] = "N-Plank";
const QByteArray kIdentityRequest = QByteArray::fromHex("F0 7E 7F 06 01 F7");

struct Device
{
    double drainBytesPerMs = 48;
    bool bridged = false;
    double blockPauseMs = 0;
    SimulatedController::Layout layout = SimulatedController::Layout::UsbCable;
};

std::unique_ptr<SimulatedController> plugIn(const Device &device)
{
    SimulatedController::Options options;
    options.layout = device.layout;
    options.mode = SimulatedController::Bootloader;
    options.kernelBytesPerMs = device.drainBytesPerMs;
    options.bridged = device.bridged;
    options.blockPauseMs = device.blockPauseMs;
    auto controller = std::make_unique<SimulatedController>(options);
    controller->plugIn();
    return controller;
}

// Firmware blocks short of the last, which the bootloader takes without restarting.
Bytes firmwareBlocks(size_t bytes)
{
    Bytes blocks = TestFirmware::image(bytes + 256);
    blocks.resize(bytes);
    return blocks;
}

QByteArray joined(const std::vector<Bytes> &messages)
{
    QByteArray all;
    for (const Bytes &message : messages)
        all += toBytes(message);
    return all;
}

// Until the block is over: its bytes all taken, or the block ended otherwise, and the port open
// again or gone.
bool waitUntilOver(MidiManager &manager)
{
    QDeadlineTimer deadline(kWaitMs);
    while (manager.isDelivering(kName) && !deadline.hasExpired())
        QTest::qWait(5);
    return !manager.isDelivering(kName);
}

// Opens the N-Plank's output and starts the block to it at that pace; null if either fails.
std::shared_ptr<const Delivery> startBlock(MidiManager &manager, const Bytes &block, const DeliveryPace &pace)
{
    if (!manager.openOutputDevice(kName))
        return nullptr;
    return manager.deliverBlock(kName, block.data(), int(block.size()), pace);
}

DeliveryPace pace(int pieceWaitMs = 10000)
{
    DeliveryPace pace;
    pace.pieceWaitMs = pieceWaitMs;
    return pace;
}

// Through the sequencer at that pace.
DeliveryPace sequencerAt(double bytesPerMs)
{
    DeliveryPace paced = pace();
    paced.sequencerBytesPerMs = bytesPerMs;
    return paced;
}

// Through the rawmidi device no faster than that.
DeliveryPace ceilingAt(double bytesPerMs)
{
    DeliveryPace held = pace();
    held.rawMidiCeilingBytesPerMs = bytesPerMs;
    return held;
}

}

class TestBlockDelivery : public QObject
{
    Q_OBJECT

private slots:
    void aBlockArrivesWholeAtTheDevicesPace_data()
    {
        QTest::addColumn<double>("drain");
        QTest::addColumn<double>("blockPauseMs");
        QTest::newRow("full speed") << 48.0 << 0.0;
        QTest::newRow("40 B/ms") << 40.0 << 0.0;
        QTest::newRow("24 B/ms") << 24.0 << 0.0;
        QTest::newRow("a bootloader that pauses after each block") << 48.0 << 5.0;
    }

    // Through the rawmidi device, whatever the device's pace: every byte in order, none dropped,
    // the progress following what the device took, and the port open again afterwards.
    void aBlockArrivesWholeAtTheDevicesPace()
    {
        QFETCH(double, drain);
        QFETCH(double, blockPauseMs);
        Device device;
        device.drainBytesPerMs = drain;
        device.blockPauseMs = blockPauseMs;
        auto controller = plugIn(device);
        MidiManager manager;

        const Bytes firmware = firmwareBlocks(16 * 1024);
        const auto delivery = startBlock(manager, firmware, pace());
        QVERIFY(delivery);
        QCOMPARE(delivery->route.path, Path::RawMidi);
        QCOMPARE(delivery->route.device, QString("hw:2,0,0"));
        QCOMPARE(delivery->route.refusal, Refusal::None);
        // The call returns at once: the kernel buffer holds at most 4 KB of it.
        QVERIFY(delivery->handed < delivery->size);
        const unsigned char other[] = {0xC0, 0x05};
        QVERIFY(!manager.outputSysEx(kName, const_cast<unsigned char *>(other), sizeof other));

        QVERIFY(waitUntilOver(manager));
        QCOMPARE(delivery->handed.load(), delivery->size);
        QVERIFY(delivery->over);
        QVERIFY(!delivery->abandoned && !delivery->stalled);
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);
        QCOMPARE(joined(controller->received()), toBytes(firmware));
        QCOMPARE(controller->rejectedFirmware(), 0);

        QVERIFY(manager.isOutputOpen(kName));
        QVERIFY(manager.outputSysEx(kName, reinterpret_cast<unsigned char *>(QByteArray(kIdentityRequest).data()), 6));
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);
    }

    void aBlockGoesPacedWhereTheRawMidiDeviceCannotBeOpened_data()
    {
        QTest::addColumn<bool>("bridged");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("device");
        QTest::newRow("another program writes to the port")
            << true << int(SimulatedController::Layout::UsbCable) << int(Refusal::InUse) << "hw:2,0,0";
        QTest::newRow("not a sound card's port")
            << false << int(SimulatedController::Layout::SeparatePorts) << int(Refusal::NoRawMidi) << "";
    }

    // At the pace given, and it says why.
    void aBlockGoesPacedWhereTheRawMidiDeviceCannotBeOpened()
    {
        QFETCH(bool, bridged);
        QFETCH(int, layout);
        QFETCH(int, refusal);
        QFETCH(QString, device);
        Device setup;
        setup.bridged = bridged;
        setup.layout = SimulatedController::Layout(layout);
        auto controller = plugIn(setup);
        MidiManager manager;

        const Bytes firmware = firmwareBlocks(16 * 1024);
        const auto delivery = startBlock(manager, firmware, sequencerAt(40));
        QVERIFY(delivery);
        QCOMPARE(delivery->route.path, Path::Sequencer);
        QCOMPARE(int(delivery->route.refusal), refusal);
        QCOMPARE(delivery->route.bytesPerMs, 40.0);
        QCOMPARE(delivery->route.device, device);

        QVERIFY(waitUntilOver(manager));
        QCOMPARE(delivery->handed.load(), delivery->size);
        QTRY_COMPARE_WITH_TIMEOUT(joined(controller->received()), toBytes(firmware), kWaitMs);
        QCOMPARE(controller->kernelBuffer()->droppedBytes(), 0L);
        QVERIFY(manager.isOutputOpen(kName));
    }

    // Paced faster than the device drains, the sequencer drops what does not fit, and nothing
    // tells the sender: this is what the rawmidi route is for.
    void pacedFasterThanTheDeviceLosesBytes()
    {
        Device device;
        device.bridged = true;
        device.drainBytesPerMs = 24;
        auto controller = plugIn(device);
        MidiManager manager;
        const Bytes firmware = firmwareBlocks(16 * 1024);
        const auto delivery = startBlock(manager, firmware, pace());
        QVERIFY(delivery);
        QVERIFY(waitUntilOver(manager));
        QCOMPARE(delivery->handed.load(), delivery->size);
        QVERIFY(!delivery->abandoned && !delivery->stalled);
        QVERIFY(controller->kernelBuffer()->droppedBytes() > 0);
    }

    // A device that stops taking bytes: the writer waits a bounded time for each piece, then
    // gives the block up by name; nothing is dropped and the port opens again.
    void aDeviceThatStopsTakingEndsTheBlock()
    {
        SimulatedController::Options options;
        options.layout = SimulatedController::Layout::UsbCable;
        options.mode = SimulatedController::Bootloader;
        options.kernelBytesPerMs = 48;
        options.kernelStallAfterBytes = 6000;
        options.kernelStallMs = 3600 * 1000.0;
        SimulatedController controller(options);
        QVERIFY(controller.plugIn());
        MidiManager manager;
        const Bytes firmware = firmwareBlocks(32 * 1024);
        const auto delivery = startBlock(manager, firmware, pace(300));
        QVERIFY(delivery);
        QVERIFY(waitUntilOver(manager));
        QVERIFY(delivery->stalled);
        QVERIFY(!delivery->abandoned);
        QVERIFY(delivery->handed < delivery->size);
        QVERIFY(delivery->written <= 6000 + 4096);
        QCOMPARE(controller.kernelBuffer()->droppedBytes(), 0L);
        QVERIFY(manager.isOutputOpen(kName));
    }

    void aBlockEndedMidwayStops_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::newRow("unplugged") << true;
        QTest::newRow("given up by the one waiting") << false;
    }

    // Unplugged in the middle, the rest is abandoned and the port is gone. Given up by the one
    // waiting, the writer stops, and the device is free and the port open again for the next.
    void aBlockEndedMidwayStops()
    {
        QFETCH(bool, unplugged);
        Device device;
        auto controller = plugIn(device);
        MidiManager manager;
        const Bytes firmware = firmwareBlocks(64 * 1024);
        const auto delivery = startBlock(manager, firmware, pace());
        QVERIFY(delivery);
        QTRY_VERIFY_WITH_TIMEOUT(delivery->handed > 8 * 1024, kWaitMs);
        if (unplugged)
            controller->unplug();
        else
            delivery->cancel();
        QVERIFY(waitUntilOver(manager));
        QVERIFY(delivery->over);
        QCOMPARE(bool(delivery->abandoned), unplugged);
        QVERIFY(delivery->written < delivery->size);
        QVERIFY(delivery->handed < delivery->size);
        QCOMPARE(manager.isOutputOpen(kName), !unplugged);
        if (unplugged)
            return;
        const Bytes small = firmwareBlocks(1024);
        const auto next = manager.deliverBlock(kName, small.data(), int(small.size()), pace());
        QCOMPARE(next->route.path, Path::RawMidi);
        QVERIFY(waitUntilOver(manager));
        QCOMPARE(next->handed.load(), next->size);
    }

    // A ceiling holds the rawmidi writer below the device's own pace.
    void aCeilingHoldsTheWriterBack()
    {
        Device device;
        auto controller = plugIn(device);
        MidiManager manager;
        const Bytes firmware = firmwareBlocks(8 * 1024);
        const auto delivery = startBlock(manager, firmware, ceilingAt(16));
        QVERIFY(delivery);
        QCOMPARE(delivery->route.bytesPerMs, 16.0);
        QVERIFY(waitUntilOver(manager));
        QCOMPARE(delivery->handed.load(), delivery->size);
        // One piece may go ahead of the ceiling's timetable, no more.
        QVERIFY2(delivery->takenInMs >= (8 * 1024 - 512) / 16.0, qPrintable(QString::number(delivery->takenInMs)));
        QCOMPARE(joined(controller->received()), toBytes(firmware));
    }
};

QTEST_GUILESS_MAIN(TestBlockDelivery)
#include "tst_blockdelivery.moc"
