/*
 * Checks SysExEncode, which turns a preset map or a list of globals into a byte message. Each
 * value adds its low byte to a one-byte checksum. Bytes go out seven per chunk, and an eighth byte
 * in each chunk carries their high bits; some paths also feed a 16-bit CRC. The tests first drive
 * the low-level steps directly by setting and reading the encoder's public state, then run the
 * whole-message slots through their signals. A preset message is compared with the all-zero empty
 * message, patched at wire positions, or decoded back to body bytes with bodyByte.
 */
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/SysExEncode.h"

#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <climits>

namespace {

using BytePatch = QList<QPair<int, int>>; // wire position, byte

// The message for a preset without any key: every value 0, sum 0.
QByteArray emptyPresetMessage()
{
    // These 24 bytes are the 16-byte header, which ends with the preset header line and its CRC,
    // plus the first body chunk. That chunk's high-bits byte 05 turns 21 and 56 back into A1 and
    // D6. The 536 zeros are the other 67 chunks of the 476-byte body, so the message with its
    // closing F7 is 561 bytes.
    QByteArray message = QByteArray::fromHex("F0 00 01 5F 7A 1A 00 01"
                                             "00 02 22 20 2E 46 00 10"
                                             "21 01 56 00 00 00 00 05");
    message.append(536, '\0');
    message.append('\xF7');
    return message;
}

QByteArray patched(QByteArray message, const BytePatch &patch)
{
    // Positions index the whole message, not the body, so a value of 0x80 or more must also patch
    // its chunk's high-bits byte.
    for (const auto &change : patch)
        message[change.first] = char(change.second);
    return message;
}

// Body byte i of a preset message, put back together from its wire byte and its chunk's
// high-bits byte.
int bodyByte(const QByteArray &message, int i)
{
    // Worked case, i = 8: the chunk starts at 24, the low seven bits are at 25, and the high bit
    // is bit 1 of byte 31.
    const int chunk = 16 + 8 * (i / 7);
    const int low = quint8(message.at(chunk + i % 7));
    const int high = (quint8(message.at(chunk + 7)) >> (i % 7)) & 1;
    return low | (high << 7);
}

// 68 chunks of seven bytes; the values fill body indices 4 to 472 and the checksum follows them.
const int kBodySize = 476;
const int kSumByte = 473;

QByteArray encodePreset(SysExEncode &encoder, const QVariantMap &preset)
{
    QByteArray received;
    int emissions = 0;
    // The bytes are copied inside the slot, because the pointer the signal carries points into the
    // encoder's own buffer.
    auto connection = QObject::connect(&encoder, &SysExEncode::signalEncodedPreset,
                                       [&](unsigned char *data, int size) {
                                           ++emissions;
                                           received = QByteArray(reinterpret_cast<char *>(data), size);
                                       });
    encoder.slotSysExEncodePreset(preset);
    // The lambda holds references to this function's locals, so it must not stay connected once
    // they are gone.
    QObject::disconnect(connection);
    // No emission or a repeated one yields an empty array, which every size and content check then
    // rejects.
    if (emissions != 1)
        return QByteArray();
    return received;
}

} // namespace

// Lets QTest hold a BytePatch in a data column.
Q_DECLARE_METATYPE(BytePatch)

class TestSysExEncode : public QObject
{
    Q_OBJECT

private slots:
    void crcMatchesTheCatalogue_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        QTest::newRow("check string") << QByteArray("123456789") << 0x29B1;
        QTest::newRow("single zero") << QByteArray(1, '\0') << 0xE1F0;
        QTest::newRow("abc") << QByteArray("abc") << 0x514A;
        QTest::newRow("high bytes") << QByteArray::fromHex("00 7F 80 FF") << 0x7591;
        // The two header-line rows match the CRCs inside the preset and globals headers, sent
        // there as 2E 46 and 64 1F with the top bit moved to the high-bits byte.
        QTest::newRow("preset header line") << QByteArray::fromHex("00 02 22 20") << 0xAE46;
        QTest::newRow("globals header line") << QByteArray::fromHex("00 02 50 00") << 0xE41F;
    }

    void crcMatchesTheCatalogue()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        SysExEncode encoder;
        // crc_init has to run first; it sets the CRC to 0xFFFF, the value the no-data row keeps.
        encoder.crc_init();
        for (char b : data)
            encoder.crc_byte(quint8(b));
        QCOMPARE(encoder.crc, crc);
        // The CRC steps only update crc and never write to the wire buffer.
        QVERIFY(encoder.sysexBuffer.isEmpty());
    }

    void encodesALine_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("abc") << QByteArray("abc") << 0x514A
                             << QByteArray::fromHex("61 62 63 51 4A 00 00 00");
        // The data comes first, then the CRC high byte and low byte, zero padding up to seven
        // bytes, and then the high-bits byte. Here 80, FF and 0x91 sit at positions 2, 3 and 5,
        // which gives 2C.
        QTest::newRow("high bytes") << QByteArray::fromHex("00 7F 80 FF") << 0x7591
                                    << QByteArray::fromHex("00 7F 00 7F 75 11 00 2C");
        // An untouched CRC of 0xFFFF goes out as 7F 7F, with bits 0 and 1 set, giving 03.
        QTest::newRow("no data") << QByteArray() << 0xFFFF
                                 << QByteArray::fromHex("7F 7F 00 00 00 00 00 03");
        // Seven data bytes fill the first chunk exactly, so the CRC opens a second one.
        QTest::newRow("seven bytes, CRC in a new chunk")
            << QByteArray::fromHex("01 02 03 04 05 06 07") << 0xD77D
            << QByteArray::fromHex("01 02 03 04 05 06 07 00 57 7D 00 00 00 00 00 01");
    }

    void encodesALine()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QFETCH(QByteArray, wire);
        SysExEncode encoder;
        // Stale values that lineInit must clear; if they survived, they would show up in the wire
        // bytes or in the final count.
        encoder.highBits = 0x55; // left over from an earlier message
        encoder.chunkCount = 3;
        encoder.lineInit();
        for (char b : data)
            encoder.midi_sx_encode_crc_char(quint8(b));
        QCOMPARE(encoder.crc, crc);
        encoder.midi_sx_encode_crc_int(encoder.crc);
        encoder.midi_sx_flush();
        QCOMPARE(encoder.sysexBuffer, wire);
        // After a flush the count is back at 0, ready for the next line.
        QCOMPARE(int(encoder.chunkCount), 0);
    }

    void packsWithoutTouchingTheCrc_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("crcAfterFlush");
        QTest::newRow("one chunk, nothing to flush")
            << QByteArray::fromHex("81 02 83 04 85 06 87")
            << QByteArray::fromHex("01 02 03 04 05 06 07 55") << 0xFFFF;
        QTest::newRow("second chunk holds only its own high bit")
            << QByteArray::fromHex("80 81 82 83 84 85 86 87")
            << QByteArray::fromHex("00 01 02 03 04 05 06 7F 07 00 00 00 00 00 00 01")
            << 0x0E10; // six zero fill bytes
        QTest::newRow("nothing packed") << QByteArray() << QByteArray() << 0xFFFF;
    }

    void packsWithoutTouchingTheCrc()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, wire);
        QFETCH(int, crcAfterFlush);
        SysExEncode encoder;
        encoder.lineInit();
        for (char b : data)
            encoder.midi_sx_encode_char(quint8(b));
        // Packing with midi_sx_encode_char leaves the CRC alone, but the zero bytes that flush
        // adds to fill a chunk do pass through it.
        QCOMPARE(encoder.crc, 0xFFFF);
        encoder.midi_sx_flush();
        QCOMPARE(encoder.sysexBuffer, wire);
        QCOMPARE(encoder.crc, crcAfterFlush);
    }

    void sumsWholeValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("sum");
        // encodeInt sends bits 15 to 8 and then bits 7 to 0, and adds only the low byte to the
        // checksum: 0x12345 sends 23 45 and adds 0x45.
        QTest::newRow("bits above 15 dropped") << 0x12345 << true << QByteArray::fromHex("23 45") << 0x45;
        QTest::newRow("wide, low byte counts") << 0x1FF << true << QByteArray::fromHex("01 FF") << 0xFF;
        QTest::newRow("wide -1") << -1 << true << QByteArray::fromHex("FF FF") << 0xFF;
        // Near the integer limits the sum must not overflow (a sanitized build stops there).
        QTest::newRow("wide, largest int") << INT_MAX << true << QByteArray::fromHex("FF FF") << 0xFF;
        QTest::newRow("wide, smallest int") << INT_MIN << true << QByteArray::fromHex("00 00") << 0x00;
        QTest::newRow("one byte") << 0xC8 << false << QByteArray::fromHex("C8") << 0xC8;
    }

    void sumsWholeValues()
    {
        QFETCH(int, value);
        QFETCH(bool, wide);
        QFETCH(QByteArray, data);
        QFETCH(int, sum);
        SysExEncode encoder;
        encoder.lineInit();
        // A nonzero start shows that the value is added modulo 256 rather than stored.
        encoder.checkSum = 0x01;
        if (wide)
            encoder.encodeInt(value);
        else
            encoder.encode(quint8(value));
        QCOMPARE(encoder.checkSum, (0x01 + sum) & 0xFF);

        // A reference encoder fed the expected bytes through the CRC path shows that encode and
        // encodeInt also send their bytes through it.
        SysExEncode expected;
        expected.lineInit();
        for (char b : data)
            expected.midi_sx_encode_crc_char(quint8(b));
        QCOMPARE(encoder.crc, expected.crc);
        encoder.midi_sx_flush();
        expected.midi_sx_flush();
        QCOMPARE(encoder.sysexBuffer, expected.sysexBuffer);
    }

    void sendsKeysInTheControllersOrder_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("key");
        QTest::newRow("first") << 1 << "Keyboard_Global_Program_Change_A";
        QTest::newRow("global gain") << 5 << "Globals_Gain";
        QTest::newRow("last global") << 26 << "Keyboard_Global_Transpose";
        QTest::newRow("first CC block") << 27 << "Keyboard_CC_00_Control_Number";
        QTest::newRow("third CC block ends") << 50 << "Keyboard_CC_02_Source";
        QTest::newRow("channel pressure") << 51 << "Keyboard_Channel_Pressure_Curve";
        QTest::newRow("pitch bend source") << 64 << "Keyboard_Pitch_Bend_Source";
        QTest::newRow("velocity without source") << 77 << "Keyboard_Velocity_MIDI_Output_Device";
        QTest::newRow("controller output") << 78 << "Controller_Global_MIDI_Output_Device";
        QTest::newRow("first key") << 79 << "Controller_Key_0_Controller_Layer_Enable_Disable";
        // Key blocks start at position 79 and hold 13 fields each, with Note_Number third. Key
        // numbers are written without padding.
        QTest::newRow("key 10, no leading zero") << 79 + 13 * 10 + 2 << "Controller_Key_10_Note_Number";
        QTest::newRow("last key") << 403 << "Controller_Key_24_Toggle_On_Off";
        QTest::newRow("bend pad") << 404 << "Controller_Bend_Pad_00_Controller_Layer_Enable_Disable";
        QTest::newRow("bend pad without toggles") << 412 << "Controller_Bend_Pad_00_Tilt_Return_Value";
        QTest::newRow("CV input 2") << 421 << "CV_In_CV_2_Channel";
        QTest::newRow("CV input 2 ends") << 428 << "CV_In_CV_2_CC_Number";
        QTest::newRow("CV output 3 ends") << 452 << "CV_Out_CV_3_MIDI_Input_Type";
        QTest::newRow("gate") << 453 << "CV_Out_Gate_MIDI_Input_Device";
        QTest::newRow("last") << 457 << "CV_Gate_S_Trig";
    }

    void sendsKeysInTheControllersOrder()
    {
        QFETCH(int, position);
        QFETCH(QString, key);
        SysExEncode encoder;
        // Positions in the rows count from 1.
        QCOMPARE(encoder.presetKeys.size(), 457);
        QCOMPARE(encoder.presetKeys.at(position - 1), key);
    }

    void sendsEachKeyOnceAndTwelveGainsWide()
    {
        SysExEncode encoder;
        const QStringList &keys = encoder.presetKeys;
        // The set is as large as the list only if no key repeats.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

        QStringList wide;
        int valueBytes = 0;
        for (int i = 0; i < keys.size(); ++i) {
            valueBytes += encoder.presetKeyWidths.at(i);
            if (encoder.presetKeyWidths.at(i) == 2)
                wide << keys.at(i);
        }
        // Each width is 1 or 2; 457 keys, 12 of them wide, give 469 value bytes, and one more byte
        // makes presetLength.
        QCOMPARE(valueBytes + 1, SysExEncode::presetLength);
        QCOMPARE(wide, QStringList({"Keyboard_CC_00_Gain", "Keyboard_CC_01_Gain",
                                    "Keyboard_CC_02_Gain", "Keyboard_Channel_Pressure_Gain",
                                    "Keyboard_Pitch_Bend_Gain", "Keyboard_Poly_Aftertouch_Gain",
                                    "Keyboard_Velocity_Gain", "CV_In_CV_1_Gain", "CV_In_CV_2_Gain",
                                    "CV_Out_CV_1_Gain", "CV_Out_CV_2_Gain", "CV_Out_CV_3_Gain"}));
    }

    void sendsFactoryKeysExceptThoseTheEditorKeeps()
    {
        SysExEncode encoder;
        const QVariantMap factory = FactoryPreset::values();
        // Starts with every factory key and removes each sent key. A sent key that is not a
        // factory key fails at once, and whatever is left must be exactly the keys the editor
        // keeps.
        QSet<QString> kept(factory.keyBegin(), factory.keyEnd());
        for (const QString &key : encoder.presetKeys)
            QVERIFY2(kept.remove(key), qPrintable(key + " is not a factory key"));

        QSet<QString> expected = {"Preset_Name", "Keyboard", "Keyboard_Global_Pitch_Bend_Range",
                                  "Controller_Bend_Pad_00_Mode_Pressure_Note"};
        for (const char *field : {"Control_Number", "Source", "Gain", "Offset", "Min", "Max",
                                  "Curve", "MIDI_Output_Device"})
            expected << QString("Keyboard_CC_03_") + field;
        for (int n = 0; n < 25; ++n)
            expected << QString("Controller_Key_%1_Mode_Pressure_Note").arg(n);
        QCOMPARE(kept, expected);
    }

    void encodesTheFactoryPreset_data()
    {
        QTest::addColumn<int>("bodyIndex");
        QTest::addColumn<int>("value");
        // A key's body index is its position plus 3, plus one for each wide key before it.
        // Globals_Gain at position 5 lands at 8, and the first key block lands at 89, after seven
        // wide keyboard gains.
        QTest::newRow("program change off") << 4 << 0xFF;
        QTest::newRow("global gain") << 8 << 100;
        // Wide values are sent high byte first.
        QTest::newRow("velocity gain, high") << 82 << 0;
        QTest::newRow("velocity gain, low") << 83 << 100;
        QTest::newRow("first key's note") << 91 << 60;
        QTest::newRow("last key's note") << 89 + 13 * 24 + 2 << 84;
        QTest::newRow("last key's tilt controller") << 89 + 13 * 24 + 4 << 109;
        QTest::newRow("bend pad note") << 416 << 127;
        QTest::newRow("CV input 1 output device USB 3") << 430 << 2;
        QTest::newRow("CV input 1 controller") << 431 << 126;
        QTest::newRow("CV output 1 device All") << 448 << 6;
        QTest::newRow("CV output 1 type Note CV Out") << 449 << 128;
        // The defaults' values, low bytes summed by hand: 27153 mod 256.
        QTest::newRow("sum") << kSumByte << 0x11;
    }

    void encodesTheFactoryPreset()
    {
        QFETCH(int, bodyIndex);
        QFETCH(int, value);
        SysExEncode encoder;
        // encodePreset returns an empty array unless exactly one message was emitted, so the size
        // check also catches a missing signal.
        const QByteArray message = encodePreset(encoder, FactoryPreset::values());
        QCOMPARE(message.size(), SysExEncode::presetMessageSize);
        QCOMPARE(message.left(20).toHex(' '),
                 QByteArray("f0 00 01 5f 7a 1a 00 01 00 02 22 20 2e 46 00 10 21 01 56 00"));
        QCOMPARE(message.right(1), QByteArray("\xF7"));
        QCOMPARE(bodyByte(message, bodyIndex), value);
    }

    // Numbers read back from the preset file are not ints; the message must not change.
    void encodesAPresetReadFromItsFileAlike()
    {
        const QVariantMap factory = FactoryPreset::values();
        const QByteArray text = PresetFile::documentText({{"Preset", factory}});
        const QVariantMap read =
            QJsonDocument::fromJson(text).toVariant().toMap().value("Preset").toMap();
        // Guards the premise: if the round trip kept ints, comparing the two messages would prove
        // nothing.
        QVERIFY(read.value("Keyboard_Global_Program_Change_A").userType() != QMetaType::Int);
        SysExEncode encoder;
        QCOMPARE(encodePreset(encoder, read), encodePreset(encoder, factory));
    }

    void encodesPresets_data()
    {
        QTest::addColumn<QVariantMap>("preset");
        QTest::addColumn<BytePatch>("differences"); // from the empty preset's message
        QTest::newRow("empty") << QVariantMap() << BytePatch();
        QTest::newRow("one-byte and two-byte gains")
            << QVariantMap({{"Globals_Gain", 100}, {"Keyboard_Velocity_Gain", 300}})
            << BytePatch({{25, 0x64}, {109, 0x01}, {110, 0x2C}, {556, 0x10}, {559, 0x10}});
        QTest::newRow("-1 sets a high bit")
            << QVariantMap({{"Keyboard_Global_Program_Change_A", -1}})
            << BytePatch({{20, 0x7F}, {23, 0x15}, {556, 0x7F}, {559, 0x10}});
        QTest::newRow("keys that are not sent")
            << QVariantMap({{"Preset_Name", "Loud"}, {"Keyboard", 1},
                            {"Keyboard_Global_Pitch_Bend_Range", 12},
                            {"Keyboard_CC_03_Control_Number", 7},
                            {"Controller_Key_3_Mode_Pressure_Note", "Normal"},
                            {"Controller_Bend_Pad_00_Mode_Pressure_Note", "Normal"}})
            << BytePatch();
        QTest::newRow("last key, in the last chunk")
            << QVariantMap({{"CV_Gate_S_Trig", 3}})
            << BytePatch({{555, 0x03}, {556, 0x03}});
    }

    void encodesPresets()
    {
        QFETCH(QVariantMap, preset);
        QFETCH(BytePatch, differences);
        SysExEncode encoder;
        const QByteArray message = encodePreset(encoder, preset);
        QCOMPARE(message.size(), SysExEncode::presetMessageSize);
        QCOMPARE(message, patched(emptyPresetMessage(), differences));
    }

    void convertsEachKindOfValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("bodyIndex");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("sum");

        const QString oneByte = "Globals_Gain"; // body byte 8
        const QString gain = "Keyboard_Velocity_Gain"; // body bytes 82 and 83
        QTest::newRow("int") << oneByte << QVariant(42) << 8 << QByteArray::fromHex("2A") << 0x2A;
        QTest::newRow("whole double, as read from a file")
            << oneByte << QVariant(127.0) << 8 << QByteArray::fromHex("7F") << 0x7F;
        // Doubles are rounded to the nearest whole number.
        QTest::newRow("double rounds up") << oneByte << QVariant(63.6) << 8 << QByteArray::fromHex("40") << 0x40;
        QTest::newRow("double rounds down") << oneByte << QVariant(63.4) << 8 << QByteArray::fromHex("3F") << 0x3F;
        QTest::newRow("bool") << oneByte << QVariant(true) << 8 << QByteArray::fromHex("01") << 0x01;
        // Text is only looked up in the label table, never parsed as a number. Anything the
        // encoder cannot convert sends 0.
        QTest::newRow("number as text is not parsed")
            << oneByte << QVariant("64") << 8 << QByteArray::fromHex("00") << 0;
        QTest::newRow("label not in the table")
            << oneByte << QVariant("Loud") << 8 << QByteArray::fromHex("00") << 0;
        QTest::newRow("missing") << oneByte << QVariant() << 8 << QByteArray::fromHex("00") << 0;
        QTest::newRow("list") << oneByte << QVariant(QStringList({"7"})) << 8
                              << QByteArray::fromHex("00") << 0;
        QTest::newRow("-1") << oneByte << QVariant(-1) << 8 << QByteArray::fromHex("FF") << 0xFF;
        // A one-byte key keeps the low eight bits: 300 is 0x12C, so it sends 2C.
        QTest::newRow("300 in one byte") << oneByte << QVariant(300) << 8 << QByteArray::fromHex("2C") << 0x2C;
        QTest::newRow("300 in a gain") << gain << QVariant(300) << 82 << QByteArray::fromHex("01 2C") << 0x2C;
        QTest::newRow("-1 in a gain") << gain << QVariant(-1) << 82 << QByteArray::fromHex("FF FF") << 0xFF;
        QTest::newRow("gain above 16 bits") << gain << QVariant(0x11170) << 82
                                            << QByteArray::fromHex("11 70") << 0x70;
        // A label's code may need two bytes: Note CV Out is 128, so a wide key sends 00 80.
        QTest::newRow("label in a gain") << gain << QVariant("Note CV Out") << 82
                                         << QByteArray::fromHex("00 80") << 0x80;
    }

    void convertsEachKindOfValue()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, bodyIndex);
        QFETCH(QByteArray, sent);
        QFETCH(int, sum);
        SysExEncode encoder;
        QVariantMap preset;
        // The missing row leaves the map empty rather than storing an invalid variant.
        if (value.isValid())
            preset.insert(key, value);
        const QByteArray message = encodePreset(encoder, preset);
        QCOMPARE(message.size(), SysExEncode::presetMessageSize);

        QByteArray expected(kBodySize, '\0');
        // The three leading body bytes are never summed; the empty preset's sum is 0 even though
        // they are not zero.
        expected[0] = '\xA1';
        expected[1] = '\x01';
        expected[2] = '\xD6';
        expected.replace(bodyIndex, sent.size(), sent);
        expected[kSumByte] = char(sum);
        QByteArray body;
        // Decoding the whole body also checks that no other byte moved.
        for (int i = 0; i < kBodySize; ++i)
            body.append(char(bodyByte(message, i)));
        QCOMPARE(body.toHex(' '), expected.toHex(' '));
    }

    void looksLabelsUp_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("code");
        QTest::newRow("mode") << "Legato" << 2;
        QTest::newRow("key selection") << "Lowest" << 3;
        QTest::newRow("curve") << "Custom 2" << 7;
        // Lookup is exact: case, spaces and zero padding all matter, and any label not in the
        // table sends 0.
        QTest::newRow("case matters") << "sine" << 0;
        QTest::newRow("curve, right case") << "Sine" << 2;
        QTest::newRow("output and CV device") << "Expander" << 1;
        QTest::newRow("output device") << "USB 1 + Expander" << 2;
        QTest::newRow("source") << "Expression Pedal" << 8;
        QTest::newRow("CV device") << "All" << 6;
        QTest::newRow("CV device with USB 3") << "USB 3 + Expander" << 5;
        QTest::newRow("controller number") << "CC#007" << 7;
        QTest::newRow("controller number without zeros") << "CC#7" << 0;
        QTest::newRow("highest controller number") << "CC#127" << 127;
        QTest::newRow("beyond the controller numbers") << "CC#128" << 0;
        QTest::newRow("CV output type") << "Pitch Bend CV Out" << 131;
        QTest::newRow("pitch scaling") << "1.2 Volts/Octave" << 1;
        QTest::newRow("All Off") << "All Off" << 1;
        QTest::newRow("Control Only") << "Control Only" << 2;
        QTest::newRow("truth value") << "true" << 1;
        QTest::newRow("truth value, capitalised") << "True" << 0;
        QTest::newRow("trailing space") << "Linear " << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void looksLabelsUp()
    {
        QFETCH(QString, label);
        QFETCH(int, code);
        SysExEncode encoder;
        QCOMPARE(encoder.valueCodes.size(), 173);
        const int modeByte = 12; // Keyboard_Global_Mode
        const QByteArray message = encodePreset(encoder, {{"Keyboard_Global_Mode", label}});
        QCOMPARE(bodyByte(message, modeByte), code);
        // The mode is the only nonzero value, so the sum equals its code.
        QCOMPARE(bodyByte(message, kSumByte), code);
    }

    void startsEveryMessageAfresh()
    {
        SysExEncode encoder;
        // A globals message and a preset with a high-bit value leave state behind, and the fields
        // below are then corrupted by hand.
        encoder.slotSysExEncodeGlobal(QString(), {1, 2});
        encodePreset(encoder, {{"Globals_Gain", 0x81}, {"CV_Gate_S_Trig", "All"}});
        encoder.checkSum = 0x33;
        encoder.crc = 0x1234;
        encoder.highBits = 0x7F;
        encoder.chunkCount = 5;
        // An exact match shows that each preset encode resets the sum, CRC, high bits, chunk count
        // and buffer.
        QCOMPARE(encodePreset(encoder, QVariantMap()), emptyPresetMessage());
    }

    void pointsIntoItsOwnBuffer()
    {
        SysExEncode encoder;
        QList<const unsigned char *> pointers;
        connect(&encoder, &SysExEncode::signalEncodedPreset, [&](unsigned char *data, int size) {
            QCOMPARE(size, encoder.sysexBuffer.size());
            pointers << data;
        });
        encoder.slotSysExEncodePreset({{"Globals_Gain", 9}});
        QCOMPARE(pointers.size(), 1);
        // The pointer is the buffer's own data, so a receiver that needs the bytes later has to
        // copy them.
        QCOMPARE(pointers.first(), reinterpret_cast<const unsigned char *>(encoder.sysexBuffer.constData()));
        // Wire 25 holds Globals_Gain, body 8.
        QCOMPARE(int(encoder.sysexBuffer.at(25)), 9);
    }

    void encodesGlobals_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no values")
            << QList<int>()
            << QByteArray::fromHex("F0 00 01 5F 7A 19 00 01 00 02 50 00 64 1F 00 10"
                                   "21 01 22 00 00 00 00 01 F7");
        QTest::newRow("five values, the last three wide")
            << QList<int>({1, 2, 3, 4, 5})
            << QByteArray::fromHex("F0 00 01 5F 7A 19 00 01 00 02 50 00 64 1F 00 10"
                                   "21 01 22 01 02 00 03 01 00 04 00 05 0F 00 00 00 F7");
        QTest::newRow("two values, both wide, sum of low bytes")
            << QList<int>({1, 0x1FF})
            << QByteArray::fromHex("F0 00 01 5F 7A 19 00 01 00 02 50 00 64 1F 00 10"
                                   "21 01 22 00 01 01 7F 41 00 00 00 00 00 00 00 00 F7");
        QTest::newRow("-1 in one byte")
            << QList<int>({-1, 0, 0, 0})
            << QByteArray::fromHex("F0 00 01 5F 7A 19 00 01 00 02 50 00 64 1F 00 10"
                                   "21 01 22 7F 00 00 00 09 00 00 00 7F 00 00 00 08 F7");
    }

    void encodesGlobals()
    {
        QFETCH(QList<int>, values);
        QFETCH(QByteArray, message);
        SysExEncode encoder;
        QSignalSpy spy(&encoder, &SysExEncode::signalEncodedGlobal);
        // The test fails if this debug line is not printed.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("size of globals %1").arg(values.size())));
        encoder.slotSysExEncodeGlobal("Globals", values);
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> arguments = spy.takeFirst();
        QCOMPARE(arguments.at(0).toString(), QString("Write Globals"));
        QCOMPARE(arguments.at(1).toByteArray().toHex(' '), message.toHex(' '));
        QCOMPARE(arguments.at(2).toString(), QString("Zintrel Port 1"));
        const int n = values.size();
        // The body has 3 leading bytes, n values, min(n, 3) extra bytes for the wide ones and a
        // sum byte; adding 6 rounds up to whole chunks. For n = 5 that is 12 bytes in 2 chunks, so
        // 8 + 8 + 16 + 1 = 33.
        QCOMPARE(message.size(), 8 + 8 + 8 * ((3 + n + qMin(n, 3) + 1 + 6) / 7) + 1);
    }
};

QTEST_GUILESS_MAIN(TestSysExEncode)
#include "tst_sysexencode.moc"
