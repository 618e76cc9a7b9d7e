// nplank-syx ports, identify and send, run as the user runs them, against a simulated N-Plank
// loaded into the program through LD_PRELOAD.
#include "companion.h"
#include "device/FirmwareFile.h"
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/SysExEncode.h"
#include "testBytes.h"
#include "testFiles.h"
#include "testFirmware.h"

#include <QJsonDocument>

namespace {

// The simulated controller's settings (NPLANK_SIM_*, without the prefix).
using Simulation = QMap<QString, QString>;

// Each Simulation becomes NPLANK_SIM_ environment variables in runAgainst; this one is a USB
// controller at firmware 1.0.0, the version a successful update is expected to report at the end.
const Simulation kUsbController {{"LAYOUT", "usb"}, {"VERSION", "1.0.0"}};
// Only another device named Keystation is present, so runs expect exit 4 and kNoControllerLine.
const Simulation kNoController {{"OTHER", "Keystation"}};
// With SERVICE off the sequencer cannot be opened, which every command reports with exit 3 and
// kNoServiceLine.
const Simulation kNoService {{"SERVICE", "off"}, {"LAYOUT", "usb"}};
// A controller waiting in its bootloader at 0.1.0: identify exits 5, send is refused after the
// identity request, and update skips the restart into the bootloader.
const Simulation kBootloader {{"LAYOUT", "usb"}, {"MODE", "bootloader"}, {"VERSION", "0.1.0"}};
// SILENT never answers the identity request; runs with it use a short --timeout and expect exit 6
// with one identity request received.
const Simulation kSilentController {{"LAYOUT", "usb"}, {"SILENT", "1"}};

const QStringList kPatient {"--timeout", "60000"}; // for runs that must not time out, however busy the machine

// The MIDI universal identity request; each command that reaches the controller sends it first,
// and received() shows it as one message.
const QByteArray kIdentityRequest = QByteArray::fromHex("F07E7F0601F7");

const QString kNoServiceLine = "nplank-syx: no MIDI service: the ALSA sequencer cannot be opened\n";
const QString kNoControllerLine = "nplank-syx: no N-Plank connected\n";
const QString kBootloaderLine = "nplank-syx: the N-Plank is in its bootloader (firmware 0.1.0) and takes nothing but a "
                                "firmware update: start the N-Plank Editor to update it\n";

// firmwareFiles writes this message as the bootloader file, and an update that starts from the
// application is expected to send it before the firmware.
const QByteArray kEnterBootloader = toBytes(TestFirmware::enterBootloader());

// How the companion says the N-Plank's MIDI device took a send, and how it says a send went
// through the sequencer because another program holds that device.
const QString kThroughItsDevice = "through its MIDI device hw:2,0,0, at the N-Plank's own pace";
// Sends through the sequencer are paced at 32 bytes/ms unless --rate gives another pace, as the
// separate-ports row with 40 shows.
const QString kPacedBesideABridge = "through the MIDI sequencer, paced at 32 bytes/ms, as another program is using the "
                                    "N-Plank's MIDI device hw:2,0,0 (a desktop's MIDI bridge, say)";
// Appended to every report of a send through the sequencer, whose report says the file was handed
// over rather than that the N-Plank took it.
const QString kNotToldEveryByte = "; the sequencer does not tell whether the N-Plank took every byte";

QByteArray presetFile(const QVariantMap &preset)
{
    // Wraps the preset values under "Preset" in the same document text that PresetFile writes, so
    // the companion reads it as it would read a saved preset.
    return PresetFile::documentText({{"Preset", preset}});
}

// The message the encoder builds for the preset a preset file holds, read as the editor reads it.
// The message the editor sends for the preset file, read as the editor reads it.
QByteArray editorMessage(const QString &path)
{
    // The encoder runs in this process on the preset PresetFile::read gives for the file, so the
    // companion's message on the wire must equal the editor's message byte for byte, keys filled
    // in included.
    SysExEncode encoder;
    encoder.slotSysExEncodePreset(PresetFile::read(path).preset());
    return encoder.sysexBuffer;
}

} // namespace

// Registered so that QTest data columns can hold a Simulation.
Q_DECLARE_METATYPE(Simulation)

class TestNplankSyxDevice : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Every file a test writes lives in m_dir, which lasts as long as the test object.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString controllerLog() const { return path("controller.log"); }

    // Runs the companion with the simulated controller and the MIDI service it is plugged into.
    Run runAgainst(const Simulation &simulation, const QStringList &arguments) const
    {
        // The log is removed first so that received() shows only what this run sent.
        QFile::remove(controllerLog());
        QProcessEnvironment environment = companionEnvironment();
        // LD_PRELOAD loads the simulated MIDI library into the companion, so the same program the
        // user runs talks to the simulated controller; NPLANK_SIM_LOG tells it where to log what
        // arrives.
        environment.insert("LD_PRELOAD", NPLANK_SIMULATED_MIDI);
        environment.insert("NPLANK_SIM_LOG", controllerLog());
        for (auto setting = simulation.constBegin(); setting != simulation.constEnd(); ++setting)
            environment.insert("NPLANK_SIM_" + setting.key(), setting.value());
        // nullptr means no file fault; the program is the built companion at NPLANK_SYX.
        return runCompanion(arguments, nullptr, NPLANK_SYX, environment);
    }

    // Every message the controller received, in order.
    QList<QByteArray> received() const
    {
        QList<QByteArray> messages;
        // The log holds one message per line in hex; empty lines, including the one after the last
        // newline, are skipped.
        for (const QByteArray &line : readFile(controllerLog()).split('\n'))
            if (!line.isEmpty())
                messages << QByteArray::fromHex(line);
        return messages;
    }

    // Writes the made-up firmware files into a folder of that name, the firmware of that many
    // bytes (or the given bytes); gives the two paths.
    QStringList firmwareFiles(const QString &folder, int bytes, const QByteArray &firmware = QByteArray()) const
    {
        QDir(m_dir.path()).mkpath(folder);
        // The two paths come in the order update takes them on its command line: the bootloader
        // file, then the firmware file.
        const QStringList paths {path(folder + "/" + FirmwareFile::bootloaderName),
                                 path(folder + "/" + FirmwareFile::firmwareName)};
        writeFile(paths[0], kEnterBootloader);
        // A null firmware array writes a generated image of the given size; any other array is
        // written as it is, so an empty but non-null array makes an empty file.
        writeFile(paths[1], firmware.isNull() ? toBytes(TestFirmware::image(size_t(bytes))) : firmware);
        return paths;
    }

    // What the controller received apart from identity requests, back to back.
    QByteArray receivedBesideIdentityRequests() const
    {
        QList<QByteArray> messages = received();
        // removeAll drops each identity request wherever it falls, so the rest, joined back to
        // back, can be compared with a file's bytes.
        messages.removeAll(kIdentityRequest);
        return messages.join();
    }

    // Stops the test unless the run failed with that exit code and exactly that one line on
    // standard error, and printed nothing.
    static void verifyRefused(const Run &run, int exitCode, const QString &line)
    {
        // The whole of standard error is compared, so it must be exactly this one line with its
        // newline.
        QCOMPARE(QString::fromUtf8(run.err), line);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // folder.syx is made once here for the rows that pass a folder where a file is expected.
        QVERIFY(QDir(m_dir.path()).mkpath("folder.syx"));
    }

    void portsMarksTheControllers_data()
    {
        QTest::addColumn<Simulation>("simulation");
        QTest::addColumn<QByteArray>("listing");
        // Ports of an N-Plank are marked with "*"; inputs are listed before outputs.
        QTest::newRow("USB, one port per cable") << kUsbController << QByteArray("* in   N-Plank\n* out  N-Plank\n");
        QTest::newRow("USB, a named jack") << Simulation {{"LAYOUT", "usb-jack"}}
                                           << QByteArray("* in   N-Plank\n* out  N-Plank\n");
        QTest::newRow("separate ports") << Simulation {{"LAYOUT", "plain"}}
                                        << QByteArray("* in   N-Plank\n* out  N-Plank\n");
        // As the kernel lists two of them: two clients "N-Plank", each with "N-Plank MIDI 1".
        QTest::newRow("two N-Planks") << Simulation {{"LAYOUT", "usb"}, {"OTHER", "N-Plank"}}
                                      << QByteArray("* in   N-Plank\n* in   N-Plank\n* out  N-Plank\n* out  N-Plank\n");
        QTest::newRow("beside another device")
            << Simulation {{"LAYOUT", "usb"}, {"OTHER", "Keystation"}}
            << QByteArray("* in   N-Plank\n  in   Keystation MIDI 1\n* out  N-Plank\n  out  Keystation MIDI 1\n");
    }
    void portsMarksTheControllers()
    {
        QFETCH(Simulation, simulation);
        QFETCH(QByteArray, listing);
        const Run run = runAgainst(simulation, {"ports"});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, listing);
        // Listing ports sends nothing to the controller, not even an identity request.
        QCOMPARE(received(), QList<QByteArray>()); // listing asks the controller nothing
    }

    void portsWithoutTheController()
    {
        const Run run = runAgainst(kNoController, {"ports"});
        QCOMPARE(QString::fromUtf8(run.err), kNoControllerLine);
        QCOMPARE(run.exitCode, 4);
        // With no N-Plank the run still lists the other device's ports, unmarked, before failing
        // with exit 4.
        QCOMPARE(run.out, QByteArray("  in   Keystation MIDI 1\n  out  Keystation MIDI 1\n"));
    }

    void identifyPrintsVersionAndMode_data()
    {
        QTest::addColumn<Simulation>("simulation");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("expected firmware") << kUsbController << QByteArray("firmware 1.0.0\nmode application\n") << 0
                                           << QString();
        QTest::newRow("older firmware, separate ports")
            << Simulation {{"LAYOUT", "plain"}, {"VERSION", "0.9.5"}} << QByteArray("firmware 0.9.5\nmode application\n")
            << 0 << QString();
        QTest::newRow("two-digit version, named jack")
            << Simulation {{"LAYOUT", "usb-jack"}, {"VERSION", "1.10.2"}}
            << QByteArray("firmware 1.10.2\nmode application\n") << 0 << QString();
        // In the bootloader, identify still prints both lines on standard output but exits with 5
        // and the bootloader line.
        QTest::newRow("bootloader") << kBootloader << QByteArray("firmware 0.1.0\nmode bootloader\n") << 5
                                    << kBootloaderLine;
    }
    void identifyPrintsVersionAndMode()
    {
        QFETCH(Simulation, simulation);
        QFETCH(QByteArray, printed);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const Run run = runAgainst(simulation, QStringList {"identify"} + kPatient);
        QCOMPARE(QString::fromUtf8(run.err), error);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, printed);
        // Each row sends exactly one identity request and nothing else.
        QCOMPARE(received(), QList<QByteArray> {kIdentityRequest});
    }

    void sendsAPresetAsTheEditorEncodesIt()
    {
        QVariantMap preset = FactoryPreset::values();
        // Three values differ from the factory ones, one of them a gain of 300, above the 7-bit
        // range of a single data byte.
        preset.insert("Keyboard_Global_USB_1_Channel", 6);
        preset.insert("Keyboard_Velocity_Curve", "Custom 2");
        preset.insert("Keyboard_CC_00_Gain", 300);
        preset.remove("Globals_Gain"); // a missing key goes out as the editor sends it: the factory's
        const QByteArray file = presetFile(preset);
        const QString presetPath = path("live set.json");
        writeFile(presetPath, file);

        const Run run = runAgainst(kUsbController, QStringList {"send", presetPath} + kPatient);
        // The missing key is reported on standard error, yet the send goes ahead and the run exits
        // with 0.
        QCOMPARE(QString::fromUtf8(run.err),
                 "nplank-syx: " + presetPath + " lacks 1 key: Globals_Gain; taken from the factory preset\n");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out),
                 "the N-Plank took the preset in " + presetPath + " (1 SysEx message, 561 bytes) " + kThroughItsDevice + "\n");
        const QList<QByteArray> messages = received();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0), kIdentityRequest);
        // Compared as spaced hex so that a failure shows readable bytes.
        QCOMPARE(messages.at(1).toHex(' '), editorMessage(presetPath).toHex(' '));
    }

    // Strict, a preset file that lacks keys is refused before anything goes to the N-Plank.
    void strictlySendsOnlyACompletePreset()
    {
        const QString presetPath = path("partial.json");
        writeFile(presetPath, "{\"Preset\": {}}");
        const Run run = runAgainst(kUsbController, QStringList {"send", presetPath, "--strict"} + kPatient);
        QCOMPARE(run.exitCode, 1);
        // An empty Preset object lacks 494 keys; the run exits 1 before even the identity request
        // is sent.
        QVERIFY2(run.err.startsWith("nplank-syx: " + presetPath.toUtf8() + " is not a complete preset: it lacks 494 keys: "),
                 run.err.constData());
        QCOMPARE(run.out, QByteArray());
        QVERIFY(received().isEmpty());
    }

    void sendsASysExFileWhole_data()
    {
        QTest::addColumn<int>("messageBytes");
        QTest::addColumn<Simulation>("simulation");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("how"); // %1: the file, %2: its messages, %3: its bytes
        // DRAIN 24 lets the device take half of the 48 bytes/ms that --rate allows at most.
        Simulation slow = kUsbController;
        slow.insert("DRAIN", "24");
        Simulation bridged = kUsbController;
        // BRIDGE has another program hold the N-Plank's MIDI device, so the companion falls back
        // to the sequencer.
        bridged.insert("BRIDGE", "1");
        // The three placeholders are filled in order by the arg calls in sendsASysExFileWhole.
        const QString took = "the N-Plank took %1 (%2 SysEx messages, %3 bytes) ";
        const QString handed = "handed %1 (%2 SysEx messages, %3 bytes) to the N-Plank ";
        QTest::newRow("256-byte messages, its MIDI device") << 256 << kUsbController << QStringList() << took + kThroughItsDevice;
        QTest::newRow("larger than the buffer, its MIDI device")
            << 6 * 1024 << kUsbController << QStringList() << took + kThroughItsDevice;
        QTest::newRow("a device that drains at half the rate")
            << 256 << slow << QStringList() << took + kThroughItsDevice;
        QTest::newRow("a ceiling on its MIDI device")
            << 256 << kUsbController << QStringList {"--rate", "16"}
            << took + "through its MIDI device hw:2,0,0, at most 16 bytes/ms";
        QTest::newRow("256-byte messages, paced beside a bridge")
            << 256 << bridged << QStringList() << handed + kPacedBesideABridge + kNotToldEveryByte;
        QTest::newRow("larger than the buffer, paced beside a bridge")
            << 6 * 1024 << bridged << QStringList() << handed + kPacedBesideABridge + kNotToldEveryByte;
        QTest::newRow("separate ports, no MIDI device")
            << 256 << Simulation {{"LAYOUT", "plain"}, {"VERSION", "1.0.0"}} << QStringList {"--rate", "40"}
            << handed + "through the MIDI sequencer, paced at 40 bytes/ms, as the N-Plank's port is not a sound card's: "
                        "it has no MIDI device to write to" + kNotToldEveryByte;
    }

    // More than the kernel's 4 KB buffer at once: unpaced through the sequencer, most of it would
    // be dropped. It says which way it went, and claims that the N-Plank took every byte only
    // where the kernel told.
    void sendsASysExFileWhole()
    {
        QFETCH(int, messageBytes);
        QFETCH(Simulation, simulation);
        QFETCH(QStringList, options);
        QFETCH(QString, how);
        // A 12 KB image cut into messages of messageBytes each, so the 256-byte rows carry many
        // messages and the 6 KB rows two.
        const QByteArray file = toBytes(TestFirmware::image(12 * 1024, size_t(messageBytes)));
        const QString syxPath = path("blocks.syx");
        writeFile(syxPath, file);

        const Run run = runAgainst(simulation, QStringList {"send", syxPath} + options + kPatient);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // Counting F0 bytes counts messages, because data bytes inside a SysEx message stay below
        // 0x80.
        const int messages = file.count(char(0xF0));
        QCOMPARE(QString::fromUtf8(run.out), how.arg(syxPath).arg(messages).arg(file.size()) + "\n");
        QList<QByteArray> arrived = received();
        // One log entry per message plus the identity request; the joined messages must equal the
        // file, so nothing was dropped or reordered.
        QCOMPARE(arrived.size(), 1 + messages);
        QCOMPARE(arrived.takeFirst(), kIdentityRequest);
        const QByteArray joined = arrived.join();
        QVERIFY2(joined == file, qPrintable(QString("%1 of %2 bytes arrived").arg(joined.size()).arg(file.size())));
    }

    void refusesWithoutAControllerThatCanTakeIt_data()
    {
        QTest::addColumn<Simulation>("simulation");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("identityRequests");
        const QStringList sendPreset {"send", QStringLiteral(NPLANK_PRESET_FILE)};
        // Each refusal is checked for both identify and send; the row names start with the
        // command's name.
        for (const auto &command : {QStringList {"identify"}, sendPreset}) {
            const QByteArray name = command.first().toUtf8();
            QTest::newRow((name + ", no MIDI service").constData()) << kNoService << command << 3 << kNoServiceLine << 0;
            QTest::newRow((name + ", no controller").constData()) << kNoController << command << 4 << kNoControllerLine << 0;
            // The silent controller gets one identity request, and with --timeout 300 the run
            // gives up with exit 6.
            QTest::newRow((name + ", no answer").constData())
                << kSilentController << command + QStringList {"--timeout", "300"} << 6
                << "nplank-syx: the N-Plank did not answer the identity request within 300 ms\n" << 1;
        }
        QTest::newRow("ports, no MIDI service") << kNoService << QStringList {"ports"} << 3 << kNoServiceLine << 0;
        // Sending to the bootloader asks for its identity once and is then refused with exit 5.
        QTest::newRow("send, bootloader") << kBootloader << sendPreset + kPatient << 5 << kBootloaderLine << 1;
    }
    void refusesWithoutAControllerThatCanTakeIt()
    {
        QFETCH(Simulation, simulation);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        QFETCH(int, identityRequests);
        verifyRefused(runAgainst(simulation, arguments), exitCode, line);
        const QList<QByteArray> arrived = received();
        QCOMPARE(arrived.size(), identityRequests);
        // Whatever arrived is identity requests only.
        QCOMPARE(arrived.count(kIdentityRequest), identityRequests);
    }

    void refusesFilesItCannotSend_data()
    {
        QTest::addColumn<QString>("name");
        // A null array leaves the file unwritten; QByteArray("") is not null, so empty.syx is
        // created empty.
        QTest::addColumn<QByteArray>("content"); // null: no such file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("problem"); // after "nplank-syx: " and the path
        const QByteArray message = toBytes(TestFirmware::enterBootloader());
        QTest::newRow("no file") << "missing.syx" << QByteArray() << 1 << ": No such file or directory";
        QTest::newRow("no preset file") << "missing.json" << QByteArray() << 1 << ": No such file or directory";
        QTest::newRow("a folder") << "folder.syx" << QByteArray() << 1 << ": it is a folder";
        QTest::newRow("invalid JSON") << "bad.json" << QByteArray("{\"Preset\": {") << 1 << " is not valid JSON";
        QTest::newRow("no Preset") << "other.json" << QByteArray("{\"preset\": {}}") << 1
                                   << " has no \"Preset\" member";
        QTest::newRow("empty SysEx file") << "empty.syx" << QByteArray("") << 1 << ": the file is empty";
        // The text's first character 'F' is byte 0x46, which is why the companion reports 46
        // instead of F0.
        QTest::newRow("text") << "notes.syx" << QByteArray("F0 7E 7F 06 01 F7\n") << 1
                              << ": byte 0 is 46 where a SysEx message must begin with F0";
        // The second message starts at message.size() and is cut after five bytes, so it has no
        // F7.
        QTest::newRow("no end") << "cut.syx" << message + message.left(5) << 1
                                << QString(": the SysEx message at byte %1 has no F7 end").arg(message.size());
        // 0x90 has its high bit set, so it cannot appear inside a SysEx message.
        QTest::newRow("status byte inside") << "status.syx" << QByteArray::fromHex("F0 00 01 90 40 7F F7") << 1
                                            << ": byte 3 is 90 inside the SysEx message at byte 0";
        QTest::newRow("bytes after the end") << "trailing.syx" << message + QByteArray::fromHex("00") << 1
                                             << QString(": byte %1 is 00 where a SysEx message must begin with F0")
                                                    .arg(message.size());
        // The content is a valid preset document, yet the .txt name is refused with exit 2: the
        // kind is chosen by the extension.
        QTest::newRow("neither kind") << "preset.txt" << presetFile({}) << 2
                                      << " is neither a preset file (.json) nor a SysEx file (.syx)";
    }
    void refusesFilesItCannotSend()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, exitCode);
        QFETCH(QString, problem);
        if (!content.isNull())
            writeFile(path(name), content);
        const Run run = runAgainst(kUsbController, QStringList {"send", path(name)} + kPatient);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
        const QString err = QString::fromUtf8(run.err);
        // Every refusal here is one line starting with the program's name.
        QVERIFY2(err.startsWith("nplank-syx: ") && err.count('\n') == 1 && err.endsWith('\n'), qPrintable(err));
        QVERIFY2(err.contains(path(name) + problem), qPrintable(err));
        // Files are checked before the controller is contacted, so not even an identity request
        // arrives.
        QCOMPARE(received(), QList<QByteArray>()); // refused before the controller is asked anything
    }

    // The controller restarts at the first message and stays away: the rest cannot reach it.
    void reportsAControllerThatLeavesDuringTheSend()
    {
        // The enter-bootloader message comes first, so the simulated controller restarts as soon
        // as it takes it.
        const QByteArray file = toBytes(TestFirmware::enterBootloader()) + toBytes(TestFirmware::image(64 * 1024, 256));
        const QString syxPath = path("restart.syx");
        writeFile(syxPath, file);
        Simulation simulation = kUsbController;
        // A restart of 600000 ms keeps the controller away far longer than the run lasts.
        simulation.insert("RESTART_MS", "600000");

        verifyRefused(runAgainst(simulation, QStringList {"send", syxPath} + kPatient), 4,
                      "nplank-syx: the N-Plank went away during the send: it may have taken part of it\n");
        const QList<QByteArray> arrived = received();
        // The first entry is the identity request and the second the enter-bootloader message,
        // taken before the controller left.
        QVERIFY(arrived.size() >= 2);
        QCOMPARE(arrived.at(1), toBytes(TestFirmware::enterBootloader()));
    }

    void updatesTheFirmware_data()
    {
        QTest::addColumn<Simulation>("simulation");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QStringList>("steps"); // told on standard error before the progress
        const QString restart = "restarting the N-Plank into its bootloader";
        const QString sending = "sending the firmware";
        QTest::newRow("older firmware, 64 KB")
            << Simulation {{"LAYOUT", "usb"}, {"VERSION", "0.9.5"}} << 64 * 1024
            << QStringList {"the N-Plank runs firmware 0.9.5", restart, sending, "  " + kThroughItsDevice};
        QTest::newRow("older firmware, 64 KB, paced beside a bridge")
            << Simulation {{"LAYOUT", "usb"}, {"VERSION", "0.9.5"}, {"BRIDGE", "1"}} << 64 * 1024
            << QStringList {"the N-Plank runs firmware 0.9.5", restart, sending, "  " + kPacedBesideABridge};
        // Firmware that is already current is still reloaded.
        QTest::newRow("current firmware, reloaded, separate ports")
            << Simulation {{"LAYOUT", "plain"}, {"VERSION", "1.0.0"}} << 16 * 1024
            << QStringList {"the N-Plank runs firmware 1.0.0", restart, sending,
                            "  through the MIDI sequencer, paced at 32 bytes/ms, as the N-Plank's port is not a sound "
                            "card's: it has no MIDI device to write to"};
        // Already in the bootloader, there is no restart step; the 5 ms pause after each block
        // must not break the update.
        QTest::newRow("waiting in its bootloader, pausing after each block")
            << Simulation {{"LAYOUT", "usb"}, {"MODE", "bootloader"}, {"VERSION", "0.1.0"}, {"BLOCK_PAUSE_MS", "5"}}
            << 16 * 1024
            << QStringList {"the N-Plank waits in its bootloader (firmware 0.1.0)", sending, "  " + kThroughItsDevice};
    }
    // Through both restarts, the progress told as it goes, every byte in order.
    void updatesTheFirmware()
    {
        QFETCH(Simulation, simulation);
        QFETCH(int, bytes);
        QFETCH(QStringList, steps);
        const QStringList files = firmwareFiles("update", bytes);
        const QByteArray firmware = readFile(files[1]);

        const Run run = runAgainst(simulation, QStringList {"update"} + files + kPatient);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QString::fromUtf8(run.out), QString("updated the N-Plank with %1 (%2 bytes): it runs firmware 1.0.0\n")
                                                 .arg(files[1])
                                                 .arg(firmware.size()));
        // Standard error ends with a newline, so the last piece is empty and the one before it is
        // the final restart line.
        QStringList told = QString::fromUtf8(run.err).split('\n');
        QCOMPARE(told.takeLast(), QString());
        QCOMPARE(told.takeLast(), QString("restarting the N-Plank with the new firmware"));
        QCOMPARE(told.mid(0, steps.size()), steps);
        // What follows the steps are progress lines such as "  40%": multiples of 10, rising
        // strictly, ending at 100.
        QStringList shares = told.mid(steps.size());
        QVERIFY2(!shares.isEmpty() && shares.last() == "  100%", qPrintable(told.join('|')));
        for (int i = 0; i < shares.size(); ++i) {
            const int percent = shares[i].chopped(1).trimmed().toInt();
            QVERIFY2(shares[i] == QString("  %1%").arg(percent) && percent % 10 == 0, qPrintable(shares[i]));
            QVERIFY2(i == 0 || percent > shares[i - 1].chopped(1).toInt(), qPrintable(told.join('|')));
        }
        const bool fromApplication = steps.contains("restarting the N-Plank into its bootloader");
        // From the application, the enter-bootloader message arrives before the firmware; from the
        // bootloader, the firmware alone.
        const QByteArray expected = (fromApplication ? kEnterBootloader : QByteArray()) + firmware;
        const QByteArray arrived = receivedBesideIdentityRequests();
        QVERIFY2(arrived == expected, qPrintable(QString("%1 of %2 bytes arrived").arg(arrived.size()).arg(expected.size())));
        QCOMPARE(received().first(), kIdentityRequest);
        // The last message is the identity request asked of the new firmware after its restart.
        QCOMPARE(received().last(), kIdentityRequest); // asked of the new firmware
    }

    void reportsAFailedUpdate_data()
    {
        QTest::addColumn<Simulation>("simulation");
        QTest::addColumn<QByteArray>("firmware"); // null: a whole firmware file
        QTest::addColumn<QByteArray>("sent");     // null: the whole firmware file after the enter-bootloader file
        QTest::addColumn<QString>("failure");
        Simulation staysAway = kUsbController;
        staysAway.insert("VERSION", "0.9.5");
        staysAway.insert("RESTART_MS", "600000");
        QByteArray damaged = toBytes(TestFirmware::image(4 * 1024));
        // One flipped bit spoils a block, which the simulated bootloader then rejects.
        damaged[300] = char(damaged[300] ^ 0x01);
        QTest::newRow("it does not return from its restart into the bootloader")
            << staysAway << QByteArray() << kEnterBootloader
            << "the N-Plank did not answer from its bootloader within 1000 ms";
        QTest::newRow("its bootloader rejects the firmware")
            << kBootloader << damaged << damaged
            << "the N-Plank did not answer from its new firmware within 1000 ms; to try again at half the rate, add "
               "--rate [0-9.]+";
        Simulation restarts = kBootloader;
        restarts.insert("BRIDGE", "1");
        restarts.insert("RESTARTS_ON_BROKEN_FIRMWARE", "1");
        QTest::newRow("its bootloader rejects the firmware and restarts")
            << restarts << damaged << damaged
            << "the N-Plank restarted into its bootloader again: it did not take the firmware; to try again at half "
               "the rate, add --rate 16";
    }
    void reportsAFailedUpdate()
    {
        QFETCH(Simulation, simulation);
        QFETCH(QByteArray, firmware);
        QFETCH(QByteArray, sent);
        QFETCH(QString, failure);
        const QStringList files = firmwareFiles("failing", 4 * 1024, firmware);
        const Run run = runAgainst(simulation, QStringList {"update"} + files + QStringList {"--timeout", "1000"});
        QCOMPARE(run.exitCode, 7);
        QCOMPARE(run.out, QByteArray());
        // The failure line must be the last one on standard error, after the progress, and the
        // only line with the program's name.
        QVERIFY2(QRegularExpression("\nnplank-syx: the firmware update failed: " + failure + "\n$").match(QString::fromUtf8(run.err)).hasMatch(),
                 run.err.constData());
        QCOMPARE(run.err.count("nplank-syx:"), 1);
        QCOMPARE(receivedBesideIdentityRequests(), sent);
    }

    void reportsAnUpdateTheKernelHeldUp_data()
    {
        QTest::addColumn<bool>("bridged");
        QTest::addColumn<QString>("failure");
        QTest::newRow("through its MIDI device, which waits") << false << "the N-Plank took no more of the firmware for 1000 ms";
        QTest::newRow("paced beside a bridge, the kernel dropping what does not fit")
            << true << "the N-Plank did not answer from its new firmware within 1000 ms; to try again at half the rate, add "
                       "--rate 16";
    }

    // The USB side takes nothing for longer than the update waits. Through the MIDI device, the
    // writer waits and the update ends by name; through the sequencer, the kernel drops what its
    // buffer cannot take and the sender is not told: the bootloader rejects the broken file, and
    // the update fails by name all the same.
    void reportsAnUpdateTheKernelHeldUp()
    {
        QFETCH(bool, bridged);
        QFETCH(QString, failure);
        Simulation simulation = kBootloader;
        simulation.insert("STALL", "8192:600000");
        if (bridged)
            simulation.insert("BRIDGE", "1");
        const QStringList files = firmwareFiles("held-up", 32 * 1024);
        const QByteArray firmware = readFile(files[1]);
        const Run run = runAgainst(simulation, QStringList {"update"} + files + QStringList {"--timeout", "1000"});
        QCOMPARE(run.exitCode, 7);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.endsWith(("\nnplank-syx: the firmware update failed: " + failure + "\n").toUtf8()), run.err.constData());
        const QByteArray arrived = receivedBesideIdentityRequests();
        // What arrived is shorter than the firmware and is its start, so the bytes went out in
        // order until the send stopped.
        QVERIFY2(arrived.size() < firmware.size() && firmware.startsWith(arrived),
                 qPrintable(QString("%1 of %2 bytes arrived").arg(arrived.size()).arg(firmware.size())));
    }

    void refusesABadRate_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        // 48.5 is above the largest rate of 48 bytes/ms.
        QTest::newRow("faster than a full-speed device") << "48.5";
        QTest::newRow("not a number") << "fast";
    }
    void refusesABadRate()
    {
        QFETCH(QString, value);
        const QStringList files = firmwareFiles("rate", 1024);
        // Both send and update check the rate before contacting anything, with the same exit code
        // and line.
        for (const QStringList &command : {QStringList {"send", files[1]}, QStringList {"update"} + files})
            verifyRefused(runAgainst(kUsbController, command + QStringList {"--rate", value}), 2,
                          "nplank-syx: --rate takes a number of bytes per millisecond above 0 and up to 48, not '" + value
                              + "'\n");
        QCOMPARE(received(), QList<QByteArray>());
    }

    void refusesAnUpdateItCannotRun_data()
    {
        QTest::addColumn<Simulation>("simulation");
        QTest::addColumn<QString>("bootloaderFile"); // under the test's folder; empty: a usable one
        QTest::addColumn<QByteArray>("firmware");    // null: no such file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line");          // %1: the firmware file's path, %2: the bootloader file's
        // Only the silent controller is asked; every other row stops before the first message.
        QTest::addColumn<bool>("asked"); // whether the controller was asked for its identity
        const QByteArray firmware = toBytes(TestFirmware::image(1024));
        QTest::newRow("no firmware file") << kUsbController << QString() << QByteArray() << 1 << "%1 is missing" << false;
        QTest::newRow("empty firmware file") << kUsbController << QString() << QByteArray("") << 1 << "%1 is empty" << false;
        QTest::newRow("firmware file of text")
            << kUsbController << QString() << QByteArray("F0 00 01 F7\n") << 1
            << "%1 is not a SysEx file: it must hold complete F0...F7 messages and nothing else" << false;
        QTest::newRow("bootloader file is a folder")
            << kUsbController << "folder.syx" << firmware << 1
            << "%2 cannot be read: it is not a plain file, cannot be opened, or is far too large" << false;
        QTest::newRow("no MIDI service") << kNoService << QString() << firmware << 3
                                         << "no MIDI service: the ALSA sequencer cannot be opened" << false;
        QTest::newRow("no controller") << kNoController << QString() << firmware << 4 << "no N-Plank connected" << false;
        QTest::newRow("no answer") << kSilentController << QString() << firmware << 6
                                   << "the N-Plank did not answer the identity request within 300 ms" << true;
    }
    void refusesAnUpdateItCannotRun()
    {
        QFETCH(Simulation, simulation);
        QFETCH(QString, bootloaderFile);
        QFETCH(QByteArray, firmware);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        QFETCH(bool, asked);
        QStringList files = firmwareFiles("refused", 1024);
        // A null firmware removes the file written by firmwareFiles; otherwise the given bytes
        // replace it.
        if (firmware.isNull())
            QFile::remove(files[1]);
        else
            writeFile(files[1], firmware);
        if (!bootloaderFile.isEmpty())
            files[0] = path(bootloaderFile);
        verifyRefused(runAgainst(simulation, QStringList {"update"} + files + QStringList {"--timeout", "300"}), exitCode,
                      "nplank-syx: " + QString(line).replace("%1", files[1]).replace("%2", files[0]) + "\n");
        const QList<QByteArray> arrived = received();
        QCOMPARE(arrived.isEmpty(), !asked);
        // When anything arrived, it was identity requests only.
        QCOMPARE(arrived.count(kIdentityRequest), arrived.size()); // nothing else before it gave up
    }

    void refusesABadTimeout_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        QTest::newRow("not a number") << "soon";
    }
    void refusesABadTimeout()
    {
        QFETCH(QString, value);
        // A bad timeout is refused with exit 2 before identify sends anything.
        verifyRefused(runAgainst(kUsbController, {"identify", "--timeout", value}), 2,
                      "nplank-syx: --timeout takes a number of milliseconds above 0, not '" + value + "'\n");
        QCOMPARE(received(), QList<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(TestNplankSyxDevice)
#include "tst_nplanksyxdevice.moc"
