#pragma once

#include "ports/Delivery.h"
#include "ports/MidiMessage.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class PacedOutput;
class QSocketNotifier;

// The editor's only door to MIDI ports: lists them by name, opens and closes them by name, sends
// to an open output named by the caller, forwards every complete incoming message with its port's
// name, and looks for ports coming and going whenever the MIDI service announces news, and
// every second besides (every 100 ms where the service's announcements cannot be heard). Sends
// go through PacedOutput, which on Linux delivers a SysEx block larger than the device's buffer
// whole (see there). Without a MIDI service it keeps polling for the service to appear, and
// tells when it does.
//
// Port names on Linux: the kernel names a USB device's port after the device and its cable or
// jack ("N-Plank MIDI 1", "N-Plank Keys"). A port whose sequencer client is one of the devices in
// kDevicesListedByClientName, and whose name is the client's name or begins with it and a space,
// is listed under the client's name alone ("N-Plank"); every other port keeps its own name.
//
// Large blocks (deliverBlock): where the port is a sound card's, the block goes to the card's
// rawmidi device, whose writer the kernel holds to the device's own pace (RawMidiOutput). The
// sequencer holds that device while anyone writes to the port, so the port is closed for the
// block and opened again once the block is over; meanwhile nothing else is sent to it. Where the
// rawmidi device cannot be opened, the block goes through the sequencer at the pace given.
//
// Several ports may be listed under one name (two N-Planks): the one opened under the name is
// the first listed, or the one of the client chosen for the name.
// Incoming messages reach the main thread through a bounded queue (IncomingQueue), taken in
// batches between turns of the event loop: a flood cannot grow the memory or stall the window,
// and what it loses is counted in the log. A filter may turn messages away on the receiving
// thread itself, before they are queued.
//
// The MIDI library's and the sequencer's objects stay inside the port layer, behind Ports: what
// the rest of the editor sees of a port is its name, and of a message its bytes (MidiMessage).
class MidiManager : public QObject
{
    Q_OBJECT

public:
    explicit MidiManager(QObject *parent = nullptr);
    ~MidiManager() override;

    QStringList getInputDevices();
    QStringList getOutputDevices();
    bool openInputDevice(const QString &name);
    bool openOutputDevice(const QString &name);
    bool closeInputDevice(const QString &name);
    bool closeOutputDevice(const QString &name);

    // True when the bytes were handed to the open port, and the port was still there afterwards.
    bool outputSysEx(const QString &name, unsigned char *data, int size);
    // Sends as outputSysEx does and tells how far the block has got; null when nothing was sent.
    std::shared_ptr<const Delivery> outputSysExTracked(const QString &name, const unsigned char *data, int size);
    // A large block, through the port's rawmidi device where it can be opened, else through the
    // sequencer at the pace given (see the class comment); tells how far it has got and by which
    // route; null when nothing was sent.
    std::shared_ptr<const Delivery> deliverBlock(const QString &name, const unsigned char *data, int size,
                                                 const DeliveryPace &pace);
    void outputCC(const QString &name, int channel, int controller, int value);
    void outputNoteOn(const QString &name, int channel, int note, int velocity);
    void outputNoteOff(const QString &name, int channel, int note, int velocity);
    void outputProgramChange(const QString &name, int channel, int program);

    // The MIDI service's own name for the output port open under name; empty when none is open.
    QString outputServiceName(const QString &name) const;
    // False while the MIDI service cannot be reached.
    bool serviceAvailable() const;
    // What the console and the window say while there is no MIDI service.
    static constexpr char noServiceMessage[] = "No MIDI service (the ALSA sequencer is not running): still looking";
    bool isOutputOpen(const QString &name) const { return outputIndexByName.contains(name); }
    // True while a SysEx block sent to the open output of that name is still on its way.
    bool isDelivering(const QString &name);

    // An output port as the MIDI service lists it.
    struct ListedPort
    {
        QString portName;   // its own name, "N-Plank MIDI 1"
        QString clientName; // its client's, "N-Plank"
        int client = -1;    // its client's number
    };
    // The output ports listed under that name, in the service's order.
    QList<ListedPort> outputsListedAs(const QString &name);
    // The client whose ports open under that name from now on; -1: the first listed. Ports
    // already open stay open.
    void chooseClient(const QString &name, int client);
    // The client of the output open under that name; -1 when none is open.
    int outputClient(const QString &name) const;

    // The name a port is listed under, given its own name and its sequencer client's name.
    static QString listedName(const QString &portName, const QString &clientName);
    // The MIDI service's name for the editor's own client, which holds the ports it receives on.
    static const char *serviceClientName();
    // Keeps the sound library's own error lines off standard error for the rest of the process:
    // for a program that tells of a missing MIDI service in its own words.
    static void silenceLibraryErrors();

    // Runs on the MIDI service's receiving thread for each complete incoming message; a message
    // it turns away is never queued. Set before any input is opened.
    using IncomingFilter = std::function<bool(const MidiMessage &message)>;
    void setIncomingFilter(IncomingFilter filter);

signals:
    void signal_MidiInputsChanged();
    void signal_MidiOutputsChanged();
    void signal_ReceiveMidiInput(QString sourceName, const MidiMessage &message);
    // The MIDI service has become reachable, or has been lost.
    void signal_ServiceChanged(bool available);

private slots:
    void slot_PollDevices();
    // One batch of the incoming queue, on the main thread.
    void deliverIncoming();

private:
    // The MIDI library's ports and its receiving callback, and our own sequencer clients.
    struct Ports;
    struct Listing
    {
        QStringList names;
        QStringList identifiers; // the service's "client-port", in the same order as names

        bool lists(const QString &name, const QString &identifier) const
        {
            return names.contains(name) && identifiers.contains(identifier);
        }
    };
    enum SendKind { SysEx, ControlChange, NoteOn, NoteOff, ProgramChange };

    void noteServiceState();
    void listenToService();
    Listing listInputs();
    Listing listOutputs();
    void dropDepartedPorts();
    void dropInputs(const QStringList &names);
    void dropOutputs(const QStringList &names);
    void removeInput(const QString &name);
    void removeOutput(const QString &name);
    PacedOutput *outputFor(const QString &name, SendKind kind);
    int positionToOpen(const Listing &listing, const QString &name) const;
    void endBlock(const QString &name, const void *transfer);
    void noteDropped(quint64 dropped, bool floodOver);

    std::unique_ptr<Ports> ports;
    QTimer pollTimer;
    QStringList lastInputNames;
    QStringList lastOutputNames;
    // Positions in the open inputs and outputs that Ports holds.
    QMap<QString, int> inputIndexByName;
    QMap<QString, int> outputIndexByName;
    // The client chosen for a name (chooseClient).
    QMap<QString, int> chosenClients;

    // As the last poll found it.
    bool serviceReached = false;
    std::unique_ptr<QSocketNotifier> announcements;
    // A port dropped since the last poll makes the poll report a change, even when another port
    // of the same name has taken its place in the meantime.
    bool inputDropped = false;
    bool outputDropped = false;
    // Incoming messages dropped and not logged yet, and when the last count was logged.
    quint64 droppedUnlogged = 0;
    QElapsedTimer droppedLogged;
};

Q_DECLARE_METATYPE(MidiManager::ListedPort)
