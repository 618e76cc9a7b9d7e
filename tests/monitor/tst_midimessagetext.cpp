// A MIDI message as the monitor shows it to a musician.

#include "monitor/MidiMessageText.h"

#include <QtTest>

// Checks how MidiMessageText::describe turns raw MIDI bytes into the four texts the monitor lists:
// channel, message, note and value. Each row of describes_data gives the bytes and all four
// expected texts, across note, pressure, controller, program and pitch bend messages, SysEx and
// system messages. Two more tests cover a message that stops before its data bytes, which falls
// back to Other with its bytes in hex, and a long SysEx, shown by its length and first eight
// bytes.
class TestMidiMessageText : public QObject
{
    Q_OBJECT

private slots:
    void describes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("value");

        // Note names count octaves from -1 at note 0. For 60, 60 / 12 - 1 = 4 with remainder 0, so
        // C4. For 127, 10 - 1 = 9 with remainder 7, so G9.
        QTest::newRow("note on, middle C") << QByteArray::fromHex("90 3C 64") << "1" << "Note on" << "C4 (60)" << "100";
        // The channel is the status byte's low four bits plus one: 9F gives 16 and C9 gives 10.
        QTest::newRow("note on, channel 16") << QByteArray::fromHex("9F 54 7F") << "16" << "Note on" << "C6 (84)" << "127";
        QTest::newRow("note on, a sharp") << QByteArray::fromHex("96 3D 01") << "7" << "Note on" << "C#4 (61)" << "1";
        QTest::newRow("note off") << QByteArray::fromHex("83 3B 40") << "4" << "Note off" << "B3 (59)" << "64";
        // A note on at velocity 0 is listed as a note off, still with its value 0.
        QTest::newRow("note on at velocity 0 releases")
            << QByteArray::fromHex("90 3C 00") << "1" << "Note off" << "C4 (60)" << "0";
        QTest::newRow("lowest note") << QByteArray::fromHex("90 00 10") << "1" << "Note on" << "C-1 (0)" << "16";
        QTest::newRow("highest note") << QByteArray::fromHex("90 7F 10") << "1" << "Note on" << "G9 (127)" << "16";
        QTest::newRow("poly pressure") << QByteArray::fromHex("A1 45 57") << "2" << "Poly pressure" << "A4 (69)" << "87";
        // Messages with no note leave the note text empty.
        QTest::newRow("channel pressure") << QByteArray::fromHex("D0 57") << "1" << "Channel pressure" << "" << "87";
        QTest::newRow("control change") << QByteArray::fromHex("B6 4A 0C") << "7" << "CC 74" << "" << "12";
        QTest::newRow("control change 0") << QByteArray::fromHex("B0 00 7F") << "1" << "CC 0" << "" << "127";
        QTest::newRow("program change") << QByteArray::fromHex("C9 05") << "10" << "Program change" << "" << "5";
        // Pitch bend is shown against its centre 8192. Here 00 40 is 64 * 128 = 8192, so 0. Below,
        // 00 60 is 12288, which gives +4096, and values above the centre carry a plus sign.
        QTest::newRow("pitch bend centre") << QByteArray::fromHex("E0 00 40") << "1" << "Pitch bend" << "" << "0";
        QTest::newRow("pitch bend up") << QByteArray::fromHex("E0 00 60") << "1" << "Pitch bend" << "" << "+4096";
        QTest::newRow("pitch bend lowest") << QByteArray::fromHex("E2 00 00") << "3" << "Pitch bend" << "" << "-8192";
        QTest::newRow("pitch bend highest") << QByteArray::fromHex("E0 7F 7F") << "1" << "Pitch bend" << "" << "+8191";
        // The low 7 bits come first: 01 7F is 1 + 127 * 128 = 16257.
        QTest::newRow("pitch bend, low bits first") << QByteArray::fromHex("E0 01 7F") << "1" << "Pitch bend" << "" << "+8065";
        // At most eight bytes of a SysEx are shown. This 19-byte reply ends with an ellipsis after
        // its eighth byte.
        QTest::newRow("identity reply")
            << QByteArray::fromHex("F0 7E 7F 06 02 00 01 5F 1A 00 00 00 00 00 00 01 00 00 F7") << ""
            << "SysEx" << "19 bytes" << QString::fromUtf8("F0 7E 7F 06 02 00 01 5F …");
        QTest::newRow("short SysEx, shown whole") << QByteArray::fromHex("F0 7E 7F 06 01 F7") << "" << "SysEx"
                                                  << "6 bytes" << "F0 7E 7F 06 01 F7";
        // Eight bytes is the limit itself, so this one is shown whole with no ellipsis.
        QTest::newRow("SysEx of exactly the bytes shown")
            << QByteArray::fromHex("F0 01 02 03 04 05 06 F7") << "" << "SysEx" << "8 bytes" << "F0 01 02 03 04 05 06 F7";
        // System messages other than SysEx have no channel and are listed as Other with their
        // bytes.
        QTest::newRow("clock") << QByteArray::fromHex("F8") << "" << "Other" << "" << "F8";
        QTest::newRow("song position") << QByteArray::fromHex("F2 10 02") << "" << "Other" << "" << "F2 10 02";
    }

    void describes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, channel);
        QFETCH(QString, message);
        QFETCH(QString, note);
        QFETCH(QString, value);
        const MidiMessageText text = MidiMessageText::describe(MidiMessage(bytes.constData(), bytes.size()));
        QCOMPARE(text.channel, channel);
        QCOMPARE(text.message, message);
        QCOMPARE(text.note, note);
        QCOMPARE(text.value, value);
    }

    // A broken device's message that stops short is shown as the bytes it has, never read past.
    void aMessageCutShortIsShownAsItsBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("note on without velocity") << QByteArray::fromHex("90 3C");
        QTest::newRow("pitch bend without its high bits") << QByteArray::fromHex("E0 00");
        QTest::newRow("program change alone") << QByteArray::fromHex("C0");
    }

    void aMessageCutShortIsShownAsItsBytes()
    {
        QFETCH(QByteArray, bytes);
        const MidiMessageText text = MidiMessageText::describe(MidiMessage(bytes.constData(), bytes.size()));
        QCOMPARE(text.channel, QString());
        QCOMPARE(text.message, QString("Other"));
        // The bytes are expected upper-case and separated by spaces, as toHex(' ') followed by
        // toUpper gives them.
        QCOMPARE(text.value, QString(bytes.toHex(' ').toUpper()));
    }

    void aLongSysExShowsItsLengthAndFirstBytes()
    {
        // The 561 bytes are filler between the start and end bytes, far more than the eight that
        // are shown.
        QByteArray preset(561, char(0x11));
        preset[0] = char(0xF0);
        preset[560] = char(0xF7);
        const MidiMessageText text = MidiMessageText::describe(MidiMessage(preset.constData(), preset.size()));
        QCOMPARE(text.note, QString("561 bytes"));
        QCOMPARE(text.value, QString::fromUtf8("F0 11 11 11 11 11 11 11 …"));
    }
};

// A QCoreApplication is enough here, as nothing is drawn.
QTEST_GUILESS_MAIN(TestMidiMessageText)
#include "tst_midimessagetext.moc"
