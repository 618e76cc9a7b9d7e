// The simulated controller's own checks, which the device link tests rely on.

#include "simulatedController.h"
#include "testFirmware.h"
#include "virtualSequencer.h"

#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestSimulatedController)
#include "tst_simulatedcontroller.moc"
