// A MIDI message as the port layer hands it on: its bytes, and what the device link reads of them.

#include "ports/MidiManager.h"
#include "ports/MidiMessage.h"

#include <QtTest>

namespace {

QByteArray rawBytes(const MidiMessage &message)
{
    return QByteArray(reinterpret_cast<const char *>(message.getRawData()), message.getRawDataSize());
}

QByteArray sysExBytes(const MidiMessage &message)
{
    return QByteArray(reinterpret_cast<const char *>(message.getSysExData()), message.getSysExDataSize());
}

}

class TestMidiMessage : public QObject
{
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sysEx");
        QTest::addColumn<QByteArray>("sysExData");
        QTest::newRow("note on") << QByteArray::fromHex("90 3C 64") << false << QByteArray();
        QTest::newRow("channel pressure") << QByteArray::fromHex("D0 57") << false << QByteArray();
        QTest::newRow("identity request")
            << QByteArray::fromHex("F0 7E 7F 06 01 F7") << true << QByteArray::fromHex("7E 7F 06 01");
        QTest::newRow("SysEx without data") << QByteArray::fromHex("F0 F7") << true << QByteArray();
        // Nothing the service delivers, but a reader must not be sent past the start.
        QTest::newRow("a lone F0") << QByteArray::fromHex("F0") << true << QByteArray();
        QTest::newRow("no bytes") << QByteArray() << false << QByteArray();
    }
    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sysEx);
        QFETCH(QByteArray, sysExData);
        const MidiMessage message(bytes.constData(), bytes.size());
        QCOMPARE(rawBytes(message), bytes);
        QCOMPARE(message.isSysEx(), sysEx);
        QCOMPARE(message.getSysExDataSize(), sysExData.size());
        QCOMPARE(sysExBytes(message), sysExData);
        QCOMPARE(message.getSysExData() != nullptr, sysEx);
    }

    // The caller's buffer may be reused at once: the message keeps its own copy.
    void keepsItsOwnCopy()
    {
        QByteArray bytes = QByteArray::fromHex("F0 7E 7F 06 01 F7");
        const MidiMessage message(bytes.constData(), bytes.size());
        bytes.fill('\0');
        QCOMPARE(rawBytes(message), QByteArray::fromHex("F0 7E 7F 06 01 F7"));
    }

    // A queued signal carries it, as from the MIDI service's receiving thread.
    void travelsInAQueuedSignal()
    {
        MidiManager manager;
        QByteArray arrived;
        connect(&manager, &MidiManager::signal_ReceiveMidiInput, this,
                [&](const QString &, const MidiMessage &message) { arrived = rawBytes(message); }, Qt::QueuedConnection);
        const QByteArray bytes = QByteArray::fromHex("B0 4A 0C");
        emit manager.signal_ReceiveMidiInput(QStringLiteral("N-Plank"), MidiMessage(bytes.constData(), bytes.size()));
        QVERIFY(arrived.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(arrived, bytes);
    }
};

QTEST_GUILESS_MAIN(TestMidiMessage)
#include "tst_midimessage.moc"
