// The device link and the firmware update against a simulated N-Plank on the virtual sequencer.

#include "device/SysexManager.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "testFiles.h"
#include "testFirmware.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Bytes = SimulatedController::Bytes;
using Layout = SimulatedController::Layout;

// Upper bound for every wait on the simulated controller. The QTRY macros and spy waits return as
// soon as their condition holds, so the bound costs time only when a check is going to fail.
constexpr int kWaitMs = 10000;
// The first message a connected N-Plank is expected to receive. connectsAndAsksForTheIdentity
// compares it against received().at(0), which is why firmwareReceived starts at index 1.
const QByteArray kIdentityRequest = QByteArray::fromHex("F0 7E 7F 06 01 F7");

// A reply as the controller sends it: 17 data bytes, an identity reply's header with the
// N-Plank's manufacturer identifier, mode at 8, version at 14 to 16.
QByteArray replyBytes(int dataBytes, int mode, int major, int minor, int patch)
{
    // Two bytes more than the data, for the F0 start and the F7 end. The array is zero-filled, so
    // anything not set reads as 0. For 17 data bytes: 19 bytes, with F7 at index 18.
    QByteArray message(dataBytes + 2, 0);
    message[0] = char(0xF0);
    message[dataBytes + 1] = char(0xF7);
    const QByteArray header = QByteArray::fromHex("7E 7F 06 02 00 01 5F");
    // These are message indices, one above the data offsets in the comment above because F0 sits
    // at index 0: mode at 9 is data byte 8, and patch at 17 is data byte 16.
    const int fields[][2] = {{9, mode}, {15, major}, {16, minor}, {17, patch}};
    // The header copy stops at dataBytes, so a shorter message still keeps its F7 at the end.
    for (int i = 0; i < header.size() && i < dataBytes; ++i)
        message[1 + i] = header[i];
    // A field is written only if its index is at most dataBytes, which keeps it off the closing
    // F7. With 16 data bytes, patch (17) is dropped and F7 sits at index 17. With 18, index 18
    // stays 0.
    for (const auto &field : fields)
        if (field[0] <= dataBytes)
            message[field[0]] = char(field[1]);
    return message;
}

// The same bytes, built into the MidiMessage form that slotReceiveMidiInput takes.
MidiMessage reply(int dataBytes, int mode, int major, int minor, int patch)
{
    const QByteArray message = replyBytes(dataBytes, mode, major, minor, patch);
    return MidiMessage(message.constData(), message.size());
}

}

// Tests SysexManager in two ways: by calling its slots directly with hand-built replies, and
// through a SimulatedController plugged into the virtual sequencer, whose received(),
// identityRequests() and presets() show what actually went out.
class TestSysexManager : public QObject
{
    Q_OBJECT

private:
    // Made afresh in init and dropped in cleanup, so firmware files written by one test are never
    // found by the next.
    std::unique_ptr<PresetFolder> folder;

    QString resource(const QString &name) const { return folder->resource(name); }
    // The simulated controller's byte vectors are converted to a QByteArray before being written
    // under the resource folder.
    void writeResource(const QString &name, const Bytes &bytes) { folder->writeResource(name, toBytes(bytes)); }

    // What the controller took in after the identity request, joined.
    static QByteArray firmwareReceived(const SimulatedController &controller)
    {
        // Messages in the order the controller took them in. Index 0 is the identity request; the
        // rest are joined. This gives only the firmware as long as nothing else reaches the
        // controller after that request.
        const std::vector<Bytes> received = controller.received();
        Bytes arrived;
        for (size_t i = 1; i < received.size(); ++i)
            arrived.insert(arrived.end(), received[i].begin(), received[i].end());
        return toBytes(arrived);
    }

    // Plugs the controller into the sequencer at once. The caller owns it, so it stays on the
    // sequencer until the test ends or unplugs it.
    static std::unique_ptr<SimulatedController> plugIn(SimulatedController::Options options = {})
    {
        auto controller = std::make_unique<SimulatedController>(options);
        controller->plugIn();
        return controller;
    }

    // An N-Plank that takes presets: firmware 1.0.0 in its application.
    static SimulatedController::Options currentController()
    {
        SimulatedController::Options options;
        // 1.0.0 is the version the link treats as current: in replies_data an application
        // reporting it is not offered the update, while 0.9.5 and 1.10.2 are.
        options.version = {1, 0, 0};
        return options;
    }

    // A second N-Plank, as the kernel lists one: client "N-Plank" of another sound card.
    static SimulatedController::Options usbController(int clientId)
    {
        SimulatedController::Options options = currentController();
        // Both controllers are named N-Plank and are told apart only by client id. The tests use
        // 24 and 28 and check that they are listed in that order.
        options.layout = Layout::UsbCable;
        options.clientId = clientId;
        return options;
    }

private slots:
    void initTestCase()
    {
        // Lets QSignalSpy record the failure argument of signalFWUpdateFailed, which is queued
        // through QVariant.
        qRegisterMetaType<FirmwareUpdate::Failure>();
    }

    void init()
    {
        folder = std::make_unique<PresetFolder>(false);
        QVERIFY(folder->dir.isValid());
        // resource(QString()) is the resource folder itself. Creating it lets writeResource put
        // files in it, and lets the missing-file tests reach the path checks.
        QVERIFY(QDir().mkpath(resource(QString())));
    }

    // Dropping the folder here, not in the next init, keeps files from outliving the test that
    // wrote them.
    void cleanup() { folder.reset(); }

    void connectsAndAsksForTheIdentity()
    {
        SysexManager link;
        QSignalSpy connection(&link, &SysexManager::signalConnected);
        QSignalSpy version(&link, &SysexManager::signalFWVersionNum);
        QSignalSpy outOfDate(&link, &SysexManager::signalOpenFwDialog);
        // The controller with default options reports 0.9.5 (checked below), so the out-of-date
        // dialog must open exactly once.
        auto controller = plugIn();

        QTRY_COMPARE_WITH_TIMEOUT(version.count(), 1, kWaitMs);
        QCOMPARE(version[0][0].toString(), QString("0.9.5"));
        QCOMPARE(outOfDate.count(), 1);
        QCOMPARE(connection.count(), 1);
        QCOMPARE(connection[0][0].toBool(), true);
        QVERIFY(link.isConnected());
        QCOMPARE(toBytes(controller->received().at(0)), kIdentityRequest);
    }

    // Every change in the port list brings a new signalConnected and a new request to the N-Plank.
    // Trace of requests: plug-in 1, Other arriving 2, Other leaving 3. When the N-Plank itself
    // leaves there is no request, only a false signalConnected, so the total stays 3. Other is
    // never asked.
    void anotherDeviceArrivingAsksAgain()
    {
        SysexManager link;
        QSignalSpy connection(&link, &SysexManager::signalConnected);
        auto controller = plugIn();
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);

        SimulatedController::Options other;
        other.name = "Other";
        auto device = plugIn(other);
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 2, kWaitMs);
        QCOMPARE(connection.count(), 2);
        QCOMPARE(connection[1][0].toBool(), true);
        QCOMPARE(device->identityRequests(), 0);

        device->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 3, kWaitMs);
        controller->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 4, kWaitMs);
        QCOMPARE(connection[3][0].toBool(), false);
        QVERIFY(!link.isConnected());
        QCOMPARE(controller->identityRequests(), 3);
    }

    // expectedVersion empty means the reply is not read at all. offered is the out-of-date dialog.
    // firmwareSent means the bootloader-mode reply made the update go on to its firmware send.
    void replies_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("updating");
        QTest::addColumn<QString>("expectedVersion");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("firmwareSent");

        QTest::newRow("current application") << "N-Plank" << 17 << 0 << "1.0.0" << false << "1.0.0" << false << false;
        QTest::newRow("old application") << "N-Plank" << 17 << 0 << "0.9.5" << false << "0.9.5" << true << false;
        // During an update, an old application reply is read but no dialog opens.
        QTest::newRow("old application while updating") << "N-Plank" << 17 << 0 << "0.9.5" << true << "0.9.5" << false << false;
        QTest::newRow("bootloader, other version") << "N-Plank" << 17 << 1 << "0.1.0" << false << "0.1.0" << true << false;
        // Waiting in its bootloader, whatever it reports, it is offered the update.
        QTest::newRow("bootloader, 1.0.0, no update") << "N-Plank" << 17 << 1 << "1.0.0" << false << "1.0.0" << true << false;
        // A bootloader reply during an update starts the firmware send. With no port, that send
        // fails, which is counted as one failure.
        QTest::newRow("bootloader, 1.0.0, updating") << "N-Plank" << 17 << 1 << "1.0.0" << true << "1.0.0" << false << true;
        QTest::newRow("bootloader, other version, updating") << "N-Plank" << 17 << 1 << "0.9.5" << true << "0.9.5" << false << true;
        // An application reply of 1.0.0 in the middle of an update neither offers the update nor
        // completes it: completions is checked as 0 for every row.
        QTest::newRow("1.0.0 before the restart") << "N-Plank" << 17 << 0 << "1.0.0" << true << "1.0.0" << false << false;
        // Mode 2 is read and reported, but never offered the update.
        QTest::newRow("mode 2, other version") << "N-Plank" << 17 << 2 << "0.9.5" << false << "0.9.5" << false << false;
        // 1.10.2 differs from 1.0.0 and is offered, and each number is read as a whole, not as
        // single digits.
        QTest::newRow("two-digit numbers") << "N-Plank" << 17 << 0 << "1.10.2" << false << "1.10.2" << true << false;
        // Only a reply of exactly 17 data bytes is read: 16 and 18 are both ignored.
        QTest::newRow("16 data bytes") << "N-Plank" << 16 << 0 << "0.9.5" << false << "" << false << false;
        QTest::newRow("18 data bytes") << "N-Plank" << 18 << 0 << "0.9.5" << false << "" << false << false;
        QTest::newRow("other port") << "Other" << 17 << 0 << "0.9.5" << false << "" << false << false;
        // The port name must match exactly, case included, even while an update waits for the
        // bootloader.
        QTest::newRow("port name differs in case") << "n-plank" << 17 << 1 << "0.9.5" << true << "" << false << false;
    }

    // Decided from the reply alone. No controller is attached: an update in progress waits for
    // the bootloader after a send into nothing, and its firmware send, finding no port, ends it
    // as disconnected.
    void replies()
    {
        QFETCH(QString, source);
        QFETCH(int, dataBytes);
        QFETCH(int, mode);
        QFETCH(QString, version);
        QFETCH(bool, updating);
        QFETCH(QString, expectedVersion);
        QFETCH(bool, offered);
        QFETCH(bool, firmwareSent);

        SysexManager link;
        // Both files must exist for slotSendBootloader to put the link into an update. The
        // bootloader file goes into nothing, since no controller is plugged in.
        if (updating) {
            writeResource("N-Plank_EnterBootloader.syx", TestFirmware::enterBootloader());
            writeResource("N-Plank.syx", TestFirmware::image(1024));
            link.slotSendBootloader();
            QVERIFY(link.isFwUpdateInProgress());
        }
        QSignalSpy versions(&link, &SysexManager::signalFWVersionNum);
        QSignalSpy dialogs(&link, &SysexManager::signalOpenFwDialog);
        QSignalSpy failures(&link, &SysexManager::signalFWUpdateFailed);
        QSignalSpy completions(&link, &SysexManager::signalFWUpdateComplete);

        // Every row gives three dot-separated numbers, so indices 0 to 2 exist.
        const QStringList numbers = version.split('.');
        link.slotReceiveMidiInput(source, reply(dataBytes, mode, numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt()));

        QCOMPARE(versions.count(), expectedVersion.isEmpty() ? 0 : 1);
        if (!expectedVersion.isEmpty())
            QCOMPARE(versions[0][0].toString(), expectedVersion);
        QCOMPARE(dialogs.count(), int(offered));
        QCOMPARE(failures.count(), int(firmwareSent));
        QCOMPARE(completions.count(), 0);
        // The update stays in progress unless the firmware send ended it for lack of a port.
        QCOMPARE(link.isFwUpdateInProgress(), updating && !firmwareSent);
        // The link records bootloader mode only from a reply it actually read: mode 1 with a
        // non-empty expected version.
        QCOMPARE(link.isControllerInBootloader(), !expectedVersion.isEmpty() && mode == 1);
    }

    // Declined once, a version is not offered again; another version is.
    void aDeclinedUpdateIsNotOfferedAgain()
    {
        SysexManager link;
        QSignalSpy dialogs(&link, &SysexManager::signalOpenFwDialog);
        link.slotReceiveMidiInput("N-Plank", reply(17, 0, 0, 9, 5));
        // Declining records the version just offered. The next reply of 0.9.5 opens no dialog, and
        // 0.9.6 counts as another version and does.
        link.slotDeclineUpdate();
        link.slotReceiveMidiInput("N-Plank", reply(17, 0, 0, 9, 5));
        QCOMPARE(dialogs.count(), 1);
        link.slotReceiveMidiInput("N-Plank", reply(17, 0, 0, 9, 6));
        QCOMPARE(dialogs.count(), 2);
    }

    // Each reply is major 1, the given minor, patch 0. Minor 0 gives 1.0.0, the expected version;
    // minor 9 gives 1.9.0, which is not.
    void readyOnlyWithTheExpectedApplicationFirmware_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("updating");
        QTest::addColumn<bool>("ready");
        QTest::newRow("current application") << 0 << 0 << false << true;
        QTest::newRow("old application") << 0 << 9 << false << false;
        QTest::newRow("bootloader with the current version") << 1 << 0 << false << false;
        QTest::newRow("mode 2 with the current version") << 2 << 0 << false << false;
        // After an update, an application reply of 1.0.0 does not signal readiness. The row's name
        // says the link reports completion instead; here only the absence of readiness is checked.
        QTest::newRow("back from an update: complete instead") << 0 << 0 << true << false;
    }

    // The one answer after which the controller is known to take presets.
    void readyOnlyWithTheExpectedApplicationFirmware()
    {
        QFETCH(int, mode);
        QFETCH(int, minor);
        QFETCH(bool, updating);
        QFETCH(bool, ready);
        SysexManager link;
        if (updating) {
            writeResource("N-Plank_EnterBootloader.syx", TestFirmware::enterBootloader());
            writeResource("N-Plank.syx", TestFirmware::image(1024));
            link.slotSendBootloader();
            QVERIFY(link.isFwUpdateInProgress());
        }
        QSignalSpy readiness(&link, &SysexManager::signalControllerReady);
        link.slotReceiveMidiInput("N-Plank", reply(17, mode, 1, minor, 0));
        QCOMPARE(readiness.count(), int(ready));
    }

    void presetSendsSayWhetherTheyWentOut()
    {
        SysexManager link;
        QSignalSpy results(&link, &SysexManager::signalPresetSendResult);
        QSignalSpy readiness(&link, &SysexManager::signalControllerReady);
        // 8 header bytes + 552 zeros + F7 = 561 bytes, the same length as the preset built in
        // presetMessagesReachTheController.
        QByteArray preset = QByteArray::fromHex("F0 00 01 5F 7A 1A 00 01") + QByteArray(552, 0) + QByteArray::fromHex("F7");
        // slotSendSysex takes unsigned bytes, so the QByteArray's data is cast. The lambda sends
        // the same buffer twice.
        const auto send = [&] { link.slotSendSysex(reinterpret_cast<unsigned char *>(preset.data()), preset.size()); };
        // With no controller yet, the send fails and is reported as false. This differs from a
        // connected controller that does not take presets, where nothing is reported at all.
        send();
        auto controller = plugIn(currentController());
        // Only after readiness does the link send presets, so the second send is the one that
        // reaches the controller and reports true.
        QVERIFY(readiness.wait(kWaitMs));
        send();
        QTRY_COMPARE_WITH_TIMEOUT(controller->presets().size(), size_t(1), kWaitMs);
        QCOMPARE(results.count(), 2);
        QCOMPARE(results[0][0].toBool(), false);
        QCOMPARE(results[1][0].toBool(), true);
    }

    // dataByte is an offset into the data, so the message index is one more (see the line that
    // alters the message). Only the device-id byte may take any value.
    void onlyTheNPlanksIdentityReplyCounts_data()
    {
        QTest::addColumn<int>("dataByte");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("read");
        QTest::newRow("any device id") << 1 << 0x10 << true;
        QTest::newRow("not universal non-real-time") << 0 << 0x7D << false;
        QTest::newRow("not general information") << 2 << 0x07 << false;
        QTest::newRow("identity request, not reply") << 3 << 0x01 << false;
        QTest::newRow("other manufacturer, first byte") << 4 << 0x01 << false;
        QTest::newRow("other manufacturer, second byte") << 5 << 0x02 << false;
        QTest::newRow("other manufacturer, third byte") << 6 << 0x5E << false;
    }

    // A bootloader-mode reply of another version offers the firmware: only a real identity reply
    // from the N-Plank may do that.
    void onlyTheNPlanksIdentityReplyCounts()
    {
        QFETCH(int, dataByte);
        QFETCH(int, value);
        QFETCH(bool, read);
        SysexManager link;
        QSignalSpy versions(&link, &SysexManager::signalFWVersionNum);
        QSignalSpy dialogs(&link, &SysexManager::signalOpenFwDialog);
        // Unaltered, this bootloader reply of 0.1.0 would be read and offered the firmware, so
        // each row's single changed byte is what decides.
        QByteArray message = replyBytes(17, 1, 0, 1, 0);
        message[1 + dataByte] = char(value);

        link.slotReceiveMidiInput("N-Plank", MidiMessage(message.constData(), message.size()));

        QCOMPARE(versions.count(), int(read));
        QCOMPARE(dialogs.count(), int(read));
    }

    void aNonSysExMessageIsIgnored()
    {
        SysexManager link;
        QSignalSpy versions(&link, &SysexManager::signalFWVersionNum);
        const QByteArray note = QByteArray::fromHex("90 3C 64");
        // A note on the N-Plank's port is not taken as an identity reply.
        link.slotReceiveMidiInput("N-Plank", MidiMessage(note.constData(), note.size()));
        QCOMPARE(versions.count(), 0);
    }

    // Forwarding depends only on the port name matching "N-Plank" exactly. Any kind of message
    // from it is passed on, SysEx included.
    void controllerMessagesAreForwarded_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("forwarded");
        QTest::addColumn<int>("versions");
        QTest::newRow("note") << "N-Plank" << QByteArray::fromHex("90 3C 64") << true << 0;
        QTest::newRow("pitch bend") << "N-Plank" << QByteArray::fromHex("E0 00 60") << true << 0;
        QTest::newRow("SysEx of another kind") << "N-Plank" << QByteArray::fromHex("F0 7D 01 F7") << true << 0;
        // Forwarded and read: the monitor shows it, the link still acts on it.
        QTest::newRow("identity reply") << "N-Plank" << replyBytes(17, 0, 1, 0, 0) << true << 1;
        QTest::newRow("another device's note") << "Other" << QByteArray::fromHex("90 3C 64") << false << 0;
        // A port whose name only begins with "N-Plank" is treated as another device.
        QTest::newRow("a port whose name only begins alike")
            << "N-Plank 2" << QByteArray::fromHex("B0 01 40") << false << 0;
    }

    void controllerMessagesAreForwarded()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, message);
        QFETCH(bool, forwarded);
        QFETCH(int, versions);
        SysexManager link;
        QSignalSpy sent(&link, &SysexManager::signalControllerMessage);
        QSignalSpy versionSpy(&link, &SysexManager::signalFWVersionNum);

        link.slotReceiveMidiInput(source, MidiMessage(message.constData(), message.size()));

        QCOMPARE(sent.count(), int(forwarded));
        if (forwarded) {
            const auto arrived = sent[0][0].value<MidiMessage>();
            // The forwarded message carries exactly the bytes that came in, and no more.
            QCOMPARE(toBytes(arrived.getRawData(), arrived.getRawDataSize()), message);
        }
        QCOMPARE(versionSpy.count(), versions);
    }

    // One reply per request: replies nobody asked for are turned away before they queue up, and
    // the next request's reply is taken again.
    void identityRepliesBeyondOnePerRequestAreIgnored()
    {
        SysexManager link;
        QSignalSpy versions(&link, &SysexManager::signalFWVersionNum);
        auto controller = plugIn();
        // The first, requested reply is read.
        QVERIFY(versions.wait(kWaitMs));
        QSignalSpy forwarded(&link, &SysexManager::signalControllerMessage);
        for (int i = 0; i < 50; ++i)
            controller->sendMessage(controller->identityReply());
        const Bytes played = {0x90, 0x3C, 0x64};
        controller->sendMessage(played);
        // Messages arrive in order, so once the note is forwarded, all 50 replies before it have
        // been handled. A count of 1 shows that none of them was forwarded, unlike a requested
        // reply, which is.
        QVERIFY(forwarded.wait(kWaitMs));
        QCOMPARE(forwarded.count(), 1);
        QCOMPARE(toBytes(forwarded[0][0].value<MidiMessage>().getRawData(), 3), toBytes(played));
        QCOMPARE(versions.count(), 1);

        // A new request makes the link take one more reply, so versions goes to 2.
        link.slotSendDeviceQuery();
        QVERIFY(versions.wait(kWaitMs));
        QCOMPARE(versions.count(), 2);
        QCOMPARE(controller->identityRequests(), 2);
    }

    // Through the controller's real port: what it plays reaches the signal, in order.
    void whatTheControllerPlaysIsForwarded()
    {
        SysexManager link;
        QSignalSpy connection(&link, &SysexManager::signalFWVersionNum);
        auto controller = plugIn();
        QTRY_COMPARE_WITH_TIMEOUT(connection.count(), 1, kWaitMs);
        QSignalSpy sent(&link, &SysexManager::signalControllerMessage);

        const QList<QByteArray> played = {QByteArray::fromHex("90 3C 64"), QByteArray::fromHex("D0 57"),
                                          QByteArray::fromHex("80 3C 40")};
        // Sent one after another from the controller. The loop after the wait checks both the
        // count and the order of arrival.
        for (const QByteArray &message : played)
            controller->sendMessage(toVector(message));

        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), played.size(), kWaitMs);
        for (int i = 0; i < played.size(); ++i) {
            const auto arrived = sent[i][0].value<MidiMessage>();
            QCOMPARE(toBytes(arrived.getRawData(), arrived.getRawDataSize()), played[i]);
        }
    }

    void missingBootloaderFile()
    {
        SysexManager link;
        QStringList order;
        // Recording both signals into one list checks their order: the update is reported as
        // started before the path error.
        connect(&link, &SysexManager::signalFWUpdateStarted, this, [&] { order << "started"; });
        connect(&link, &SysexManager::signalPathError, this, [&](QString error) { order << error; });
        const QString path = resource("N-Plank_EnterBootloader.syx");
        // The debug line quotes the path while the error signal does not. QTest fails the test if
        // the ignored message never appears.
        QTest::ignoreMessage(QtDebugMsg, qPrintable("bootloader file doesn't exist \"" + path + "\""));
        link.slotSendBootloader();
        QCOMPARE(order, QStringList({"started", "bootloader file doesn't exist " + path}));
        // After the path error, the link is not left in an update.
        QVERIFY(!link.isFwUpdateInProgress());
    }

    void missingFirmwareFile()
    {
        SysexManager link;
        QSignalSpy pathErrors(&link, &SysexManager::signalPathError);
        const QString path = resource("N-Plank.syx");
        QTest::ignoreMessage(QtDebugMsg, qPrintable("firmware file doesn't exist \"" + path + "\""));
        link.slotSendFirmware();
        QCOMPARE(pathErrors.count(), 1);
        // The firmware error has its own wording, "fw file", unlike the bootloader error.
        QCOMPARE(pathErrors[0][0].toString(), "fw file doesn't exist " + path);
    }

    void anEmptyBootloaderFileStartsNoUpdate()
    {
        writeResource("N-Plank_EnterBootloader.syx", {});
        SysexManager link;
        // A bootloader file that exists but holds no bytes is not enough to start an update.
        link.slotSendBootloader();
        QVERIFY(!link.isFwUpdateInProgress());
    }

    void presetMessagesReachTheController()
    {
        SysexManager link;
        QSignalSpy readiness(&link, &SysexManager::signalControllerReady);
        auto controller = plugIn(currentController());
        // Presets are only sent to a controller known to take them, so the test waits for
        // readiness first.
        QVERIFY(readiness.wait(kWaitMs));

        // The preset of an empty map, sum byte 0.
        QByteArray preset = QByteArray::fromHex("F0 00 01 5F 7A 1A 00 01 00 02 22 20 2E 46 00 10 21 01 56 00 00 00 00 05");
        // 24 bytes above + 536 zeros + F7 = 561 bytes, the same length as the other presets here.
        preset += QByteArray(536, 0) + QByteArray::fromHex("F7");
        link.slotSendSysex(reinterpret_cast<unsigned char *>(preset.data()), preset.size());
        QTRY_COMPARE_WITH_TIMEOUT(controller->presets().size(), size_t(1), kWaitMs);
        // An empty fault means the simulated controller accepted the preset. The bytes it stored
        // are the bytes sent.
        QCOMPARE(QString::fromStdString(controller->presets()[0].fault), QString());
        QCOMPARE(toBytes(controller->presets()[0].message), preset);
    }

    // Three ways for a connected controller not to take presets: another application version, the
    // bootloader even with 1.0.0, or no identity reply at all.
    void presetsAreWithheldFromAControllerThatDoesNotTakeThem_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("answers");
        QTest::newRow("other firmware") << 0 << "0.9.5" << true;
        QTest::newRow("bootloader with the current version") << 1 << "1.0.0" << true;
        QTest::newRow("no answer yet") << 0 << "1.0.0" << false;
    }

    // Connected, but not known to run the expected firmware: nothing is sent and no send is
    // reported, neither as sent nor as failed.
    void presetsAreWithheldFromAControllerThatDoesNotTakeThem()
    {
        QFETCH(int, mode);
        QFETCH(QString, version);
        QFETCH(bool, answers);
        SimulatedController::Options options;
        options.mode = SimulatedController::Mode(mode);
        const QStringList numbers = version.split('.');
        options.version = {uint8_t(numbers[0].toInt()), uint8_t(numbers[1].toInt()), uint8_t(numbers[2].toInt())};
        options.answersIdentity = answers;
        SysexManager link;
        QSignalSpy results(&link, &SysexManager::signalPresetSendResult);
        QSignalSpy versions(&link, &SysexManager::signalFWVersionNum);
        auto controller = plugIn(options);
        // Waiting for the request, and for the reply when one comes, makes sure the link's view of
        // the controller is settled before the send.
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);
        if (answers)
            QTRY_COMPARE_WITH_TIMEOUT(versions.count(), 1, kWaitMs);
        QVERIFY(link.isConnected());
        QVERIFY(!link.takesPresets());

        QByteArray preset = QByteArray::fromHex("F0 00 01 5F 7A 1A 00 01") + QByteArray(552, 0) + QByteArray::fromHex("F7");
        link.slotSendSysex(reinterpret_cast<unsigned char *>(preset.data()), preset.size());
        // Anything sent would have reached the controller by the time a second request is answered.
        link.slotSendDeviceQuery();
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 2, kWaitMs);
        // The controller took in only the two identity requests and nothing between them.
        QCOMPARE(controller->received().size(), size_t(2));
        QCOMPARE(results.count(), 0);
    }

    // Two N-Planks: the first listed, unless another was chosen; the choice holds while both are
    // there.
    void talksToTheChosenOfTwo()
    {
        // Both are plugged in before the link exists, so the link finds them already listed when
        // it starts.
        auto first = plugIn(usbController(24));
        auto second = plugIn(usbController(28));
        SysexManager link;
        QSignalSpy readiness(&link, &SysexManager::signalControllerReady);
        QTRY_COMPARE_WITH_TIMEOUT(readiness.count(), 1, kWaitMs);
        // Without a choice, only the first listed, client 24, is asked.
        QCOMPARE(first->identityRequests(), 1);
        QCOMPARE(second->identityRequests(), 0);
        const QList<MidiManager::ListedPort> listed = link.controllers();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].client, 24);
        QCOMPARE(listed[1].client, 28);
        QCOMPARE(listed[1].portName, QString("N-Plank MIDI 1"));
        QCOMPARE(listed[1].clientName, QString("N-Plank"));
        QCOMPARE(link.controllerInUse(), 24);

        // Choosing 28 asks it and brings a second readiness. From then on presets go only to 28.
        link.chooseController(28);
        QTRY_COMPARE_WITH_TIMEOUT(readiness.count(), 2, kWaitMs);
        QCOMPARE(second->identityRequests(), 1);
        QCOMPARE(link.controllerInUse(), 28);
        QByteArray preset = QByteArray::fromHex("F0 00 01 5F 7A 1A 00 01") + QByteArray(552, 0) + QByteArray::fromHex("F7");
        link.slotSendSysex(reinterpret_cast<unsigned char *>(preset.data()), preset.size());
        QTRY_COMPARE_WITH_TIMEOUT(second->presets().size(), size_t(1), kWaitMs);
        QCOMPARE(first->presets().size(), size_t(0));
        QCOMPARE(first->identityRequests(), 1);

        // Another device coming and going asks the chosen one again, not the other.
        SimulatedController::Options other;
        other.name = "Other";
        auto device = plugIn(other);
        // The new port list leads to another request to 28, while 24 stays at its single request.
        QTRY_COMPARE_WITH_TIMEOUT(second->identityRequests(), 2, kWaitMs);
        QCOMPARE(first->identityRequests(), 1);
    }

    // The chosen one remembered from before is taken when it is there, whichever is listed first.
    void theRememberedChoiceIsTaken()
    {
        auto first = plugIn(usbController(24));
        auto second = plugIn(usbController(28));
        SysexManager link;
        // Set right after construction, before the event loop runs, the remembered choice is
        // already in place when the first request goes out, so 24 is never asked.
        link.setChosenController(28);
        QTRY_COMPARE_WITH_TIMEOUT(second->identityRequests(), 1, kWaitMs);
        QCOMPARE(first->identityRequests(), 0);
        QCOMPARE(link.controllerInUse(), 28);
    }

    // When the one talked to leaves while another stays, the link says so once and waits: it
    // does not go on with the other until told, and takes the one that left back when it returns.
    void theOneThatLeftIsWaitedFor()
    {
        // The spy records the arguments of signalControllerGone through QVariant, so both types
        // must be registered.
        qRegisterMetaType<MidiManager::ListedPort>();
        qRegisterMetaType<QList<MidiManager::ListedPort>>();
        auto first = plugIn(usbController(24));
        auto second = plugIn(usbController(28));
        SysexManager link;
        QSignalSpy gone(&link, &SysexManager::signalControllerGone);
        QSignalSpy connection(&link, &SysexManager::signalConnected);
        QTRY_COMPARE_WITH_TIMEOUT(first->identityRequests(), 1, kWaitMs);

        first->unplug();
        QVERIFY(gone.wait(kWaitMs));
        QVERIFY(!link.isConnected());
        // The signal carries the port that left and the N-Planks still there. The link keeps 24 as
        // the one in use and does not ask 28.
        const auto left = gone[0][0].value<MidiManager::ListedPort>();
        const auto others = gone[0][1].value<QList<MidiManager::ListedPort>>();
        QCOMPARE(left.client, 24);
        QCOMPARE(left.portName, QString("N-Plank MIDI 1"));
        QCOMPARE(others.size(), 1);
        QCOMPARE(others[0].client, 28);
        QCOMPARE(second->identityRequests(), 0);
        QCOMPARE(link.controllerInUse(), 24);

        // More news from the ports does not tell again, nor turn to the other.
        SimulatedController::Options other;
        other.name = "Other";
        auto device = plugIn(other);
        // Take the count before waiting: a new signalConnected shows the link has handled the news
        // of Other's arrival, so checking gone and 28 after it means something.
        const int changes = connection.count();
        QTRY_VERIFY_WITH_TIMEOUT(connection.count() > changes, kWaitMs);
        QCOMPARE(gone.count(), 1);
        QCOMPARE(second->identityRequests(), 0);

        QVERIFY(first->plugIn());
        // 24 is asked again once it returns, and the link is connected without any choice being
        // made.
        QTRY_COMPARE_WITH_TIMEOUT(first->identityRequests(), 2, kWaitMs);
        QVERIFY(link.isConnected());
        QCOMPARE(second->identityRequests(), 0);

        // Told to, it turns to the other.
        first->unplug();
        QTRY_COMPARE_WITH_TIMEOUT(gone.count(), 2, kWaitMs);
        // Only an explicit choice after the second departure turns the link to 28.
        link.chooseController(28);
        QTRY_COMPARE_WITH_TIMEOUT(second->identityRequests(), 1, kWaitMs);
        QVERIFY(link.isConnected());
    }

    void aFileOfSeveralMessagesArrivesWholeInOrder()
    {
        // Going by the counts in these tests, each 256 bytes of image reaches the controller as
        // one message: 8 × 256 gives 8 messages, plus the identity request, makes 9.
        const Bytes firmware = TestFirmware::image(8 * 256);
        writeResource("N-Plank.syx", firmware);
        auto controller = plugIn();
        SysexManager link;
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);

        link.slotSendFirmware();
        QTRY_COMPARE_WITH_TIMEOUT(controller->received().size(), size_t(9), kWaitMs);
        QCOMPARE(firmwareReceived(*controller), toBytes(firmware));
    }

    // The files are looked for at each update, in the user's data folder first: a musician may
    // put them there while the editor runs.
    void firmwareIsTakenFromTheUsersFolderFirst_data()
    {
        QTest::addColumn<bool>("inUserData");
        QTest::addColumn<bool>("shipped");
        QTest::newRow("user's data folder only") << true << false;
        QTest::newRow("shipped folder only") << false << true;
        QTest::newRow("both") << true << true;
    }
    void firmwareIsTakenFromTheUsersFolderFirst()
    {
        QFETCH(bool, inUserData);
        QFETCH(bool, shipped);
        const Bytes users = TestFirmware::image(2 * 256);
        const Bytes shippedFirmware = TestFirmware::image(3 * 256);
        auto controller = plugIn();
        SysexManager link;
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);
        // The files are written after the link is up and has asked its question, so the link must
        // look for them at the time of the send.
        if (inUserData)
            writeFile(folder->userData("N-Plank.syx"), toBytes(users));
        if (shipped)
            writeResource("N-Plank.syx", shippedFirmware);

        link.slotSendFirmware();
        const Bytes &expected = inUserData ? users : shippedFirmware;
        // Trace: 2 × 256 bytes from the user's folder gives 1 + 2 = 3 messages; the shipped 3 ×
        // 256 bytes gives 4.
        QTRY_COMPARE_WITH_TIMEOUT(controller->received().size(), size_t(1 + expected.size() / 256), kWaitMs);
        QCOMPARE(firmwareReceived(*controller), toBytes(expected));
    }

    void updateCycle_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("restartDelayMs");
        // The restart delay is how long the simulated controller takes to come back. 0 means at
        // once, and 30 falls within one poll of the USB jack layout.
        QTest::newRow("plain ports") << int(Layout::SeparatePorts) << 300;
        QTest::newRow("USB cable") << int(Layout::UsbCable) << 300;
        QTest::newRow("USB cable, quick restart") << int(Layout::UsbCable) << 0;
        QTest::newRow("plain ports, quick restart") << int(Layout::SeparatePorts) << 0;
        QTest::newRow("USB jack, restart within a poll") << int(Layout::UsbJack) << 30;
    }

    // The whole update: out-of-date dialog, bootloader file, the controller's return in its
    // bootloader, the firmware file, its return with 1.0.0, the completion.
    void updateCycle()
    {
        QFETCH(int, layout);
        QFETCH(int, restartDelayMs);
        writeResource("N-Plank_EnterBootloader.syx", TestFirmware::enterBootloader());
        writeResource("N-Plank.syx", TestFirmware::image(4 * 1024));

        SysexManager link;
        QSignalSpy outOfDate(&link, &SysexManager::signalOpenFwDialog);
        QSignalSpy versions(&link, &SysexManager::signalFWVersionNum);
        QSignalSpy completions(&link, &SysexManager::signalFWUpdateComplete);
        SimulatedController::Options options;
        options.layout = Layout(layout);
        options.restartDelayMs = restartDelayMs;
        auto controller = plugIn(options);
        // The default controller is out of date, so the dialog opens once before the update is
        // started by hand.
        QTRY_COMPARE_WITH_TIMEOUT(outOfDate.count(), 1, kWaitMs);

        link.slotSendBootloader();
        QVERIFY(link.isFwUpdateInProgress());
        QTRY_COMPARE_WITH_TIMEOUT(completions.count(), 1, kWaitMs);
        // Two restarts: into the bootloader, then back into the application with 1.0.0.
        QCOMPARE(controller->restarts(), 2);
        QCOMPARE(controller->rejectedFirmware(), 0);
        QCOMPARE(controller->mode(), SimulatedController::Application);
        QCOMPARE(QString::fromStdString(controller->version()), QString("1.0.0"));
        QVERIFY(!link.isFwUpdateInProgress());
        QCOMPARE(versions.last()[0].toString(), QString("1.0.0"));
        // The bootloader reply during the update does not offer the update a second time.
        QCOMPARE(outOfDate.count(), 1);
        // Three requests: at plug-in, on return in the bootloader, and on return with 1.0.0.
        QCOMPARE(controller->identityRequests(), 3);
    }

    void aDamagedFirmwareKeepsTheControllerInItsBootloader_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("truncated") << 0;
        QTest::newRow("one byte changed") << 1;
    }

    void aDamagedFirmwareKeepsTheControllerInItsBootloader()
    {
        QFETCH(int, damage);
        // 4 × 256 bytes, four messages when whole.
        Bytes firmware = TestFirmware::image(4 * 256);
        if (damage == 0)
            firmware.resize(3 * 256);
        else
            firmware[2 * 256 + 100] ^= 0x01;
        writeResource("N-Plank_EnterBootloader.syx", TestFirmware::enterBootloader());
        writeResource("N-Plank.syx", firmware);

        SysexManager link;
        SimulatedController::Options options;
        options.restartDelayMs = 50;
        auto controller = plugIn(options);
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);
        link.slotSendBootloader();
        QTRY_COMPARE_WITH_TIMEOUT(controller->mode(), SimulatedController::Bootloader, kWaitMs);
        // identity request, bootloader file, identity request, firmware blocks
        QTRY_COMPARE_WITH_TIMEOUT(controller->received().size(), size_t(3 + (damage == 0 ? 3 : 4)), kWaitMs);
        QCOMPARE(controller->mode(), SimulatedController::Bootloader);
        QCOMPARE(controller->restarts(), 1);
        // Only the changed byte leads the controller to reject firmware. A truncated image is not
        // rejected, but it still leaves the controller in its bootloader.
        QCOMPARE(controller->rejectedFirmware() > 0, damage == 1);
        // The link does not end the update on its own. It stays in progress while the controller
        // waits in its bootloader.
        QVERIFY(link.isFwUpdateInProgress());
    }
};

// Gives the test a QCoreApplication, whose event loop carries the sequencer's notifications and
// the QTRY waits.
QTEST_GUILESS_MAIN(TestSysexManager)
#include "tst_sysexmanager.moc"
