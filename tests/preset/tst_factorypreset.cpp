// The controller's factory settings, and a preset completed from them.

#include "preset/FactoryPreset.h"

#include <QRegularExpression>
#include <QtTest>

// Checks FactoryPreset::values, the full map of factory settings, and FactoryPreset::completed,
// which fills a preset's gaps from it. Counts of keys under each name prefix pin the map's shape.
// Spot values with their Qt types pin single entries, and near-miss names show that no stray keys
// exist. A sweep over every entry allows only ints and strings and fixes two key families. The
// completion test checks that a preset's own entries survive with their types, factory values fill
// the rest, and nothing else appears.
class TestFactoryPreset : public QObject
{
    Q_OBJECT

private slots:
    void factoryMapHasEveryBlock_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("keys");
        // The empty prefix matches every key, so the map holds 494 in all; other rows count blocks
        // within that total and may overlap, as one key's 14 lie inside the 350 of 25 keys.
        QTest::newRow("all") << "" << 494;
        QTest::newRow("preset name") << "Preset_" << 1;
        QTest::newRow("globals") << "Globals_" << 5;
        QTest::newRow("keyboard globals") << "Keyboard_Global_" << 22;
        QTest::newRow("velocity") << "Keyboard_Velocity_" << 6;
        QTest::newRow("pitch bend") << "Keyboard_Pitch_Bend_" << 7;
        QTest::newRow("channel pressure") << "Keyboard_Channel_Pressure_" << 7;
        QTest::newRow("poly aftertouch") << "Keyboard_Poly_Aftertouch_" << 7;
        QTest::newRow("4 CC blocks") << "Keyboard_CC_" << 32;
        QTest::newRow("25 keys") << "Controller_Key_" << 350;
        QTest::newRow("one key") << "Controller_Key_7_" << 14;
        QTest::newRow("bend pad") << "Controller_Bend_Pad_00_" << 10;
        QTest::newRow("3 CV outputs") << "CV_Out_CV_" << 24;
        QTest::newRow("2 CV inputs") << "CV_In_CV_" << 16;
        QTest::newRow("CV gate") << "CV_Gate_" << 2;
    }
    void factoryMapHasEveryBlock()
    {
        QFETCH(QString, prefix);
        QFETCH(int, keys);
        const QStringList all = FactoryPreset::values().keys();
        // The prefix is escaped and anchored at the start, so Controller_Key_7_ does not also
        // count Controller_Key_17_.
        QCOMPARE(all.filter(QRegularExpression('^' + QRegularExpression::escape(prefix))).size(), keys);
    }

    void factoryValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        const auto row = [](const char *key, const QVariant &value) { QTest::newRow(key) << key << value; };
        row("Preset_Name", QStringLiteral("Default Preset"));
        row("Globals_Tilt_Sensitivity", 40);
        row("Keyboard_Global_Key_Selection_Criteria", QStringLiteral("Latest"));
        row("Keyboard_Global_Polyphony_Number", 10);
        // -1 is a real factory value here: a missing key would give an invalid QVariant and fail
        // the type check.
        row("Keyboard_Global_Program_Change_A", -1);
        row("Keyboard_Global_Program_Change_D", -1);
        row("Keyboard_Velocity_Curve", QStringLiteral("Linear"));
        row("Keyboard_Pitch_Bend_Source", QStringLiteral("None"));
        row("Keyboard_CC_00_Control_Number", 1);
        row("Keyboard_CC_03_Control_Number", 1);
        row("Keyboard_CC_02_Max", 127);
        row("Controller_Key_0_Note_Number", 60);
        row("Controller_Key_24_Note_Number", 84);
        // Pressure control numbers step by two per key from 60 at key 0, reaching 108 at key 24.
        row("Controller_Key_0_Pressure_Control_Number", 60);
        row("Controller_Key_1_Pressure_Control_Number", 62);
        row("Controller_Key_24_Pressure_Control_Number", 108);
        row("Controller_Key_24_Tilt_Control_Number", 109);
        row("Controller_Key_1_Toggle_Control_Number", 62);
        row("Controller_Key_24_Toggle_Control_Number", 62);
        row("Controller_Key_13_Note_Velocity", -1);
        row("Controller_Key_13_Tilt_Return_Value", 63);
        row("Controller_Bend_Pad_00_Note_Number", 127);
        row("Controller_Bend_Pad_00_Pressure_Control_Number", 110);
        row("Controller_Bend_Pad_00_Tilt_Control_Number", 111);
        row("Controller_Bend_Pad_00_Keyboard_Layer_Enable_Disable", 1);
        row("Controller_Bend_Pad_00_Mode_Pressure_Note", QStringLiteral("Normal"));
        row("CV_Out_CV_3_MIDI_Input_Type", QStringLiteral("Note CV Out"));
        row("CV_In_CV_1_CC_Number", 126);
        row("CV_In_CV_2_CC_Number", 127);
        row("CV_Pitch_Scaling_Scheme", QStringLiteral("1 Volt/Octave"));
    }
    void factoryValues()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        const QVariant actual = FactoryPreset::values().value(key);
        // The type is checked on its own because QVariant compares numbers by value, so a double
        // 40.0 would equal an int 40.
        QCOMPARE(actual.userType(), value.userType());
        QCOMPARE(actual, value);
    }

    void factoryMapHasNoOtherKeys_data()
    {
        QTest::addColumn<QString>("key");
        // Each name misses a real key narrowly: an index one past the end, zero padding where the
        // map has none or the reverse, or a field that block does not carry.
        for (const char *key : {"Controller_Key_25_Channel", "Controller_Key_00_Channel",
                                "Controller_Key_07_Note_Number", "Controller_Bend_Pad_0_Channel",
                                "Controller_Bend_Pad_00_Toggle_On_Off", "Keyboard_CC_0_Gain",
                                "Keyboard_CC_04_Gain", "Keyboard_Velocity_Source",
                                "Keyboard_Velocity_Control_Number", "Keyboard_Pitch_Bend_Control_Number",
                                "CV_Out_CV_0_Gain", "CV_Out_CV_4_Gain", "CV_In_CV_3_Channel",
                                "CV_Out_CV_1_MIDI_Output_Device"})
            QTest::newRow(key) << key;
    }
    void factoryMapHasNoOtherKeys()
    {
        QFETCH(QString, key);
        QVERIFY(!FactoryPreset::values().contains(key));
    }

    void factoryValuesAreIntsOrTexts()
    {
        const QVariantMap defaults = FactoryPreset::values();
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            const int type = it.value().userType();
            QVERIFY2(type == QMetaType::Int || type == QMetaType::QString, qPrintable(it.key()));
            // Every key ending in _Note_Velocity must hold -1, whatever block it is in.
            if (it.key().endsWith(QLatin1String("_Note_Velocity")))
                QCOMPARE(it.value().toInt(), -1);
            if (it.key().endsWith(QLatin1String("_MIDI_Output_Device"))) {
                // Output devices default to USB 1, except under the CV inputs, where they default
                // to USB 3.
                const bool cvInput = it.key().startsWith(QLatin1String("CV_In_CV_"));
                QCOMPARE(it.value().toString(), cvInput ? QStringLiteral("USB 3") : QStringLiteral("USB 1"));
            }
        }
    }

    // A preset keeps its own keys, values and kinds, whatever they are; only what it lacks is added.
    void completesWhatAPresetLacks_data()
    {
        QTest::addColumn<QVariantMap>("preset");
        QTest::addColumn<QVariantMap>("own");
        QTest::newRow("nothing") << QVariantMap() << QVariantMap();
        const QVariantMap own{{"Keyboard_CC_00_Gain", 90.0},
                              {"Keyboard_Velocity_Curve", QStringLiteral("Sine")},
                              {"Keyboard_Global_Transpose", QStringLiteral("not a number")}};
        // The same map is both input and the entries expected to survive, so a double where the
        // factory has an int, and a text where it has a number, come back unchanged.
        QTest::newRow("three keys, one of the wrong kind") << own << own;
        const QVariantMap stranger{{"Not_A_Factory_Key", 1}};
        QTest::newRow("a key the factory does not know") << stranger << stranger;
        QVariantMap whole = FactoryPreset::values();
        for (auto it = whole.begin(); it != whole.end(); ++it)
            it.value() = 7;
        // With every factory key set to 7, even text keys, no factory value may leak back into a
        // preset that already holds them all.
        QTest::newRow("every key, changed") << whole << whole;
    }
    void completesWhatAPresetLacks()
    {
        QFETCH(QVariantMap, preset);
        QFETCH(QVariantMap, own);
        const QVariantMap factory = FactoryPreset::values();
        const QVariantMap completed = FactoryPreset::completed(preset);
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            QCOMPARE(completed.value(it.key()), it.value());
            // Types are compared too, so a double 90.0 returned as an int 90 would fail.
            QCOMPARE(completed.value(it.key()).userType(), it.value().userType());
        }
        for (auto it = factory.cbegin(); it != factory.cend(); ++it)
            if (!own.contains(it.key()))
                QCOMPARE(completed.value(it.key()), it.value());
        // The expected size is the union of factory and own keys: completion adds nothing outside
        // it, and a key that is in both sets counts once.
        QSet<QString> keys(factory.keyBegin(), factory.keyEnd());
        for (auto it = own.keyBegin(); it != own.keyEnd(); ++it)
            keys.insert(*it);
        QCOMPARE(completed.size(), keys.size());
    }
};

QTEST_GUILESS_MAIN(TestFactoryPreset)
#include "tst_factorypreset.moc"
