// The port manager against real JUCE MIDI code running on the virtual sequencer.

#include "ports/MidiManager.h"
#include "simulatedController.h"
#include "testBytes.h"
#include "virtualSequencer.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace {

using Bytes = SimulatedController::Bytes;
using Layout = SimulatedController::Layout;

// Upper bound for each QTRY wait; the QTRY macros poll and return as soon as their condition
// holds, so this only caps how long a failing check takes.
constexpr int kWaitMs = 5000;

// Copies the message's raw bytes, status byte included, so a whole message can be compared with a
// hex literal.
QByteArray messageBytes(const MidiMessage &message)
{
    return QByteArray(reinterpret_cast<const char *>(message.getRawData()), message.getRawDataSize());
}

// Takes a fresh snapshot of everything the simulated device has received, one QByteArray per
// message; inside a QTRY it runs again on each retry, so later arrivals are seen.
QList<QByteArray> receivedBy(const SimulatedController &device)
{
    QList<QByteArray> result;
    for (const Bytes &message : device.received())
        result << toBytes(message);
    return result;
}

// Plugs in a simulated controller under the given name. The tests pass explicit client numbers
// where the listing order or a second device matters.
std::unique_ptr<SimulatedController> plugIn(const std::string &name, int clientId = -1, Layout layout = Layout::SeparatePorts)
{
    SimulatedController::Options options;
    options.name = name;
    options.clientId = clientId;
    options.layout = layout;
    auto device = std::make_unique<SimulatedController>(options);
    device->plugIn();
    return device;
}

// Invokes the poll slot by name through the meta-object system. Called from the manager's own
// thread, invokeMethod runs it directly, so every change signal it emits has fired before poll
// returns.
void poll(MidiManager &manager)
{
    QMetaObject::invokeMethod(&manager, "slot_PollDevices");
}

// The universal identity request of the MIDI standard. The controller counts it in
// identityRequests and answers it, which the input tests wait for.
unsigned char kIdentityRequest[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

}

class TestMidiManager : public QObject
{
    Q_OBJECT

private slots:
    // With no ports at all, two polls must emit nothing: comparing an empty listing with an empty
    // one is no change.
    void noChangeSignalWhileThereAreNoPorts()
    {
        MidiManager manager;
        QSignalSpy inputs(&manager, &MidiManager::signal_MidiInputsChanged);
        QSignalSpy outputs(&manager, &MidiManager::signal_MidiOutputsChanged);
        poll(manager);
        poll(manager);
        QCOMPARE(inputs.count(), 0);
        QCOMPARE(outputs.count(), 0);
        QVERIFY(manager.getInputDevices().isEmpty());
        QVERIFY(manager.getOutputDevices().isEmpty());
    }

    void portsComingAndGoingAreReportedInputsFirst()
    {
        MidiManager manager;
        QStringList order;
        connect(&manager, &MidiManager::signal_MidiInputsChanged, this, [&] { order << "inputs"; });
        connect(&manager, &MidiManager::signal_MidiOutputsChanged, this, [&] { order << "outputs"; });

        auto controller = plugIn("N-Plank");
        // One poll after plugging in reports both lists, with the inputs signal before the outputs
        // signal.
        poll(manager);
        QCOMPARE(order, QStringList({"inputs", "outputs"}));
        QCOMPARE(manager.getInputDevices(), QStringList {"N-Plank"});
        QCOMPARE(manager.getOutputDevices(), QStringList {"N-Plank"});

        // A second poll finds the same listing and must emit nothing, so order still has two
        // entries.
        poll(manager);
        QCOMPARE(order.size(), 2);

        // Unplugging changes both lists, and again inputs are reported first.
        controller->unplug();
        poll(manager);
        QCOMPARE(order, QStringList({"inputs", "outputs", "inputs", "outputs"}));
        QVERIFY(manager.getOutputDevices().isEmpty());
    }

    // Same names and the same count, only in another order, must still count as exactly one
    // change.
    void aNewOrderAloneIsAChange()
    {
        MidiManager manager;
        auto alpha = plugIn("Alpha", 140);
        auto beta = plugIn("Beta", 150);
        poll(manager);
        QCOMPARE(manager.getOutputDevices(), QStringList({"Alpha", "Beta"}));

        QSignalSpy outputs(&manager, &MidiManager::signal_MidiOutputsChanged);
        // Replacing Alpha with one at client 160 makes it list after Beta.
        alpha = plugIn("Alpha", 160);
        poll(manager);
        QCOMPARE(manager.getOutputDevices(), QStringList({"Beta", "Alpha"}));
        QCOMPARE(outputs.count(), 1);
    }

    void openingAndClosingByName()
    {
        MidiManager manager;
        auto alpha = plugIn("Alpha", 140);
        // Opening a name that is not listed fails, and closing a name that was never opened fails
        // in both directions.
        QVERIFY(!manager.openOutputDevice("Gamma"));
        QVERIFY(!manager.closeOutputDevice("Alpha"));
        QVERIFY(!manager.closeInputDevice("Alpha"));
        QVERIFY(manager.openOutputDevice("Alpha"));
        // Opening a name that is already open still succeeds.
        QVERIFY(manager.openOutputDevice("Alpha"));
        QVERIFY(manager.openInputDevice("Alpha"));

        // One port under the name: the request goes out once.
        manager.outputSysEx("Alpha", kIdentityRequest, sizeof kIdentityRequest);
        QTRY_COMPARE_WITH_TIMEOUT(alpha->identityRequests(), 1, kWaitMs);
        QVERIFY(manager.closeOutputDevice("Alpha"));
        // The first close succeeded, so there is nothing left to close.
        QVERIFY(!manager.closeOutputDevice("Alpha"));
        QVERIFY(manager.closeInputDevice("Alpha"));
    }

    // After a port is closed, the ports opened after it must still find their own port.
    void eachNameKeepsItsOwnPortAfterAClose()
    {
        MidiManager manager;
        auto alpha = plugIn("Alpha", 140);
        auto beta = plugIn("Beta", 141);
        auto gamma = plugIn("Gamma", 142);
        for (const char *name : {"Alpha", "Beta", "Gamma"})
            QVERIFY(manager.openOutputDevice(name));
        QVERIFY(manager.closeOutputDevice("Alpha"));

        // Each device must get only its own message, here B0 07 64 (channel 1 gives status B0, and
        // 100 is 0x64) and B1 08 32 (channel 2 gives B1, and 50 is 0x32), while the closed Alpha
        // gets nothing.
        manager.outputCC("Gamma", 1, 7, 100);
        manager.outputCC("Beta", 2, 8, 50);
        QTRY_COMPARE_WITH_TIMEOUT(receivedBy(*gamma), QList<QByteArray> {QByteArray::fromHex("B0 07 64")}, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(receivedBy(*beta), QList<QByteArray> {QByteArray::fromHex("B1 08 32")}, kWaitMs);
        QVERIFY(manager.closeOutputDevice("Gamma"));
        QVERIFY(manager.closeOutputDevice("Beta"));
        QVERIFY(alpha->received().empty());
    }

    void ofTwoPortsWithOneNameTheFirstIsOpened()
    {
        MidiManager manager;
        auto first = plugIn("Twin", 140);
        auto second = plugIn("Twin", 150);
        // Both devices carry the same name, so it is listed twice. No poll is needed first,
        // because getOutputDevices reads the ports itself.
        QCOMPARE(manager.getOutputDevices(), QStringList({"Twin", "Twin"}));
        QVERIFY(manager.openOutputDevice("Twin"));
        manager.outputSysEx("Twin", kIdentityRequest, sizeof kIdentityRequest);
        // Opening by name takes the first listed port, the one at client 140, so only it answers.
        QTRY_COMPARE_WITH_TIMEOUT(first->identityRequests(), 1, kWaitMs);
        QCOMPARE(second->identityRequests(), 0);
    }

    void aVanishedPortIsForgottenAtTheNextListing()
    {
        MidiManager manager;
        auto controller = plugIn("N-Plank");
        QVERIFY(manager.openOutputDevice("N-Plank"));
        controller->unplug();
        // This listing drops the unplugged port from the open ports too, so the send below logs
        // the not-found line and the close fails.
        QVERIFY(manager.getOutputDevices().isEmpty());
        // ignoreMessage fails the test if the line does not appear, so this also proves the send
        // went through the failed lookup.
        QTest::ignoreMessage(QtDebugMsg, "____ERROR: Cannot send sysex to \"N-Plank\" -- not found in output array lookup.");
        manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest);
        QVERIFY(!manager.closeOutputDevice("N-Plank"));
    }

    // A port the listing after the send finds gone lost its device: nothing reached it.
    void aSysExSendSaysWhetherThePortTookIt()
    {
        MidiManager manager;
        auto controller = plugIn("N-Plank");
        QVERIFY(manager.openOutputDevice("N-Plank"));
        QVERIFY(manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest));
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);

        controller->unplug();
        // No listing has run since the unplug, so the port is still found, yet the send reports
        // failure. After this send the port is gone from the lookup, so the next send logs the
        // not-found line.
        QVERIFY(!manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest));
        QTest::ignoreMessage(QtDebugMsg, "____ERROR: Cannot send sysex to \"N-Plank\" -- not found in output array lookup.");
        QVERIFY(!manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest));
        // Neither failed send reached the device.
        QCOMPARE(controller->identityRequests(), 1);
    }

    void theServiceNamesAnOpenPortAsItListsIt()
    {
        MidiManager manager;
        auto controller = plugIn("N-Plank", -1, Layout::UsbCable);
        // Before the port is opened there is no service name to report.
        QCOMPARE(manager.outputServiceName("N-Plank"), QString());
        QVERIFY(manager.openOutputDevice("N-Plank"));
        // Once opened, it gives the port name the MIDI service uses, "N-Plank MIDI 1", although
        // the manager lists it as "N-Plank".
        QCOMPARE(manager.outputServiceName("N-Plank"), QString("N-Plank MIDI 1"));
        controller->unplug();
        // The result is not used; the call is made for its listing, which forgets the vanished
        // port and so clears its service name.
        manager.getOutputDevices();
        QCOMPARE(manager.outputServiceName("N-Plank"), QString());
    }

    void shortMessages_data()
    {
        // kind picks the output method that send calls, wire is the exact expected bytes, and
        // notOpenLine is the debug line logged when Alpha is not open.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QString>("notOpenLine");
        QTest::newRow("control change") << 0 << QByteArray::fromHex("B2 4A 7F")
                                        << "____ERROR: Cannot send CC to \"Alpha\" -- not found in output array lookup.";
        QTest::newRow("note on") << 1 << QByteArray::fromHex("93 3C 64")
                                 << "____ERROR: Cannot send Note On to \"Alpha\" -- not found in output array lookup.";
        QTest::newRow("note off") << 2 << QByteArray::fromHex("83 3C 40")
                                  << "____ERROR: Cannot send Note Off to \"Alpha\" -- not found output array lookup.";
        QTest::newRow("program change") << 3 << QByteArray::fromHex("C3 05")
                                        << "____ERROR: Cannot send Program Change to \"Alpha\" -- not found output array lookup.";
    }

    void shortMessages()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, wire);
        QFETCH(QString, notOpenLine);
        // Gives the 1-based channel the output methods take, from the status byte's low nibble: B2
        // gives 2 + 1 = 3.
        const int channel = (static_cast<unsigned char>(wire[0]) & 0x0F) + 1;
        const auto send = [&](MidiManager &manager) {
            switch (kind) {
            case 0: manager.outputCC("Alpha", channel, wire[1], wire[2]); break;
            case 1: manager.outputNoteOn("Alpha", channel, wire[1], wire[2]); break;
            case 2: manager.outputNoteOff("Alpha", channel, wire[1], wire[2]); break;
            default: manager.outputProgramChange("Alpha", channel, wire[1]); break;
            }
        };

        MidiManager manager;
        auto alpha = plugIn("Alpha", 140);
        // The send before opening must log exactly this line and reach nothing. So after the
        // second send the device holds wire once, not twice.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(notOpenLine));
        send(manager);
        QVERIFY(manager.openOutputDevice("Alpha"));
        send(manager);
        QTRY_COMPARE_WITH_TIMEOUT(receivedBy(*alpha), QList<QByteArray> {wire}, kWaitMs);
    }

    void sysExGoesOutByteExact_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QList<QByteArray>>("messages");
        const QByteArray request = QByteArray::fromHex("F0 7E 7F 06 01 F7");
        QTest::newRow("identity request") << request << QList<QByteArray> {request};
        // Forty 300-byte messages, 12000 bytes in all, each filled with its own index between F0
        // and F7. Sent in one call, they must arrive as forty separate messages, byte for byte.
        QByteArray block;
        QList<QByteArray> messages;
        for (int m = 0; m < 40; ++m) {
            QByteArray message(300, char(m));
            message[0] = char(0xF0);
            message[299] = char(0xF7);
            block += message;
            messages << message;
        }
        QTest::newRow("forty messages in one block") << block << messages;
    }

    void sysExGoesOutByteExact()
    {
        QFETCH(QByteArray, block);
        QFETCH(QList<QByteArray>, messages);
        MidiManager manager;
        auto controller = plugIn("Other", 140);
        QVERIFY(manager.openOutputDevice("Other"));
        manager.outputSysEx("Other", reinterpret_cast<unsigned char *>(block.data()), block.size());
        QTRY_COMPARE_WITH_TIMEOUT(receivedBy(*controller), messages, kWaitMs);
    }

    // A reply longer than one event arrives in pieces; only the whole message is forwarded, on
    // the main thread, with the name of its port.
    void incomingMessagesReachTheMainThreadWhole()
    {
        MidiManager manager;
        auto controller = plugIn("N-Plank");
        QVERIFY(manager.openInputDevice("N-Plank"));
        QStringList sources;
        QList<QByteArray> messages;
        bool onMainThread = true;
        connect(&manager, &MidiManager::signal_ReceiveMidiInput, this, [&](QString source, const MidiMessage &message) {
            // Stays true only if every delivery ran on the test object's thread.
            onMainThread = onMainThread && QThread::currentThread() == thread();
            sources << source;
            messages << messageBytes(message);
        });

        // A 1000-byte SysEx followed by a three-byte note on. Exactly two messages must come out,
        // in the order they were sent.
        Bytes longMessage(1000, 0x55);
        longMessage.front() = 0xF0;
        longMessage.back() = 0xF7;
        controller->sendMessage(longMessage);
        controller->sendMessage({0x90, 0x3C, 0x7F});
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, kWaitMs);
        QCOMPARE(messages, QList<QByteArray>({toBytes(longMessage), QByteArray::fromHex("90 3C 7F")}));
        QCOMPARE(sources, QStringList({"N-Plank", "N-Plank"}));
        QVERIFY(onMainThread);
    }

    void linuxPortNames_data()
    {
        // The rows require that only a port of the client named exactly "N-Plank", whose name is
        // "N-Plank" or starts with "N-Plank ", is listed as "N-Plank". Every other port keeps its
        // own name, including "N-Plankton", a port of another client and one whose client is
        // unknown.
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("listed");
        QTest::newRow("plain ports") << "N-Plank" << "N-Plank" << "N-Plank";
        QTest::newRow("USB cable") << "N-Plank MIDI 1" << "N-Plank" << "N-Plank";
        QTest::newRow("second USB cable") << "N-Plank MIDI 2" << "N-Plank" << "N-Plank";
        QTest::newRow("USB jack") << "N-Plank Keys" << "N-Plank" << "N-Plank";
        QTest::newRow("another device's USB cable") << "Keystation MIDI 1" << "Keystation" << "Keystation MIDI 1";
        QTest::newRow("N-Plank port of another client") << "N-Plank MIDI 1" << "Sequencer" << "N-Plank MIDI 1";
        QTest::newRow("longer client name") << "N-Planks MIDI 1" << "N-Planks" << "N-Planks MIDI 1";
        QTest::newRow("name merely begins alike") << "N-Plankton" << "N-Plank" << "N-Plankton";
        QTest::newRow("unknown client") << "N-Plank MIDI 1" << "" << "N-Plank MIDI 1";
    }

    void linuxPortNames()
    {
        QFETCH(QString, portName);
        QFETCH(QString, clientName);
        QFETCH(QString, listed);
        QCOMPARE(MidiManager::listedName(portName, clientName), listed);
    }

    void theControllerIsListedAsNPlankUnderEveryNamingScheme_data()
    {
        // The layout travels as an int in the data column and is cast back when it is fetched.
        QTest::addColumn<int>("layout");
        QTest::newRow("plain ports") << int(Layout::SeparatePorts);
        QTest::newRow("USB cable") << int(Layout::UsbCable);
        QTest::newRow("USB jack") << int(Layout::UsbJack);
    }

    void theControllerIsListedAsNPlankUnderEveryNamingScheme()
    {
        QFETCH(int, layout);
        MidiManager manager;
        auto other = plugIn("Keystation", 20, Layout::UsbCable);
        auto controller = plugIn("N-Plank", -1, Layout(layout));
        // The other device keeps its full port name in the lists, while the controller shows as
        // "N-Plank" under each layout.
        QCOMPARE(manager.getInputDevices(), QStringList({"Keystation MIDI 1", "N-Plank"}));
        QCOMPARE(manager.getOutputDevices(), QStringList({"Keystation MIDI 1", "N-Plank"}));

        QSignalSpy received(&manager, &MidiManager::signal_ReceiveMidiInput);
        QVERIFY(manager.openInputDevice("N-Plank"));
        QVERIFY(manager.openOutputDevice("N-Plank"));
        manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kWaitMs);
        // The first argument of the first captured signal is the source, which must be the listed
        // name and not the service's port name.
        QCOMPARE(received[0][0].toString(), QString("N-Plank"));
        // The request must go only to the port opened under "N-Plank".
        QCOMPARE(other->identityRequests(), 0);
    }

    // JUCE 7.0.5 leaves an input deaf when the last input stops and a new one starts before
    // JUCE's receiving thread has finished leaving. This shows the fault the manager works around.
    void juceAloneLosesAnInputRestartedAtOnce()
    {
        auto controller = plugIn("N-Plank");
        const auto identifierOf = [](const juce::Array<juce::MidiDeviceInfo> &devices) {
            for (const auto &device : devices)
                if (device.name == "N-Plank")
                    return device.identifier;
            return juce::String();
        };
        struct Counter : juce::MidiInputCallback
        {
            // Atomic because the callback runs on JUCE's receiving thread while the test thread
            // reads the count.
            std::atomic<int> messages {0};
            void handleIncomingMidiMessage(juce::MidiInput *, const juce::MidiMessage &) override { ++messages; }
        } counter;

        auto output = juce::MidiOutput::openDevice(identifierOf(juce::MidiOutput::getAvailableDevices()));
        const juce::String input = identifierOf(juce::MidiInput::getAvailableDevices());
        auto first = juce::MidiInput::openDevice(input, &counter);
        first->start();
        first.reset();
        auto second = juce::MidiInput::openDevice(input, &counter);
        second->start();

        output->sendMessageNow(juce::MidiMessage(kIdentityRequest, sizeof kIdentityRequest));
        // Waiting until the request has reached the controller shows the output works. The extra
        // second gives the reply time to arrive, and it must still have been counted zero times.
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 1, kWaitMs);
        QTest::qWait(1000);
        QCOMPARE(counter.messages.load(), 0);
    }

    // An input closed and opened again at once hears the controller; a closed one forwards nothing.
    void anInputClosedAndReopenedAtOnce()
    {
        MidiManager manager;
        auto controller = plugIn("N-Plank");
        QVERIFY(manager.openOutputDevice("N-Plank"));
        QVERIFY(manager.openInputDevice("N-Plank"));
        QVERIFY(manager.closeInputDevice("N-Plank"));
        // Reopened immediately after the close, with no wait between, as in the test above.
        QVERIFY(manager.openInputDevice("N-Plank"));
        QSignalSpy received(&manager, &MidiManager::signal_ReceiveMidiInput);
        manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kWaitMs);

        QVERIFY(manager.closeInputDevice("N-Plank"));
        manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest);
        // Once the second request has reached the controller, the half-second wait gives its reply
        // time to come back, and the closed input must not forward it.
        QTRY_COMPARE_WITH_TIMEOUT(controller->identityRequests(), 2, kWaitMs);
        QTest::qWait(500);
        QCOMPARE(received.count(), 1);
    }

    // A USB device that restarts between two polls comes back under the same client number,
    // name and identifier; the manager must still see that its open ports are gone.
    void aRestartBetweenTwoPollsIsAChange()
    {
        MidiManager manager;
        auto controller = plugIn("N-Plank", -1, Layout::UsbCable);
        poll(manager);
        QVERIFY(manager.openOutputDevice("N-Plank"));
        QVERIFY(manager.openInputDevice("N-Plank"));
        QSignalSpy inputs(&manager, &MidiManager::signal_MidiInputsChanged);
        QSignalSpy outputs(&manager, &MidiManager::signal_MidiOutputsChanged);

        controller->unplug();
        // Unplugged and plugged in again with no poll between, so the next listing looks the same
        // as the one before.
        controller->plugIn();
        poll(manager);
        // The poll must report exactly one change in each direction, though the names have not
        // changed.
        QCOMPARE(inputs.count(), 1);
        QCOMPARE(outputs.count(), 1);

        QSignalSpy received(&manager, &MidiManager::signal_ReceiveMidiInput);
        QVERIFY(manager.openOutputDevice("N-Plank"));
        QVERIFY(manager.openInputDevice("N-Plank"));
        manager.outputSysEx("N-Plank", kIdentityRequest, sizeof kIdentityRequest);
        // The reopened input hears the reply, so the ports from before the restart were dropped
        // and new ones opened.
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kWaitMs);
    }

    void destructionClosesEveryPort()
    {
        auto controller = plugIn("N-Plank");
        // Counts the sequencer ports whose client is named "N-Plank Editor".
        const auto editorPorts = [] {
            int count = 0;
            for (const auto &port : VirtualSequencer::ports())
                count += port.clientName == "N-Plank Editor";
            return count;
        };
        {
            MidiManager manager;
            QVERIFY(manager.openInputDevice("N-Plank"));
            QVERIFY(manager.openOutputDevice("N-Plank"));
            // One open input and one open output make two such ports. Leaving the block destroys
            // the manager, which must remove both.
            QCOMPARE(editorPorts(), 2);
        }
        QCOMPARE(editorPorts(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMidiManager)
#include "tst_midimanager.moc"
