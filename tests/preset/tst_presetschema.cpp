/*
 * Checks the preset schema against the factory preset and the SysEx encoder. It covers which keys
 * exist and are sent, how readable sections and names come from keys, the order of blocks and
 * keys, and domain checks, clamping and round trips through the message. Every test reads the one
 * shared instance from schema(). throughTheMessage changes a single key of the factory preset and
 * reads it back through readBack from encodedPreset.h. groupOf asks the encoder about every byte
 * code to rebuild a label's group, so the schema's labels are checked against the encoder's own
 * rule, not against a second list.
 */
#include "encodedPreset.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetSchema.h"
#include "preset/SysExEncode.h"

#include <QJsonDocument>
#include <QSet>
#include <QtTest>

#include <limits>

// Registers Block with the meta-type system so it can be a QTest data column and be read back by
// QFETCH in readableNames.
Q_DECLARE_METATYPE(PresetSchema::Block)

namespace {

using Parameter = PresetSchema::Parameter;
using Kind = ParameterDomain::Kind;

const PresetSchema &schema()
{
    // The reference is const, so no test can change the shared schema that the other tests read.
    return PresetSchema::instance();
}

// A value as the preset message carries it and the import reads it back.
QVariant throughTheMessage(const QString &key, const QVariant &value)
{
    // Starting from the full factory preset gives every other key a valid value, so a mismatch on
    // the way back can only come from the inserted key.
    QVariantMap preset = FactoryPreset::values();
    preset.insert(key, value);
    return readBack(preset).value(key);
}

// The labels the encoder reads back for the codes of a label's group: its whole group, told
// apart by the encoder's own rule.
QStringList groupOf(const QString &label)
{
    // One encoder serves all 256 lookups; valueFromCode is asked with the label only to pick out
    // the group.
    const SysExEncode encoder;
    QStringList group;
    // Codes 0 to 255 are every value one byte can hold. A code whose reading is text joins the
    // group in code order, and any other result type is left out.
    for (int code = 0; code < 256; ++code) {
        const QVariant read = encoder.valueFromCode(code, label);
        if (read.userType() == QMetaType::QString)
            group << read.toString();
    }
    return group;
}

}

class TestPresetSchema : public QObject
{
    Q_OBJECT

private slots:
    // Checks that the schema and the factory preset agree key for key, and that the transmitted
    // flag matches the encoder's sending order exactly.
    void everyKeyOnceWithTheMessagesKeysMarked()
    {
        const QVariantMap factory = FactoryPreset::values();
        QSet<QString> keys;
        int transmitted = 0;
        for (const Parameter &parameter : schema().parameters()) {
            QVERIFY2(factory.contains(parameter.key), qPrintable(parameter.key));
            keys.insert(parameter.key);
            transmitted += parameter.transmitted ? 1 : 0;
            // This compares both ways: a transmitted key missing from sendingOrder fails, and so
            // does an untransmitted key that is in it.
            QCOMPARE(parameter.transmitted, SysExEncode::sendingOrder().contains(parameter.key));
        }
        // A set of 494 distinct keys built from a list of 494 entries means no key appears twice.
        // Of these, 457 are sent and 37 live only in the file.
        QCOMPARE(keys.size(), 494);
        QCOMPARE(schema().parameters().size(), 494);
        QCOMPARE(transmitted, 457);
    }

    void untransmittedKeys()
    {
        // These keys are stored in the preset but are not sent, so they take no bytes in the
        // message, which is why their width is 0.
        for (const char *key : {"Preset_Name", "Keyboard", "Keyboard_Global_Pitch_Bend_Range", "Keyboard_CC_03_Gain",
                                "Controller_Key_7_Mode_Pressure_Note", "Controller_Bend_Pad_00_Mode_Pressure_Note"}) {
            QVERIFY2(!schema().find(key)->transmitted, key);
            QCOMPARE(schema().find(key)->width, 0);
        }
        QCOMPARE(schema().find("Preset_Name")->domain.kind(), Kind::Text);
    }

    void everyFactoryValueIsInItsDomain()
    {
        const QVariantMap factory = FactoryPreset::values();
        for (auto it = factory.cbegin(); it != factory.cend(); ++it)
            QVERIFY2(schema().contains(it.key(), it.value()), qPrintable(it.key()));
    }

    // As the preset file holds them: read back from JSON, every factory value is still in its domain.
    void everyFactoryValueReadFromJsonIsInItsDomain()
    {
        // A JSON round trip turns whole numbers into the types a file yields, as the domains rows
        // note for qlonglong. withinDomains must accept those types unchanged and report nothing.
        const QVariantMap read =
            QJsonDocument::fromJson(QJsonDocument::fromVariant(FactoryPreset::values()).toJson()).toVariant().toMap();
        QStringList changed;
        QCOMPARE(schema().withinDomains(read, &changed), read);
        QCOMPARE(changed, QStringList());
    }

    // Each value outside its domain is brought in and named once; the rest, and keys the preset
    // does not know, stay as they are.
    void withinDomainsNamesWhatItChanged()
    {
        // Worked cases: channel 16 is one past 15, a tilt CC of 200.0 is past 127, 2^63 is past
        // 255, 63.6 is a fraction, and "loud" is text where a number belongs.
        QVariantMap preset = FactoryPreset::values();
        preset.insert("Keyboard_Global_USB_1_Channel", 16);
        preset.insert("Controller_Key_3_Tilt_Control_Number", 200.0);
        preset.insert("Globals_On_Thresh", 9223372036854775807.0);
        preset.insert("Globals_Gain", 63.6);
        preset.insert("Keyboard_Velocity_Gain", QStringLiteral("loud"));
        // The key is unknown to the schema, so even 1e300 must pass through untouched and go
        // unreported.
        preset.insert("Some_Other_Key", 1e300);
        QStringList changed;
        const QVariantMap within = schema().withinDomains(preset, &changed);
        // Changed keys come out in the map's sorted key order, each named once.
        QCOMPARE(changed, QStringList({"Controller_Key_3_Tilt_Control_Number", "Globals_Gain", "Globals_On_Thresh",
                                       "Keyboard_Global_USB_1_Channel", "Keyboard_Velocity_Gain"}));
        QCOMPARE(within.value("Keyboard_Global_USB_1_Channel"), QVariant(15));
        QCOMPARE(within.value("Controller_Key_3_Tilt_Control_Number"), QVariant(127));
        QCOMPARE(within.value("Globals_On_Thresh"), QVariant(255));
        QCOMPARE(within.value("Globals_Gain"), QVariant(64));
        // Text in a number field is not clamped to a bound; it takes the factory value instead.
        QCOMPARE(within.value("Keyboard_Velocity_Gain"), FactoryPreset::values().value("Keyboard_Velocity_Gain"));
        QCOMPARE(within.value("Some_Other_Key"), QVariant(1e300));
        // Every key not named as changed must hold exactly the value it was given.
        for (const QString &key : FactoryPreset::values().keys())
            if (!changed.contains(key))
                QCOMPARE(within.value(key), preset.value(key));
    }

    // One rule names every field; within a section, no two fields read alike.
    void readableNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<PresetSchema::Block>("block");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        using B = PresetSchema::Block;
        // Rows show the naming rule: the prefix picks the block and section, and the rest becomes
        // words with only the first capitalised. Acronyms such as USB and CC, and single letters,
        // keep their case.
        QTest::newRow("global") << "Keyboard_Global_Channel_Rotation_Active" << B::Global << "Global"
                                << "Channel rotation active";
        QTest::newRow("acronym and number") << "Keyboard_Global_USB_1_Channel" << B::Global << "Global" << "USB 1 channel";
        QTest::newRow("letter") << "Keyboard_Global_Program_Change_B" << B::Global << "Global" << "Program change B";
        QTest::newRow("globals") << "Globals_Off_Thresh" << B::Global << "Global" << "Off thresh";
        QTest::newRow("the keyboard key") << "Keyboard" << B::Global << "Global" << "Keyboard";
        QTest::newRow("preset name") << "Preset_Name" << B::Global << "Preset" << "Name";
        QTest::newRow("stream") << "Keyboard_Pitch_Bend_MIDI_Output_Device" << B::KeyboardStreams << "Pitch bend"
                                << "MIDI output device";
        // Stream and key numbers in keys count from zero, so CC_02 reads as stream 3 and Key_0 as
        // Key 1; CV inputs and outputs keep their number.
        QTest::newRow("CC stream") << "Keyboard_CC_02_Control_Number" << B::KeyboardStreams << "CC stream 3"
                                   << "Control number";
        QTest::newRow("first key") << "Controller_Key_0_Note_Number" << B::Keys << "Key 1" << "Note number";
        QTest::newRow("last key") << "Controller_Key_24_Toggle_On_Off" << B::Keys << "Key 25" << "Toggle on off";
        QTest::newRow("bend pad") << "Controller_Bend_Pad_00_Tilt_Return_Value" << B::BendPad << "Bend pad"
                                  << "Tilt return value";
        QTest::newRow("CV input") << "CV_In_CV_2_CC_Number" << B::CvInputs << "CV input 2" << "CC number";
        QTest::newRow("CV output") << "CV_Out_CV_3_MIDI_Input_Type" << B::CvOutputs << "CV output 3"
                                   << "MIDI input type";
        QTest::newRow("gate") << "CV_Out_Gate_Channel" << B::GateAndPitch << "Gate" << "Channel";
        QTest::newRow("trigger") << "CV_Gate_S_Trig" << B::GateAndPitch << "Gate" << "S trig";
        QTest::newRow("pitch") << "CV_Pitch_Scaling_Scheme" << B::GateAndPitch << "Pitch" << "Scaling scheme";
    }

    void readableNames()
    {
        QFETCH(QString, key);
        QFETCH(PresetSchema::Block, block);
        QFETCH(QString, section);
        QFETCH(QString, name);
        const Parameter *parameter = schema().find(key);
        QVERIFY(parameter);
        QCOMPARE(parameter->block, block);
        QCOMPARE(parameter->section, section);
        QCOMPARE(parameter->name, name);
    }

    void namesAreUniqueWithinASectionAndSectionsStayTogether()
    {
        QSet<QString> names;
        QStringList sections;
        for (const Parameter &parameter : schema().parameters()) {
            // A new section starts only when the name differs from the one before. A name seen
            // earlier and now met again fails, so each section forms one unbroken run.
            if (sections.isEmpty() || parameter.section != sections.last()) {
                QVERIFY2(!sections.contains(parameter.section), qPrintable(parameter.section));
                sections << parameter.section;
            }
            // Uniqueness is per section, so two sections may share a field name such as "Channel".
            const QString full = parameter.section + ": " + parameter.name;
            QVERIFY2(!names.contains(full), qPrintable(full));
            names.insert(full);
        }
        // Preset, Global; eight streams; 25 keys; the bend pad; two CV inputs, three outputs; gate, pitch.
        QCOMPARE(sections.size(), 2 + 8 + 25 + 1 + 2 + 3 + 2);
    }

    // Blocks follow in the window's order; the 25 keys by number, not as text.
    void orderOfBlocksAndKeys()
    {
        int lastBlock = 0;
        QStringList keySections;
        for (const Parameter &parameter : schema().parameters()) {
            // Block values must never go down along the list, so parameters follow the window's
            // block order.
            QVERIFY(int(parameter.block) >= lastBlock);
            lastBlock = int(parameter.block);
            if (parameter.block == PresetSchema::Block::Keys && !keySections.contains(parameter.section))
                keySections << parameter.section;
        }
        QCOMPARE(keySections.size(), 25);
        // Sorted as text, "Key 10" would come right after "Key 1". Finding "Key 2" second and "Key
        // 10" tenth shows numeric order.
        QCOMPARE(keySections.at(1), QString("Key 2"));
        QCOMPARE(keySections.at(9), QString("Key 10"));
    }

    // The smallest and largest value each transmitted key accepts go through the preset message
    // and come back as themselves; a text key's labels are its whole value group.
    void acceptedValuesSurviveTheMessage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        for (const Parameter &parameter : schema().parameters()) {
            if (!parameter.transmitted)
                continue;
            const ParameterDomain &domain = parameter.domain;
            QVariantList ends;
            // For labels, the ends are the first and last label. Number domains add their minimum.
            // Any domain that takes numbers adds its maximum, so a label domain that also takes
            // numbers gives three rows.
            if (domain.kind() == Kind::Label)
                ends << domain.labelTexts().first() << domain.labelTexts().last();
            if (domain.kind() == Kind::Number)
                ends << domain.minimum();
            if (domain.takesNumbers())
                ends << domain.maximum();
            for (const QVariant &value : ends)
                QTest::newRow(qPrintable(parameter.key + " " + value.toString())) << parameter.key << value;
        }
    }

    void acceptedValuesSurviveTheMessage()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        // Checking membership first means a failed round trip points to the message, not to a row
        // outside the domain.
        QVERIFY(schema().contains(key, value));
        QCOMPARE(throughTheMessage(key, value), value);
    }

    void labelsAreTheirValueGroup_data()
    {
        QTest::addColumn<QString>("key");
        for (const Parameter &parameter : schema().parameters()) {
            if (parameter.transmitted && parameter.domain.kind() == Kind::Label)
                QTest::newRow(qPrintable(parameter.key)) << parameter.key;
        }
    }

    // Runs for each transmitted label domain.
    void labelsAreTheirValueGroup()
    {
        QFETCH(QString, key);
        const ParameterDomain &domain = schema().find(key)->domain;
        const QStringList labels = domain.labelTexts();
        // The labels must equal the encoder's group exactly, order included, so a label the
        // encoder cannot read back, or a missing one, fails here.
        QCOMPARE(labels, groupOf(labels.first()));
        // The fallback used when clamping text must itself be a valid label.
        QVERIFY(labels.contains(domain.fallback().toString()));
    }

    void theFieldsWidthBoundsItsNumbers()
    {
        // The field's byte width sets the largest number: 65535 for two bytes, 255 for one.
        QCOMPARE(schema().find("Keyboard_Velocity_Gain")->domain.maximum(), 65535);
        QCOMPARE(schema().find("CV_Out_CV_2_Gain")->width, 2);
        QCOMPARE(schema().find("Globals_Gain")->domain.maximum(), 255);
        QCOMPARE(schema().find("Globals_Gain")->width, 1);
        // The shown offset of 1 lets zero-based channels display as 1 to 16; the special texts
        // name the value shown instead of a number, such as "off".
        QCOMPARE(schema().find("Controller_Key_3_Channel")->shownOffset, 1);
        QVERIFY(schema().find("Controller_Bend_Pad_00_Note_Number")->noteNumber);
        QCOMPARE(schema().find("Controller_Key_3_Note_Velocity")->specialText, QString("off"));
        QCOMPARE(schema().find("Keyboard_CC_01_Control_Number")->specialText, QString("Bend"));
    }

    void domains_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("contained");
        QTest::addColumn<QVariant>("clamped");
        // As a double this is 2^63 exactly, one past the largest qint64, so it tests conversion
        // overflow, not just a large value.
        const double huge = 9223372036854775807.0;
        QTest::newRow("channel 16") << "Keyboard_Global_USB_1_Channel" << QVariant(15) << true << QVariant(15);
        QTest::newRow("channel 17") << "Keyboard_Global_USB_1_Channel" << QVariant(16) << false << QVariant(15);
        QTest::newRow("channel from a file") << "Controller_Key_0_Channel" << QVariant(3.0) << true << QVariant(3);
        QTest::newRow("CC 200") << "Controller_Key_0_Tilt_Control_Number" << QVariant(200) << false << QVariant(127);
        QTest::newRow("note -1") << "Controller_Key_0_Note_Number" << QVariant(-1) << false << QVariant(0);
        // Velocity and the first pressure CC accept -1 as an "off" value below their range. CC
        // stream 3 has no such value, so -1 clamps up to 0.
        QTest::newRow("velocity off") << "Controller_Key_0_Note_Velocity" << QVariant(-1) << true << QVariant(-1);
        QTest::newRow("velocity -2") << "Controller_Key_0_Note_Velocity" << QVariant(-2) << false << QVariant(-1);
        QTest::newRow("pressure CC off") << "Keyboard_CC_00_Control_Number" << QVariant(-1) << true << QVariant(-1);
        // A JSON file's whole numbers, negative ones too, arrive as qlonglong.
        QTest::newRow("velocity off from a file") << "Controller_Key_0_Note_Velocity" << QVariant(qint64(-1)) << true
                                                  << QVariant(-1);
        QTest::newRow("largest qlonglong from a file") << "Keyboard_Global_USB_1_Channel"
                                                       << QVariant(std::numeric_limits<qint64>::max()) << false
                                                       << QVariant(15);
        QTest::newRow("largest qulonglong") << "Globals_On_Thresh" << QVariant(std::numeric_limits<quint64>::max())
                                            << false << QVariant(255);
        QTest::newRow("CC stream 3 has no off") << "Keyboard_CC_02_Control_Number" << QVariant(-1) << false << QVariant(0);
        QTest::newRow("a fraction") << "Globals_On_Thresh" << QVariant(63.6) << false << QVariant(64);
        QTest::newRow("huge") << "Globals_On_Thresh" << QVariant(huge) << false << QVariant(255);
        QTest::newRow("huge negative") << "Globals_On_Thresh" << QVariant(-huge) << false << QVariant(0);
        QTest::newRow("64-bit") << "Globals_On_Thresh" << QVariant(qint64(1) << 40) << false << QVariant(255);
        // Not-a-number, text and a bool carry no usable number, so each clamps to the same 10 and
        // not to either bound. Infinity still clamps to the maximum.
        QTest::newRow("not a number") << "Globals_On_Thresh" << QVariant(std::numeric_limits<double>::quiet_NaN())
                                      << false << QVariant(10);
        QTest::newRow("infinite") << "Globals_On_Thresh" << QVariant(std::numeric_limits<double>::infinity())
                                  << false << QVariant(255);
        QTest::newRow("a number as text") << "Globals_On_Thresh" << QVariant("64") << false << QVariant(10);
        QTest::newRow("a bool") << "Globals_On_Thresh" << QVariant(true) << false << QVariant(10);
        QTest::newRow("gain 65535") << "Keyboard_CC_00_Gain" << QVariant(65535) << true << QVariant(65535);
        QTest::newRow("gain 65536") << "Keyboard_CC_00_Gain" << QVariant(65536) << false << QVariant(65535);
        QTest::newRow("global gain 256") << "Globals_Gain" << QVariant(256) << false << QVariant(255);
        QTest::newRow("transpose down") << "Keyboard_Global_Transpose" << QVariant(-12) << true << QVariant(-12);
        // Transpose is signed: -12 stays, and -129 clamps to -128.
        QTest::newRow("transpose too far") << "Keyboard_Global_Transpose" << QVariant(-129) << false << QVariant(-128);
        QTest::newRow("curve") << "Keyboard_Velocity_Curve" << QVariant("Sine") << true << QVariant("Sine");
        // Labels match case-sensitively, and a label from another group is rejected. A number
        // counts as a code: code 2 clamps to "Sine", while a number with no label falls back to
        // "Linear".
        QTest::newRow("curve in lower case") << "Keyboard_Velocity_Curve" << QVariant("sine") << false
                                             << QVariant("Linear");
        QTest::newRow("curve by its code") << "Keyboard_Velocity_Curve" << QVariant(2) << false << QVariant("Sine");
        QTest::newRow("curve by no code") << "Keyboard_Velocity_Curve" << QVariant(9) << false << QVariant("Linear");
        QTest::newRow("another group's label") << "Keyboard_Velocity_Curve" << QVariant("Legato") << false
                                               << QVariant("Linear");
        QTest::newRow("CV device") << "CV_In_CV_1_MIDI_Output_Device" << QVariant("USB 3") << true << QVariant("USB 3");
        QTest::newRow("no USB 3 on the keyboard") << "Keyboard_Velocity_MIDI_Output_Device" << QVariant("USB 3")
                                                  << false << QVariant("USB 1");
        QTest::newRow("controller type") << "CV_Out_CV_1_MIDI_Input_Type" << QVariant("CC#042") << true
                                         << QVariant("CC#042");
        QTest::newRow("controller type by code") << "CV_Out_CV_1_MIDI_Input_Type" << QVariant(131) << false
                                                 << QVariant("Pitch Bend CV Out");
        // Key selection takes numbers as well as labels: 37 and "Lowest" are both inside, and 300
        // clamps to 127.
        QTest::newRow("bend pad low by the panel") << "Keyboard_Global_Key_Selection_Criteria" << QVariant(37) << true
                                                   << QVariant(37);
        QTest::newRow("key selection label") << "Keyboard_Global_Key_Selection_Criteria" << QVariant("Lowest") << true
                                             << QVariant("Lowest");
        QTest::newRow("key selection beyond") << "Keyboard_Global_Key_Selection_Criteria" << QVariant(300) << false
                                              << QVariant(127);
        QTest::newRow("bend pad high by the panel") << "Keyboard_Global_USB_2_Channel" << QVariant(127) << true
                                                    << QVariant(127);
        QTest::newRow("name") << "Preset_Name" << QVariant("Live set") << true << QVariant("Live set");
        // A number in the name field becomes its text, and a missing value becomes the default
        // name.
        QTest::newRow("name as a number") << "Preset_Name" << QVariant(5) << false << QVariant("5");
        QTest::newRow("missing value") << "Preset_Name" << QVariant() << false << QVariant("Default Preset");
        // An unknown key is never contained, yet clamped returns its value unchanged.
        QTest::newRow("no such key") << "Keyboard_CC_04_Gain" << QVariant(3) << false << QVariant(3);
    }

    void domains()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, contained);
        QFETCH(QVariant, clamped);
        // Membership and clamping are checked separately, since a contained value must also clamp
        // to itself.
        QCOMPARE(schema().contains(key, value), contained);
        const QVariant result = schema().clamped(key, value);
        QCOMPARE(result, clamped);
        // QVariant equality may treat an int and a qlonglong of the same value as equal, so the
        // type is compared too. A file's qlonglong -1 must come out as an int.
        QCOMPARE(result.userType(), clamped.userType());
        // For known keys, clamping must always land inside the domain; unknown keys have no domain
        // to test.
        if (schema().find(key))
            QVERIFY(schema().contains(key, result));
    }
};

// Runs the tests under a console application with no GUI. The .moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestPresetSchema)
#include "tst_presetschema.moc"
