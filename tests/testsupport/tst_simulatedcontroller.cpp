// The simulated controller's own checks, which the device link tests rely on.

#include "simulatedController.h"
#include "testFirmware.h"
#include "virtualSequencer.h"

#include <QtTest>

#include <poll.h>

namespace {

using Bytes = SimulatedController::Bytes;

Bytes fromHex(const char *hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return Bytes(bytes.begin(), bytes.end());
}

// The preset message of an empty map: every value 0, sum byte 0.
Bytes emptyPreset()
{
    Bytes message = fromHex("F0 00 01 5F 7A 1A 00 01 00 02 22 20 2E 46 00 10 21 01 56 00 00 00 00 05");
    message.resize(560, 0);
    message.push_back(0xF7);
    return message;
}

}

class TestSimulatedController : public QObject
{
    Q_OBJECT

private slots:
    void checksPresets_data()
    {
        QTest::addColumn<QVector<int>>("changes"); // wire position, new byte, ...
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("fault");
        // Globals_Gain 100 and Keyboard_Velocity_Gain 300 = 0x012C: the sum counts 0x64 + 0x2C.
        const QVector<int> twoGains {25, 0x64, 109, 0x01, 110, 0x2C, 556, 0x10, 559, 0x10};
        QTest::newRow("empty map") << QVector<int>() << 561 << "";
        QTest::newRow("two gains") << twoGains << 561 << "";
        QTest::newRow("short") << QVector<int>() << 560 << "length 560";
        QTest::newRow("high bit in the body") << QVector<int> {25, 0xE4} << 561 << "framing";
        QTest::newRow("header line damaged") << QVector<int> {10, 0x23} << 561 << "header line CRC";
        QTest::newRow("value without its sum") << QVector<int> {25, 0x64} << 561 << "sum byte";
        QTest::newRow("gain high byte counted") << (QVector<int>(twoGains) << 556 << 0x11) << 561 << "sum byte";
    }

    void checksPresets()
    {
        QFETCH(QVector<int>, changes);
        QFETCH(int, length);
        QFETCH(QString, fault);
        Bytes message = emptyPreset();
        for (int i = 0; i + 1 < changes.size(); i += 2)
            message[changes[i]] = uint8_t(changes[i + 1]);
        message.resize(length - 1);
        message.push_back(0xF7);
        const SimulatedController::Preset preset = SimulatedController::checkPreset(message);
        QCOMPARE(QString::fromStdString(preset.fault), fault);
        if (fault.isEmpty()) {
            QCOMPARE(preset.body.size(), size_t(476));
            QCOMPARE(int(preset.body[8]), changes.isEmpty() ? 0 : 100);
            QCOMPARE(int(preset.body[83]), changes.isEmpty() ? 0 : 0x2C);
        }
    }

    void firmwareBlocksCarryTheirPlace()
    {
        const Bytes file = TestFirmware::image(1000, 256);
        QCOMPARE(file.size(), size_t(4 * 256));
        for (int index = 0; index < 4; ++index) {
            const Bytes block(file.begin() + index * 256, file.begin() + (index + 1) * 256);
            const TestFirmware::Block read = TestFirmware::readBlock(block);
            QCOMPARE(read.index, index);
            QCOMPARE(read.count, 4);
            QVERIFY(read.intact);
        }
        Bytes damaged(file.begin(), file.begin() + 256);
        damaged[100] ^= 0x01;
        QVERIFY(!TestFirmware::readBlock(damaged).intact);
    }

    // While the device takes nothing, the buffer fills and the rest of a SysEx event is dropped
    // from the first 32-byte piece that does not fit; channel messages are dropped whole. A stall
    // far longer than any test lasts keeps this free of timing.
    void kernelBufferDropsWhatComesWhileItStalls()
    {
        VirtualSequencer::KernelBuffer buffer;
        buffer.stallAfter(1000, 3600 * 1000.0);
        const double before = VirtualSequencer::KernelBuffer::nowMs();
        QCOMPARE(buffer.write(1000, true), size_t(1000));
        QCOMPARE(buffer.write(3000, true), size_t(3000));
        QTest::qSleep(50); // long enough for a buffer that drains to have room for all that follows
        QCOMPARE(buffer.write(256, true), size_t(96));
        QCOMPARE(buffer.write(3, false), size_t(0));
        QCOMPARE(buffer.acceptedBytes(), 4096L);
        QCOMPARE(buffer.droppedBytes(), 160L + 3);
        QCOMPARE(buffer.droppedEvents(), 2L);
        QVERIFY(buffer.emptyAtMs() >= before + 3600 * 1000.0);
    }

    // The device takes what the rawmidi writer gives it without dropping any; pauses add up.
    void kernelBufferMakesARawMidiWriterWait()
    {
        VirtualSequencer::KernelBuffer buffer(4096, 0.0001);
        QCOMPARE(buffer.take(3000), size_t(3000));
        QCOMPARE(buffer.take(3000), size_t(1096));
        QCOMPARE(buffer.take(10), size_t(0));
        QCOMPARE(buffer.droppedBytes(), 0L);
        QCOMPARE(buffer.queued(), size_t(4096));
        QVERIFY(buffer.msUntilRoomFor(1) > 0);

        VirtualSequencer::KernelBuffer paused;
        const double before = VirtualSequencer::KernelBuffer::nowMs();
        QCOMPARE(paused.take(480), size_t(480));
        paused.pause(3600 * 1000.0);
        paused.pause(3600 * 1000.0);
        QVERIFY(paused.emptyAtMs() >= before + 2 * 3600 * 1000.0);
        QVERIFY(paused.msUntilRoomFor(4096) >= 2 * 3600 * 1000.0 - 1000);
    }

    // A card's rawmidi output: one holder, none while a program writes to the port through the
    // sequencer, and gone with the device.
    void aCardsRawMidiDeviceHasOneHolder()
    {
        SimulatedController::Options options;
        options.layout = SimulatedController::Layout::UsbCable;
        SimulatedController controller(options);
        QVERIFY(controller.plugIn());

        snd_seq_t *program = nullptr;
        QCOMPARE(snd_seq_open(&program, "default", SND_SEQ_OPEN_DUPLEX, 0), 0);
        snd_seq_client_info_t *info = nullptr;
        snd_seq_client_info_alloca(&info);
        QCOMPARE(snd_seq_get_any_client_info(program, 24, info), 0);
        QCOMPARE(snd_seq_client_info_get_card(info), 2);
        QCOMPARE(snd_seq_get_any_client_info(program, snd_seq_client_id(program), info), 0);
        QCOMPARE(snd_seq_client_info_get_card(info), -1);

        snd_rawmidi_t *output = nullptr;
        QCOMPARE(snd_rawmidi_open(nullptr, &output, "hw:3,0,0", SND_RAWMIDI_NONBLOCK), -ENODEV);
        QCOMPARE(snd_rawmidi_open(nullptr, &output, "hw:2,0,0", SND_RAWMIDI_NONBLOCK), 0);
        snd_rawmidi_t *second = nullptr;
        QCOMPARE(snd_rawmidi_open(nullptr, &second, "hw:2,0,0", SND_RAWMIDI_NONBLOCK), -EBUSY);
        const int port = snd_seq_create_simple_port(program, "out", SND_SEQ_PORT_CAP_READ, SND_SEQ_PORT_TYPE_APPLICATION);
        QCOMPARE(snd_seq_connect_to(program, port, 24, 0), -EBUSY);

        const uint8_t request[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
        QCOMPARE(snd_rawmidi_write(output, request, sizeof request), ssize_t(sizeof request));
        QTRY_COMPARE(controller.identityRequests(), 1);
        QCOMPARE(snd_rawmidi_close(output), 0);

        QCOMPARE(snd_seq_connect_to(program, port, 24, 0), 0);
        QCOMPARE(snd_rawmidi_open(nullptr, &output, "hw:2,0,0", SND_RAWMIDI_NONBLOCK), -EBUSY);
        QCOMPARE(snd_seq_disconnect_to(program, port, 24, 0), 0);
        QCOMPARE(snd_rawmidi_open(nullptr, &output, "hw:2,0,0", SND_RAWMIDI_NONBLOCK), 0);
        controller.unplug();
        QCOMPARE(snd_rawmidi_write(output, request, sizeof request), ssize_t(-ENODEV));
        snd_rawmidi_status_t *status = nullptr;
        snd_rawmidi_status_alloca(&status);
        QCOMPARE(snd_rawmidi_status(output, status), -ENODEV);
        snd_rawmidi_close(output);
        snd_seq_close(program);
    }

    // Writes take what fits and then wait: the descriptor wakes the writer once there is room
    // for the least it waits for. The device holds off a while once the buffer is full, so that
    // the second write finds it full however slowly the test runs.
    void rawMidiWritesWaitForRoom()
    {
        SimulatedController::Options options;
        options.layout = SimulatedController::Layout::UsbCable;
        options.kernelBytesPerMs = 48;
        options.kernelStallAfterBytes = 4096;
        options.kernelStallMs = 1000;
        SimulatedController controller(options);
        QVERIFY(controller.plugIn());
        snd_rawmidi_t *output = nullptr;
        QCOMPARE(snd_rawmidi_open(nullptr, &output, "hw:2,0,0", SND_RAWMIDI_NONBLOCK), 0);
        snd_rawmidi_params_t *params = nullptr;
        snd_rawmidi_params_alloca(&params);
        QCOMPARE(snd_rawmidi_params_current(output, params), 0);
        QCOMPARE(snd_rawmidi_params_get_buffer_size(params), size_t(4096));
        QCOMPARE(snd_rawmidi_params_set_avail_min(output, params, 1024), 0);
        QCOMPARE(snd_rawmidi_params(output, params), 0);

        const Bytes block = TestFirmware::image(8 * 1024);
        QCOMPARE(snd_rawmidi_write(output, block.data(), block.size()), ssize_t(4096));
        QCOMPARE(snd_rawmidi_write(output, block.data() + 4096, block.size() - 4096), ssize_t(-EAGAIN));
        pollfd room {};
        QCOMPARE(snd_rawmidi_poll_descriptors(output, &room, 1), 1);
        QCOMPARE(poll(&room, 1, 5000), 1);
        unsigned short events = 0;
        QCOMPARE(snd_rawmidi_poll_descriptors_revents(output, &room, 1, &events), 0);
        QCOMPARE(events, POLLOUT);
        snd_rawmidi_status_t *status = nullptr;
        snd_rawmidi_status_alloca(&status);
        QCOMPARE(snd_rawmidi_status(output, status), 0);
        QVERIFY(snd_rawmidi_status_get_avail(status) >= 1024);
        QVERIFY(snd_rawmidi_write(output, block.data() + 4096, block.size() - 4096) >= 1024);
        QCOMPARE(controller.kernelBuffer()->droppedBytes(), 0L);
        snd_rawmidi_close(output);
    }
};

QTEST_GUILESS_MAIN(TestSimulatedController)
#include "tst_simulatedcontroller.moc"
