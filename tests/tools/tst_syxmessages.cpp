// nplank-syx encode and inspect, run as the user runs them.
#include "companion.h"
#include "fileFaults.h"
#include "device/FirmwareFile.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"
#include "preset/PresetMessageReader.h"
#include "preset/PresetSchema.h"
#include "preset/SysExEncode.h"
#include "testFiles.h"

#include <QStandardPaths>

#include <sys/stat.h>

namespace {

QByteArray presetFile(const QVariantMap &preset)
{
    return PresetFile::documentText({{"Preset", preset}});
}

// The message the editor sends for the preset file it finds among its resources.
QByteArray editorMessage()
{
    PresetInterface store;
    SysExEncode encoder;
    QObject::connect(&store, &PresetInterface::signalSendEncodedJson, &encoder,
                     &SysExEncode::slotSysExEncodePreset);
    QByteArray sent;
    QObject::connect(&encoder, &SysExEncode::signalEncodedPreset, [&sent](unsigned char *data, int size) {
        sent = QByteArray(reinterpret_cast<const char *>(data), size);
    });
    store.slotSetJsonPath();
    store.slotReadJson();
    store.slotSendPreset();
    return sent;
}

QByteArray messageFor(const QVariantMap &preset)
{
    SysExEncode encoder;
    encoder.slotSysExEncodePreset(preset);
    return encoder.sysexBuffer;
}

QByteArray factoryMessage()
{
    return messageFor(FactoryPreset::values());
}

// The factory preset with some values changed.
QVariantMap factoryWith(const QVariantMap &edits)
{
    QVariantMap preset = FactoryPreset::values();
    for (auto edit = edits.constBegin(); edit != edits.constEnd(); ++edit)
        preset.insert(edit.key(), edit.value());
    return preset;
}

using BytePatch = QList<QPair<int, int>>; // wire position, byte

} // namespace

Q_DECLARE_METATYPE(BytePatch)

class TestSyxMessages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Stops the test unless the run failed cleanly with one line on standard error that
    // names the problem, and wrote nothing to standard output.
    static void verifyRefused(const Run &run, const QString &problem)
    {
        QVERIFY2(run.exitCode == 1, run.err.constData()); // -1 when it crashed or hung
        QVERIFY(run.out.isEmpty());
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith("nplank-syx: ") && err.endsWith('\n') && err.count('\n') == 1,
                 qPrintable(err));
        QVERIFY2(err.contains(problem), qPrintable(err));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // Passable for the unprivileged user that meets file permissions in place of root.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    }

    // Every command the tool takes must appear in the help as one usage line, followed by a line
    // that describes it.
    void helpDescribesEachCommand()
    {
        // Help is a successful run, so it must exit 0 and write nothing to standard error.
        const Run run = runCompanion({"--help"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        const QStringList lines = QString::fromUtf8(run.out).split('\n');
        for (const char *command : {"defaults [-o OUT.json]", "encode PRESET.json [--strict] [-o OUT.syx]",
                                       "inspect MESSAGE.syx", "ports", "identify [--timeout MS]",
                                       "send FILE [--strict] [--timeout MS] [--rate BYTES_PER_MS]"}) {
            // The usage line is matched whole, with its two-space indent and the program name, so
            // any change in an argument's spelling fails the test.
            const int at = lines.indexOf(QString("  nplank-syx ") + command);
            QVERIFY2(at >= 0, command);
            // The next line must have a six-space indent and more than 20 characters; value()
            // returns an empty string past the end of the list, so a usage line that comes last
            // fails instead of crashing.
            QVERIFY2(lines.value(at + 1).startsWith("      ") && lines.value(at + 1).size() > 20,
                     qPrintable(QString(command) + " has no description"));
        }
    }

    // Each row writes a preset file, encodes it with the command, compares the bytes with the
    // editor's own message for the same file, and then inspects them back.
    void encodesAsTheEditorSendsAndInspectsBack_data()
    {
        QTest::addColumn<QVariantMap>("edits");
        QTest::addColumn<bool>("toStandardOutput");
        QTest::addColumn<QStringList>("expectedLines"); // among the 457 lines of inspect
        QTest::addColumn<QString>("told");              // on standard error

        // The told text is checked only as a prefix, so the last row names just its first two of
        // 494 keys; from the table, 63.6 is rounded to 64 and 2147483647 becomes 65535.
        QTest::newRow("factory preset")
            << QVariantMap() << false
            << QStringList({"Keyboard_Global_Program_Change_A 255", "Globals_Gain 100",
                            "Keyboard_CC_00_Gain 100", "Controller_Key_24_Note_Number 84",
                            "Controller_Bend_Pad_00_Note_Number 127", "CV_In_CV_2_CC_Number 127",
                            "CV_In_CV_1_MIDI_Output_Device 2", "CV_Out_CV_3_MIDI_Input_Type 128",
                            "CV_Out_Gate_MIDI_Input_Device 6", "CV_Gate_S_Trig 0"})
            << QString();
        // Values their keys cannot take are brought in as the editor brings them in at load: a
        // fraction rounded, an unknown label and a bool the factory's.
        QTest::newRow("edited preset, to standard output")
            << QVariantMap({{"Keyboard_Global_Mode", "Legato"},
                            {"Keyboard_Velocity_Gain", 300},
                            {"Keyboard_Velocity_Curve", "Custom 2"},
                            {"Keyboard_Global_Key_Selection_Criteria", 2},
                            {"Globals_Gain", 63.6},
                            {"Keyboard_Global_Program_Change_A", 5},
                            {"Keyboard_CC_01_Source", "No Such Source"},
                            {"CV_Out_CV_2_MIDI_Input_Type", "CC#007"},
                            {"Globals_LED_Refresh_Style", "Control Only"},
                            {"Controller_Key_12_Toggle_On_Off", true},
                            {"Preset_Name", "Live set"}})
            << true
            << QStringList({"Keyboard_Global_Mode 2", "Keyboard_Velocity_Gain 300",
                            "Keyboard_Velocity_Curve 7", "Keyboard_Global_Key_Selection_Criteria 2",
                            "Globals_Gain 64", "Keyboard_Global_Program_Change_A 5",
                            "Keyboard_CC_01_Source 0", "CV_Out_CV_2_MIDI_Input_Type 7",
                            "Globals_LED_Refresh_Style 2", "Controller_Key_12_Toggle_On_Off 0",
                            "Keyboard_Global_Program_Change_B 255"})
            << "holds values out of range, brought to the nearest each key takes, in 3 keys: "
               "Controller_Key_12_Toggle_On_Off, Globals_Gain, Keyboard_CC_01_Source\n";
        // The running sum must not overflow: only the value's low byte counts.
        QTest::newRow("largest int")
            << QVariantMap({{"Keyboard_Pitch_Bend_Gain", 2147483647}}) << false
            << QStringList({"Keyboard_Pitch_Bend_Gain 65535"})
            << "holds values out of range, brought to the nearest each key takes, in 1 key: Keyboard_Pitch_Bend_Gain\n";
        // Keys a file lacks are taken from the factory preset, as the editor takes them.
        QTest::newRow("no keys at all")
            << QVariantMap({{"", QVariant()}}) << false
            << QStringList({"Keyboard_Global_Program_Change_A 255", "Globals_Gain 100"})
            << "lacks 494 keys: CV_Gate_Articulation, CV_Gate_S_Trig, ";
    }

    void encodesAsTheEditorSendsAndInspectsBack()
    {
        QFETCH(QVariantMap, edits);
        QFETCH(bool, toStandardOutput);
        QFETCH(QStringList, expectedLines);
        QFETCH(QString, told);

        // An empty key stands for a preset that holds nothing.
        QVariantMap preset = edits.contains("") ? QVariantMap() : FactoryPreset::values();
        // The empty key only marks the empty preset and is never inserted into it.
        for (auto edit = edits.constBegin(); edit != edits.constEnd(); ++edit)
            if (!edit.key().isEmpty())
                preset.insert(edit.key(), edit.value());
        // The file is written where the editor's resources are looked up, so editorMessage later
        // encodes this same preset.
        PresetFolder resources;
        const QString presetPath = resources.path();
        writeFile(presetPath, presetFile(preset));

        const QString messagePath = path("preset.syx");
        // Removing the file first stops a message left by an earlier row from passing as this
        // row's output.
        QFile::remove(messagePath);
        QStringList arguments = {"encode", presetPath};
        if (!toStandardOutput)
            arguments << "-o" << messagePath;
        const Run encoded = runCompanion(arguments);
        QCOMPARE(encoded.exitCode, 0);
        if (told.isEmpty())
            QCOMPARE(encoded.err, QByteArray());
        else
            QVERIFY2(encoded.err.startsWith("nplank-syx: " + presetPath.toUtf8() + " " + told.toUtf8()), encoded.err.constData());
        // Output sent to standard output is saved to the same path, so the rest of the test reads
        // one file either way.
        if (toStandardOutput)
            writeFile(messagePath, encoded.out);
        else
            QCOMPARE(encoded.out, QByteArray());
        const QByteArray message = readFile(messagePath);
        // The size is checked first; by the length messages below, presetMessageSize is 561.
        QCOMPARE(message.size(), SysExEncode::presetMessageSize);
        // Comparing spaced hex text makes a failure show the bytes where the two messages differ.
        QCOMPARE(message.toHex(' '), editorMessage().toHex(' '));

        const Run inspected = runCompanion({"inspect", messagePath});
        QCOMPARE(inspected.exitCode, 0);
        QCOMPARE(inspected.err, QByteArray());
        // Skipping empty parts keeps the trailing newline from counting as a line.
        const QStringList lines = QString::fromUtf8(inspected.out).split('\n', Qt::SkipEmptyParts);
        const SysExEncode encoder;
        // Inspect prints one line per key in the encoder's order, each starting with the key name,
        // then a space and the value.
        QCOMPARE(lines.size(), encoder.presetKeys.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(lines.at(i).section(' ', 0, 0), encoder.presetKeys.at(i));
        for (const QString &line : expectedLines)
            QVERIFY2(lines.contains(line), qPrintable(line));
    }

    void refusesDamagedMessages_data()
    {
        QTest::addColumn<int>("size"); // the factory message cut or padded to this size
        QTest::addColumn<BytePatch>("patch");
        QTest::addColumn<QString>("problem");
        // whole is the full message size, 561; patch positions count from 0 in the file.
        const int whole = SysExEncode::presetMessageSize;
        QTest::newRow("empty") << 0 << BytePatch() << "not a SysEx message";
        // Cutting one byte removes the final 0xF7 that ends a SysEx message, so the frame check
        // refuses it before the length is looked at.
        QTest::newRow("no end byte") << whole - 1 << BytePatch() << "not a SysEx message";
        QTest::newRow("no start byte") << whole << BytePatch({{0, 0x00}}) << "not a SysEx message";
        // Writing 0xF7 at the new last position makes a well-formed 560-byte frame, so the length
        // check is the one that refuses it.
        QTest::newRow("short") << whole - 1 << BytePatch({{whole - 2, 0xF7}})
                               << "wrong length: 560 bytes, a preset message has 561";
        // Eight zero bytes are appended, the old end byte is zeroed and 0xF7 goes in the new last
        // byte, which gives 569 bytes.
        QTest::newRow("long") << whole + 8 << BytePatch({{whole - 1, 0x00}, {whole + 7, 0xF7}})
                              << "wrong length: 569 bytes";
        // 0x85 has its top bit set, which a SysEx data byte may not have; the message gives the
        // position in decimal and the byte in hex.
        QTest::newRow("data byte with its high bit") << whole << BytePatch({{100, 0x85}})
                                                     << "byte 100 is 85";
        // A changed header byte is reported with the whole header as read and as expected.
        QTest::newRow("globals product") << whole << BytePatch({{5, 0x19}})
                                         << "not an N-Plank preset message: header bytes 00 01 5F 7A 19 00 01, expected 00 01 5F 7A 1A 00 01";
        // Changing the carried CRC at position 13 makes the carried value AE47 against the AE46
        // computed from the data.
        QTest::newRow("header line CRC") << whole << BytePatch({{13, 0x47}})
                                         << "header line CRC mismatch: the message carries AE47, its data gives AE46";
        // A byte that the CRC covers is caught by the same check; only the prefix is matched
        // because the computed CRC changes.
        QTest::newRow("header line data") << whole << BytePatch({{10, 0x23}})
                                          << "header line CRC mismatch";
        // All four bytes are replaced together, CRC included, so the CRC check passes and the
        // header line itself is refused.
        QTest::newRow("another header line with its own CRC")
            << whole << BytePatch({{10, 0x50}, {11, 0x00}, {12, 0x64}, {13, 0x1F}})
            << "not a preset message: header line 00 02 50 00, expected 00 02 22 20";
        QTest::newRow("body marker") << whole << BytePatch({{16, 0x22}})
                                     << "unexpected body marker and length A2 01 D6, expected A1 01 D6";
        // The change at position 25 moves the computed sum to 12 while the message still carries
        // 11.
        QTest::newRow("value changed, sum not") << whole << BytePatch({{25, 0x65}})
                                                << "sum byte mismatch: the message carries 11, its values add up to 12";
        QTest::newRow("high bit of a value lost") << whole << BytePatch({{23, 0x05}})
                                                  << "sum byte mismatch";
        // Changing the carried sum byte itself is refused by the same check.
        QTest::newRow("sum byte") << whole << BytePatch({{556, 0x12}}) << "sum byte mismatch";
    }

    // Each row starts from the factory message, resizes it and then sets single bytes.
    void refusesDamagedMessages()
    {
        QFETCH(int, size);
        QFETCH(BytePatch, patch);
        QFETCH(QString, problem);
        QByteArray message = factoryMessage();
        // append pads with zero bytes and truncate cuts; a size of 0 leaves an empty file.
        if (size > message.size())
            message.append(size - message.size(), '\0');
        else
            message.truncate(size);
        // Patches are applied after resizing, so they may reach positions past the original end,
        // as the long row does.
        for (const auto &change : patch)
            message[change.first] = char(change.second);
        const QString messagePath = path("damaged.syx");
        writeFile(messagePath, message);
        // The expected text starts with the path, so the check also requires the error to name the
        // file.
        verifyRefused(runCompanion({"inspect", messagePath}), messagePath + ": " + problem);
    }

    // Made by another program or by hand, with every check byte right: the value is none its key
    // may hold. Refused naming the key, with a failing exit status.
    void refusesValuesTheirKeysCannotHold_data()
    {
        QTest::addColumn<QVariantMap>("edits");
        QTest::addColumn<QString>("problem");
        // The encoder writes 20 as given; inspect reads the key's range as 0 to 15.
        QTest::newRow("a channel above 16") << QVariantMap{{"Keyboard_Global_USB_1_Channel", 20}}
                                            << "Keyboard_Global_USB_1_Channel carries 20, outside its range 0 to 15";
        // The byte 200 reads as -56 where the key has negative numbers ("off" is -1).
        QTest::newRow("a controller number above 127")
            << QVariantMap{{"Keyboard_CC_00_Control_Number", 200}}
            << "Keyboard_CC_00_Control_Number carries -56, outside its range -1 to 127";
        // Note numbers stop at 127, so 130 is refused.
        QTest::newRow("a note number above 127") << QVariantMap{{"Controller_Key_5_Note_Number", 130}}
                                                 << "Controller_Key_5_Note_Number carries 130, outside its range 0 to 127";
        // A curve key takes only the codes of its labels, so a number that is not a code is
        // refused.
        QTest::newRow("a curve code no curve has") << QVariantMap{{"Keyboard_Velocity_Curve", 12}}
                                                   << "Keyboard_Velocity_Curve carries 12, the code of none of its values";
        // This key takes either a label code or a plain number from 0 to 127, and 200 is neither.
        QTest::newRow("neither a key selection nor a bend value")
            << QVariantMap{{"Keyboard_Global_Key_Selection_Criteria", 200}}
            << "Keyboard_Global_Key_Selection_Criteria carries 200, neither the code of one of its values nor a number "
               "from 0 to 127";
        // The first in sending order is named.
        QTest::newRow("two at once") << QVariantMap{{"Controller_Key_5_Note_Number", 130}, {"Keyboard_Global_USB_1_Channel", 20}}
                                     << "Keyboard_Global_USB_1_Channel carries 20";
    }

    void refusesValuesTheirKeysCannotHold()
    {
        QFETCH(QVariantMap, edits);
        QFETCH(QString, problem);
        const QString messagePath = path("value.syx");
        // messageFor encodes straight from the map, so a value the editor would mend reaches the
        // message as given, with every check byte right.
        writeFile(messagePath, messageFor(factoryWith(edits)));
        verifyRefused(runCompanion({"inspect", messagePath}), messagePath + ": " + problem);
    }

    // One damaged byte that the sum cannot see: the high-bits byte of a chunk with two bits
    // flipped adds 128 to one value and to the next, 256 in all, nothing to the 8-bit sum. The
    // first value is now above its range.
    void refusesADamagedByteTheSumMisses()
    {
        // The test finds two neighbouring one-byte keys with range 0 to 127 whose bytes share one
        // high-bits byte, then flips both of their high bits.
        const SysExEncode encoder;
        const PresetSchema &schema = PresetSchema::instance();
        // bodyStart skips the start byte, the raw header, and one chunk of chunkSize bytes plus
        // one more byte.
        const int bodyStart = 1 + encoder.presetRawHeader.size() + SysExEncode::chunkSize + 1;
        int offset = 4; // the body marker, the length and the byte after it come first
        int damaged = -1;
        // Qualifies a key only when it takes one byte and is a plain number from 0 to 127, so that
        // 128 added to it must fall out of range.
        const auto smallNumbers = [&](int at) {
            const ParameterDomain &domain = schema.find(encoder.presetKeys.at(at))->domain;
            return encoder.presetKeyWidths.at(at) == 1 && domain.kind() == ParameterDomain::Kind::Number
                   && domain.minimum() == 0 && domain.maximum() == 127;
        };
        // offset is the body position of key i when the test runs, because it is advanced by key
        // i's width only after the check.
        for (int i = 0; i + 1 < encoder.presetKeys.size(); offset += encoder.presetKeyWidths.at(i++)) {
            // The remainder test keeps offset and offset + 1 in the same chunk, so both values
            // take their high bits from one byte.
            if (smallNumbers(i) && smallNumbers(i + 1) && offset % SysExEncode::chunkSize < SysExEncode::chunkSize - 1) {
                damaged = i;
                break;
            }
        }
        // The test stops here if no such pair of keys exists.
        QVERIFY(damaged >= 0);
        QByteArray message = factoryMessage();
        // Each chunk is chunkSize data bytes followed by their high-bits byte; if chunkSize were
        // 7, offset 10 would fall in chunk 1, so the byte would be bodyStart + 8 + 7.
        const int highBits = bodyStart + (offset / SysExEncode::chunkSize) * (SysExEncode::chunkSize + 1) + SysExEncode::chunkSize;
        const int bit = offset % SysExEncode::chunkSize;
        // 3 << bit covers the bits of both values, so in that example the mask is 0x18, and each
        // value gains 128.
        message[highBits] = char(message.at(highBits) ^ (3 << bit));
        PresetMessageReader reader(encoder);
        const int factoryValue = FactoryPreset::values().value(encoder.presetKeys.at(damaged)).toInt();
        // The expected value is the factory value plus 128, so the test needs that high bit clear
        // in the factory message.
        const QString problem = QString("%1 carries %2, outside its range 0 to 127").arg(encoder.presetKeys.at(damaged)).arg(factoryValue + 128);

        // An empty string from read means the message was accepted; here the reader in this
        // process must give the same text as the command.
        QCOMPARE(reader.read(message), problem);
        const QString messagePath = path("flipped.syx");
        writeFile(messagePath, message);
        verifyRefused(runCompanion({"inspect", messagePath}), messagePath + ": " + problem);
    }

    // The checks refuse nothing the editor can send: every label of a key, and its smallest and
    // largest number, pass.
    void passesEveryValueItsKeyMayHold()
    {
        // Each value is tried in an otherwise factory message, so any problem reported belongs to
        // that key.
        const SysExEncode encoder;
        PresetMessageReader reader(encoder);
        int tried = 0;
        for (const QString &key : encoder.presetKeys) {
            const ParameterDomain &domain = PresetSchema::instance().find(key)->domain;
            QVariantList values;
            // Every label of the key is tried, and for keys that take numbers both ends of the
            // range as well.
            for (const QString &label : domain.labelTexts())
                values << label;
            if (domain.takesNumbers())
                values << domain.minimum() << domain.maximum();
            for (const QVariant &value : values) {
                const QString problem = reader.read(messageFor(factoryWith({{key, value}})));
                QVERIFY2(problem.isEmpty(), qPrintable(key + " " + value.toString() + ": " + problem));
                ++tried;
            }
        }
        // The count must exceed the number of keys, so the loop cannot pass by finding almost
        // nothing to try.
        QVERIFY(tried > encoder.presetKeys.size());
    }

    void refusesBadFiles_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("input"); // a name in the test's folder
        QTest::addColumn<QByteArray>("content"); // written to input unless null
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("problem");
        // A null array marks a row whose input is not written; the empty-file row uses
        // QByteArray(""), which is empty but not null.
        const QByteArray none;
        QTest::newRow("encode, no file") << "encode" << "missing.json" << none << true << "cannot read";
        QTest::newRow("encode, a folder") << "encode" << "folder" << none << true << "it is a folder";
        // This file is left write-only, so only a run without root is refused reading it.
        QTest::newRow("encode, no permission")
            << "encode" << "locked.json" << presetFile({}) << false << "cannot read";
        QTest::newRow("encode, invalid JSON")
            << "encode" << "bad.json" << QByteArray("{\"Preset\": {") << true << "is not valid JSON";
        QTest::newRow("encode, empty file")
            << "encode" << "empty.json" << QByteArray("") << true << "is not valid JSON";
        QTest::newRow("encode, an array") << "encode" << "array.json" << QByteArray("[{\"Preset\": {}}]")
                                          << true << "the top level is not a JSON object";
        QTest::newRow("encode, no Preset") << "encode" << "nopreset.json" << QByteArray("{\"preset\": {}}")
                                           << true << "has no \"Preset\" member";
        QTest::newRow("encode, Preset not an object") << "encode" << "number.json" << QByteArray("{\"Preset\": 3}")
                                                      << true << "\"Preset\" member is not an object";
        QTest::newRow("inspect, no file") << "inspect" << "missing.syx" << none << true << "cannot read";
        QTest::newRow("inspect, a folder") << "inspect" << "folder" << none << true << "it is a folder";
        QTest::newRow("inspect, no permission")
            << "inspect" << "locked.syx" << factoryMessage() << false << "cannot read";
    }

    void refusesBadFiles()
    {
        QFETCH(QString, command);
        QFETCH(QString, input);
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        QFETCH(QString, problem);
        // mkpath succeeds when the folder already exists, so every row can call it.
        QVERIFY(QDir(m_dir.path()).mkpath("folder"));
        if (!content.isNull())
            writeFile(path(input), content);
        // Only the owner's write permission stays.
        if (!readable)
            QVERIFY(QFile::setPermissions(path(input), QFileDevice::WriteOwner));
        QStringList arguments = {command, path(input)};
        const QString output = path("out.bin");
        // Known content in the output file lets the end of the test check that a refused run left
        // it unchanged.
        writeFile(output, "kept");
        // Only encode writes a file, so only encode gets -o.
        if (command == "encode")
            arguments << "-o" << output;

        Run run;
        if (readable) {
            run = runCompanion(arguments);
        } else {
            // The build folder may be closed to other users (a clone under /root): the
            // unprivileged run takes a copy of the program from the test's own folder.
            const QString program = path("nplank-syx");
            // The copy is made once; later rows find it already there.
            QVERIFY(QFile::exists(program) || QFile::copy(QStringLiteral(NPLANK_SYX), program));
            // Read and execute for others let the unprivileged user run the copy from the passable
            // test folder.
            QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther));
            UnprivilegedScope unprivileged; // root reads any file
            // Skipped rather than failed, since a root run would read the file and never reach the
            // permission error.
            if (!unprivileged.isUnprivileged())
                QSKIP("cannot leave root to meet a file permission");
            run = runCompanion(arguments, nullptr, program);
        }
        verifyRefused(run, problem);
        QCOMPARE(readFile(output), QByteArray("kept"));
    }

    // Strict, a preset file that the editor would mend is refused, and nothing is written.
    void strictRefusesWhatTheEditorWouldMend_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("problem");
        // The channel range is 0 to 15, so 16 is the seventeenth channel.
        QVariantMap channel17 = FactoryPreset::values();
        channel17.insert("Keyboard_Global_USB_1_Channel", 16);
        // Only a prefix is given, since the message goes on to list the keys.
        QTest::newRow("no keys") << QByteArray("{\"Preset\":{}}") << "is not a complete preset: it lacks 494 keys: ";
        QTest::newRow("channel 17") << presetFile(channel17)
                                    << "holds values its keys cannot take, in 1 key: Keyboard_Global_USB_1_Channel";
    }
    void strictRefusesWhatTheEditorWouldMend()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, problem);
        const QString input = path("mended.json");
        writeFile(input, content);
        const QString output = path("out.bin");
        writeFile(output, "kept");
        // Without --strict, a preset lacking keys encodes with a warning, as the no-keys row
        // earlier shows; with it, the run is refused.
        const Run run = runCompanion({"encode", input, "--strict", "-o", output});
        verifyRefused(run, input + " " + problem);
        QCOMPARE(readFile(output), QByteArray("kept"));
    }

    // Input is read as the editor reads its files: a device, a pipe, or a file past the limit is
    // refused without reading it; standard input stops one byte past the same limit.
    void readsOnlyRegularFilesAndBoundsStandardInput_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("input");         // "-" for standard input
        QTest::addColumn<QString>("standardInput"); // its file
        QTest::addColumn<QString>("problem");
        const QString notRegular = "it is not a regular file, but a pipe, a device or a socket";
        // /dev/zero is named as given, so the message repeats that name after "cannot read".
        QTest::newRow("encode /dev/zero") << "encode" << "/dev/zero" << QString() << "cannot read /dev/zero: " + notRegular;
        QTest::newRow("inspect /dev/zero") << "inspect" << "/dev/zero" << QString() << "cannot read /dev/zero: " + notRegular;
        // The FIFO path lies in the test folder, so only the reason is matched.
        QTest::newRow("encode a FIFO") << "encode" << "fifo" << QString() << notRegular;
        // A full preset followed by maxFileSize spaces is still valid JSON, so only its size can
        // get it refused.
        QTest::newRow("encode a file past the limit") << "encode" << "large.json" << QString()
                                                      << QString("it is larger than %1 bytes").arg(PresetFile::maxFileSize);
        // As standard input /dev/zero never ends, so the run can finish only if reading stops one
        // byte past the limit.
        QTest::newRow("encode /dev/zero as standard input")
            << "encode" << "-" << "/dev/zero" << QString("standard input is larger than %1 bytes").arg(PresetFile::maxFileSize);
        // inspect bounds standard input by FirmwareFile::maxSize, not by the preset file limit.
        QTest::newRow("inspect /dev/zero as standard input")
            << "inspect" << "-" << "/dev/zero" << QString("standard input is larger than %1 bytes").arg(FirmwareFile::maxSize);
    }
    void readsOnlyRegularFilesAndBoundsStandardInput()
    {
        QFETCH(QString, command);
        QFETCH(QString, input);
        QFETCH(QString, standardInput);
        QFETCH(QString, problem);
        QString named = input;
        if (input == "fifo") {
            named = path("fifo");
            // mkfifo fails when the name exists, so a FIFO left by an earlier run is removed
            // first.
            QFile::remove(named);
            // No writer ever opens this FIFO, so opening it to read would block; the refusal must
            // come from checking the file type first.
            QCOMPARE(::mkfifo(QFile::encodeName(named).constData(), 0600), 0);
        } else if (input == "large.json") {
            named = path(input);
            writeFile(named, presetFile(FactoryPreset::values()) + QByteArray(PresetFile::maxFileSize, ' '));
        }
        // The last argument names the file fed to standard input; it is empty for the rows that
        // name their input.
        verifyRefused(runCompanion({command, named}, nullptr, QStringLiteral(NPLANK_SYX), companionEnvironment(),
                                   standardInput),
                      problem);
    }

    // Standard input within the limit reads as the file would.
    void encodesStandardInput()
    {
        const QString input = path("factory.json");
        writeFile(input, presetFile(FactoryPreset::values()));
        // "-" in place of a name makes the command read the file given as standard input.
        const Run run = runCompanion({"encode", "-"}, nullptr, QStringLiteral(NPLANK_SYX), companionEnvironment(), input);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // The output must match the factory preset as encoded in this process.
        QCOMPARE(run.out.toHex(' '), factoryMessage().toHex(' '));
    }

    // A file name that looks like a placeholder stays as it is in the message.
    void namesTheFileAsItIs()
    {
        // %3 and %1 would be replaced if the name went through QString::arg after being put in the
        // message; the check requires them exactly as written.
        const QString input = path("bad%3 %1.json");
        // Invalid JSON makes the run report an error that names the file.
        writeFile(input, "{\"Preset\": {");
        verifyRefused(runCompanion({"encode", input}), input + " is not valid JSON: ");
    }

    void leavesNoPartialOutput_data()
    {
        QTest::addColumn<QString>("output");
        // None of these folders exist under the test folder.
        QTest::newRow("missing folder") << "no/such/folder/out.syx";
        // An existing folder cannot be written as a file.
        QTest::newRow("a folder") << "folder";
    }

    void leavesNoPartialOutput()
    {
        QFETCH(QString, output);
        QVERIFY(QDir(m_dir.path()).mkpath("folder"));
        const QString input = path("factory.json");
        writeFile(input, presetFile(FactoryPreset::values()));
        // The error gives the output path just as it was passed.
        verifyRefused(runCompanion({"encode", input, "-o", path(output)}), "cannot write " + path(output));
        // The folder must stay a folder, and the missing path must still not exist.
        QVERIFY(QFileInfo(path(output)).isDir() || !QFileInfo::exists(path(output)));
        // No part of the missing folders may be created on the way.
        QVERIFY(!QFileInfo::exists(path("no")));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSyxMessages)
#include "tst_syxmessages.moc"
