// What the Keys view reads from the controller's messages, as a preset maps them.

#include "monitor/KeyMapping.h"
#include "monitor/KeysState.h"

#include <QtTest>

namespace {

using Touch = KeysState::Touch;
// Stands for a field the messages never set: untouched pressure, tilt or velocity, and a
// controller or meter that has had no value.
constexpr int none = KeysState::noValue;
// The bend pad's index, passed to touch() and describe() like a key's number.
constexpr int pad = KeyMapping::bendPad;

// Builds the mapping from the preset (an empty map gives the factory mapping), then feeds each hex
// string to take() in order, so later messages change what earlier ones set; an empty string
// becomes a zero-length message.
KeysState played(const QStringList &messages, const QVariantMap &preset = {})
{
    const KeyMapping mapping(preset);
    KeysState state;
    for (const QString &hex : messages) {
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        state.take(MidiMessage(bytes.constData(), bytes.size()), mapping);
    }
    return state;
}

// Compares the four fields as one string, so a failing QCOMPARE prints all of them side by side
// instead of only saying that two Touch values differ.
QString shown(const Touch &touch)
{
    return QString("held %1, velocity %2, pressure %3, tilt %4")
        .arg(touch.held)
        .arg(touch.velocity)
        .arg(touch.pressure)
        .arg(touch.tilt);
}

}

// QTest columns need a registered metatype, so without this addColumn<Touch> would not compile.
Q_DECLARE_METATYPE(Touch)

class TestKeysState : public QObject
{
    Q_OBJECT

private slots:
    // The factory preset: key n plays note 60 + n, its pressure on CC 60 + 2n, its tilt on
    // CC 61 + 2n; the bend pad plays note 127, its pressure on CC 110, its tilt on CC 111; the
    // keyboard's pressure and tilt streams are both on CC 1.
    void touches_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QVariantMap>("preset");
        QTest::addColumn<int>("index");
        QTest::addColumn<Touch>("touch");

        // 0x90 is note on, channel 1; note 0x3C is 60, key 0 in the factory preset; velocity 0x64
        // gives 100.
        QTest::newRow("note on lights its key") << QStringList{"90 3C 64"} << QVariantMap() << 0 << Touch{true, 100, none, none};
        // Note on, channel 6, note 0x40 = 64, so key 4, velocity 0x46 = 70; the factory channel is
        // 1, yet the key still lights.
        QTest::newRow("on any channel") << QStringList{"95 40 46"} << QVariantMap() << 4 << Touch{true, 70, none, none};
        QTest::newRow("not the key beside it") << QStringList{"90 3C 64"} << QVariantMap() << 1 << Touch{};
        QTest::newRow("note off lets it go") << QStringList{"90 3C 64", "80 3C 40"} << QVariantMap() << 0 << Touch{};
        QTest::newRow("note on at velocity 0 lets it go") << QStringList{"90 3C 64", "90 3C 00"} << QVariantMap() << 0 << Touch{};
        // Poly pressure 0x57 on note 60 gives pressure 87 to key 0.
        QTest::newRow("poly pressure on its note")
            << QStringList{"90 3C 64", "A0 3C 57"} << QVariantMap() << 0 << Touch{true, 100, 87, none};
        // Key 4's pressure controller is 60 + 2·4 = 68 = 0x44; its value 0x36 gives 54.
        QTest::newRow("its own pressure controller")
            << QStringList{"90 40 46", "B0 44 36"} << QVariantMap() << 4 << Touch{true, 70, 54, none};
        QTest::newRow("its own tilt controller")
            << QStringList{"90 40 46", "B0 45 1E"} << QVariantMap() << 4 << Touch{true, 70, none, 30};
        // Note 0x43 = 67 is key 7; CC 1 with value 0x50 gives it pressure 80.
        QTest::newRow("the keyboard's pressure stream")
            << QStringList{"90 43 6E", "B0 01 50"} << QVariantMap() << 7 << Touch{true, 110, 80, none};
        QTest::newRow("the keyboard's tilt stream on its own number")
            << QStringList{"90 43 6E", "B0 02 50"} << QVariantMap{{"Keyboard_CC_01_Control_Number", 2}} << 7
            << Touch{true, 110, none, 80};
        // A stream number of -1 sends pressure as channel pressure, so D0 33 gives pressure 0x33 =
        // 51.
        QTest::newRow("pressure sent as channel pressure")
            << QStringList{"90 43 6E", "D0 33"} << QVariantMap{{"Keyboard_CC_00_Control_Number", -1}} << 7
            << Touch{true, 110, 51, none};
        // With tilt sent as pitch bend, the bend's high byte 0x50 gives tilt 80.
        QTest::newRow("tilt sent as pitch bend")
            << QStringList{"90 43 6E", "E0 00 50"} << QVariantMap{{"Keyboard_CC_01_Control_Number", -1}} << 7
            << Touch{true, 110, none, 80};
        // Key 7 was touched after key 0, so CC 1 goes to key 7 and leaves key 0 with no pressure.
        QTest::newRow("the keyboard's streams belong to the key touched last")
            << QStringList{"90 3C 64", "90 43 6E", "B0 01 50"} << QVariantMap() << 0 << Touch{true, 100, none, none};
        // Once key 7 is let go, the keyboard stream reaches no key, and key 7 reads as untouched.
        QTest::newRow("not to a key let go")
            << QStringList{"90 43 6E", "80 43 00", "B0 01 50"} << QVariantMap() << 7 << Touch{};
        // Key 3's pressure moves to CC 20 (0x14) and takes 64; CC 0x42 = 66, the factory's number
        // for it, no longer reaches key 3.
        QTest::newRow("a preset maps pressure to another number")
            << QStringList{"90 3F 64", "B0 14 40", "B0 42 11"} << QVariantMap{{"Controller_Key_3_Pressure_Control_Number", 20}} << 3
            << Touch{true, 100, 64, none};
        QTest::newRow("a preset maps another note")
            << QStringList{"90 30 64"} << QVariantMap{{"Controller_Key_3_Note_Number", 48}} << 3 << Touch{true, 100, none, none};
        // With key 24 also on note 60, the same note on lights key 24 as well as key 0.
        QTest::newRow("two keys on one note both light")
            << QStringList{"90 3C 64"} << QVariantMap{{"Controller_Key_24_Note_Number", 60}} << 24
            << Touch{true, 100, none, none};
        // Controllers alone give key 4 pressure 54 and tilt 80, with held false and no velocity.
        QTest::newRow("a key of the controller layer touched without a note")
            << QStringList{"B0 44 36", "B0 45 50"} << QVariantMap() << 4 << Touch{false, none, 54, 80};
        // Note 127 lights the pad at velocity 0x5A = 90; CC 110 (0x6E) and CC 111 (0x6F) give
        // pressure 70 and tilt 0x5C = 92.
        QTest::newRow("the bend pad") << QStringList{"90 7F 5A", "B0 6E 46", "B0 6F 5C"} << QVariantMap() << pad
                                      << Touch{true, 90, 70, 92};
        // CC 123 (0x7B) clears the key's held state and its pressure.
        QTest::newRow("all notes off") << QStringList{"90 3C 64", "A0 3C 57", "B0 7B 00"} << QVariantMap() << 0 << Touch{};
        // Each of these malformed or foreign messages must leave the key as the well-formed
        // messages before it left it.
        QTest::newRow("a note on cut short") << QStringList{"90 3C"} << QVariantMap() << 0 << Touch{};
        QTest::newRow("a status byte for a data byte") << QStringList{"90 BC 64"} << QVariantMap() << 0 << Touch{};
        QTest::newRow("SysEx") << QStringList{"F0 3C 64 F7"} << QVariantMap() << 0 << Touch{};
        QTest::newRow("an empty message") << QStringList{""} << QVariantMap() << 0 << Touch{};
        QTest::newRow("data bytes without a status") << QStringList{"3C 64 7F"} << QVariantMap() << 0 << Touch{};
        QTest::newRow("a clock tick while held")
            << QStringList{"90 3C 64", "F8"} << QVariantMap() << 0 << Touch{true, 100, none, none};
        // A data byte of 0xD7 has its top bit set, so the pressure is not taken and stays unset.
        QTest::newRow("a pressure with its top bit set")
            << QStringList{"90 3C 64", "A0 3C D7"} << QVariantMap() << 0 << Touch{true, 100, none, none};
        QTest::newRow("a note off cut short")
            << QStringList{"90 3C 64", "80 3C"} << QVariantMap() << 0 << Touch{true, 100, none, none};
    }

    // Goes through shown(), so only the four fields it prints are compared.
    void touches()
    {
        QFETCH(QStringList, messages);
        QFETCH(QVariantMap, preset);
        QFETCH(int, index);
        QFETCH(Touch, touch);
        QCOMPARE(shown(played(messages, preset).touch(index)), shown(touch));
    }

    // The last of the key touched last stays to be read after it is let go: what it returns to
    // once let go is no part of its touch.
    void theKeyTouchedLastKeepsItsTouch()
    {
        // Key 0 gets velocity 100, pressure 87 and tilt 30 from CC 61 (0x3D); the pressure 0 and
        // tilt 63 sent after it is let go do not enter lastTouch().
        const KeysState state = played({"90 3C 64", "A0 3C 57", "B0 3D 1E", "80 3C 40", "A0 3C 00", "B0 3D 3F"});
        QCOMPARE(state.lastTouched(), 0);
        QCOMPARE(shown(state.lastTouch()), shown(Touch{true, 100, 87, 30}));
        QVERIFY(!state.touch(0).touched());

        // Touching note 0x40 makes key 4 the last key touched, and its touch starts fresh at
        // velocity 0x2D = 45 with no pressure or tilt.
        const KeysState next = played({"90 3C 64", "A0 3C 57", "90 40 2D"});
        QCOMPARE(next.lastTouched(), 4);
        QCOMPARE(shown(next.lastTouch()), shown(Touch{true, 45, none, none}));
    }

    void meters_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("channelPressure");
        QTest::addColumn<int>("pitchBend");

        // -99999 is the value_or() fallback in meters(), so it marks that no bend has been read.
        QTest::newRow("nothing yet") << QStringList() << none << -99999;
        QTest::newRow("channel pressure") << QStringList{"D3 57"} << 87 << -99999;
        // The bend is LSB then MSB, minus the centre: (0x40 << 7) - 8192 = 0; E0 00 50 gives 10240
        // - 8192 = 2048; E0 7F 3F gives 8191 - 8192 = -1.
        QTest::newRow("bend at the centre") << QStringList{"E0 00 40"} << none << 0;
        QTest::newRow("bend up") << QStringList{"E0 00 50"} << none << 2048;
        QTest::newRow("bend lowest") << QStringList{"E0 00 00"} << none << -8192;
        QTest::newRow("bend highest") << QStringList{"E0 7F 7F"} << none << 8191;
        QTest::newRow("bend of -1") << QStringList{"E0 7F 3F"} << none << -1;
        // The later of each kind wins: channel pressure 0x20 = 32, and bend (0x30 << 7) - 8192 =
        // -2048.
        QTest::newRow("the last of each") << QStringList{"D0 10", "E0 00 50", "D0 20", "E0 00 30"} << 32 << -2048;
        QTest::newRow("a channel pressure with its top bit set") << QStringList{"D0 10", "D0 D7"} << 16 << -99999;
        // The two-byte bend is dropped, so the earlier 2048 stays.
        QTest::newRow("a bend cut short") << QStringList{"E0 00 50", "E0 7F"} << none << 2048;
    }

    void meters()
    {
        QFETCH(QStringList, messages);
        QFETCH(int, channelPressure);
        QFETCH(int, pitchBend);
        const KeysState state = played(messages);
        QCOMPARE(state.channelPressure(), channelPressure);
        QCOMPARE(state.pitchBend().value_or(-99999), pitchBend);
    }

    // Every number the preset gives nothing keeps its last value; the keys', the bend pad's and
    // the keyboard's numbers are shown on them instead.
    void otherControllers()
    {
        // B5 07 50 on channel 6 overwrites the 100 that CC 7 took on channel 1, so CC 7 reads 80.
        // CC 0x77 = 119 keeps its 0.
        const KeysState state = played({"B0 07 64", "B5 07 50", "B0 0B 7F", "B0 44 36", "B0 6E 46", "B0 01 20", "B0 77 00"});
        QCOMPARE(state.controller(7), 80);
        QCOMPARE(state.controller(11), 127);
        QCOMPARE(state.controller(119), 0);
        for (int mapped : {1, 68, 110})
            QCOMPARE(state.controller(mapped), none);
        // CC 8 was never sent, so it reads as having no value.
        QCOMPARE(state.controller(8), none);
    }

    void theMappingTakesWhatTheControllerWould_data()
    {
        QTest::addColumn<QVariantMap>("preset");
        QTest::addColumn<int>("note");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("pressure");

        // Factory key 4: note 64, channel index 0, pressure CC 68.
        QTest::newRow("factory") << QVariantMap() << 64 << 0 << 68;
        QTest::newRow("as stored") << QVariantMap{{"Controller_Key_4_Note_Number", 50}, {"Controller_Key_4_Channel", 9},
                                                  {"Controller_Key_4_Pressure_Control_Number", 3}}
                                   << 50 << 9 << 3;
        // A number read back from a file arrives as a double, and 50.0 is still taken as 50.
        QTest::newRow("read back from a file") << QVariantMap{{"Controller_Key_4_Note_Number", 50.0}} << 50 << 0 << 68;
        // Values out of range are clamped: 300 to 127, -4 to 0, and 1000 to 127.
        QTest::newRow("beyond what it takes") << QVariantMap{{"Controller_Key_4_Note_Number", 300}, {"Controller_Key_4_Channel", -4},
                                                             {"Controller_Key_4_Pressure_Control_Number", 1000}}
                                              << 127 << 0 << 127;
        // A value that is not a number falls back to the factory note 64.
        QTest::newRow("not a number") << QVariantMap{{"Controller_Key_4_Note_Number", "loud"}} << 64 << 0 << 68;
    }

    void theMappingTakesWhatTheControllerWould()
    {
        QFETCH(QVariantMap, preset);
        QFETCH(int, note);
        QFETCH(int, channel);
        QFETCH(int, pressure);
        const KeyMapping mapping(preset);
        QCOMPARE(mapping.played(4).note, note);
        QCOMPARE(mapping.played(4).channel, channel);
        QCOMPARE(mapping.played(4).pressureController, pressure);
        // playingNote() returns a bit mask of keys, so bit 4 must be set for whichever note key 4
        // plays.
        QCOMPARE(mapping.playingNote(note) & (1u << 4), 1u << 4);
    }

    void theMappingSaysWhatEachKeyPlays()
    {
        const KeyMapping factory;
        // Gives the note name with its number, the channel counted from 1, and both controller
        // numbers: key 24 plays note 84 on CC 108 and 109.
        QCOMPARE(factory.describe(0), QString("C4 (60) on channel 1, pressure CC 60, tilt CC 61"));
        QCOMPARE(factory.describe(24), QString("C6 (84) on channel 1, pressure CC 108, tilt CC 109"));
        QCOMPARE(factory.describe(pad), QString("G9 (127) on channel 1, pressure CC 110, tilt CC 111"));
        QCOMPARE(KeyMapping::name(pad), QString("Bend pad"));
        QCOMPARE(factory.keyboardPressureSource(), QString("CC 1"));
        // Setting both keyboard stream numbers to -1 makes them channel pressure and pitch bend.
        const KeyMapping panel({{"Keyboard_CC_00_Control_Number", -1}, {"Keyboard_CC_01_Control_Number", -1}});
        QCOMPARE(panel.keyboardPressureSource(), QString("channel pressure"));
        QCOMPARE(panel.keyboardTiltSource(), QString("pitch bend"));
    }
};

// The mapping and state need no widgets, so a QCoreApplication-based main is enough.
QTEST_GUILESS_MAIN(TestKeysState)
#include "tst_keysstate.moc"
