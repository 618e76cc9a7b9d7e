#pragma once

#include "ports/AlsaPortLister.h"
#include "ports/PacedOutput.h"
#include "ports/SequencerOutput.h"

#include <QMap>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <vector>

// JUCE's message type travels in queued signals under this name.
using MidiMessage = juce::MidiMessage;
Q_DECLARE_METATYPE(MidiMessage)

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
class MidiManager : public QObject, public juce::MidiInputCallback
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
    void outputCC(const QString &name, int channel, int controller, int value);
    void outputNoteOn(const QString &name, int channel, int note, int velocity);
    void outputNoteOff(const QString &name, int channel, int note, int velocity);
    void outputProgramChange(const QString &name, int channel, int program);

    // The MIDI service's own name for the output port open under name; empty when none is open.
    QString outputServiceName(const QString &name) const;
    // False while the MIDI service cannot be reached.
    bool serviceAvailable() const { return portLister.reachesService(); }
    // What the console and the window say while there is no MIDI service.
    static constexpr char noServiceMessage[] = "No MIDI service (the ALSA sequencer is not running): still looking";
    bool isOutputOpen(const QString &name) const { return outputIndexByName.contains(name); }
    // True while a SysEx block sent to the open output of that name is still being paced out.
    bool isDelivering(const QString &name);

    // The name a port is listed under, given its own name and its sequencer client's name.
    static QString listedName(const QString &portName, const QString &clientName);

signals:
    void signal_MidiInputsChanged();
    void signal_MidiOutputsChanged();
    void signal_ReceiveMidiInput(QString sourceName, const MidiMessage &message);
    // The MIDI service has become reachable, or has been lost.
    void signal_ServiceChanged(bool available);

private slots:
    void slot_PollDevices();

private:
    struct Listing
    {
        QStringList names;
        juce::StringArray identifiers; // in the same order as names

        bool lists(const QString &name, const juce::String &identifier) const
        {
            return names.contains(name) && identifiers.contains(identifier);
        }
    };
    enum SendKind { SysEx, ControlChange, NoteOn, NoteOff, ProgramChange };

    void handleIncomingMidiMessage(juce::MidiInput *source, const juce::MidiMessage &message) override;
    void handlePartialSysexMessage(juce::MidiInput *source, const juce::uint8 *data, int size, double time) override;
    bool dropsOverlongSysEx(const juce::MidiMessage &message);
    void dropOverlongPartialSysEx(int size);
    static void logDroppedSysEx(int size);

    Listing list(const QVector<AlsaPortLister::Port> &ports);
    void noteServiceState();
    void listenToService();
    Listing listInputs();
    Listing listOutputs();
    void dropDepartedPorts();
    void dropInputs(const QStringList &names);
    void dropOutputs(const QStringList &names);
    template <typename Port, typename Test>
    static QStringList namesOf(const std::vector<std::unique_ptr<Port>> &open, const QMap<QString, int> &indexByName, Test picked);
    void removeInput(const QString &name);
    void removeOutput(const QString &name);
    void retireInput(std::unique_ptr<juce::MidiInput> input);
    PacedOutput *outputFor(const QString &name, SendKind kind);

    // Declared first, so that it outlives the outputs that send through it.
    SequencerOutput sequencerOutput;
    QTimer pollTimer;
    QStringList lastInputNames;
    QStringList lastOutputNames;
    std::vector<std::unique_ptr<juce::MidiInput>> openInputs;
    QMap<QString, int> inputIndexByName;
    std::vector<std::unique_ptr<PacedOutput>> openOutputs;
    QMap<QString, int> outputIndexByName;

    AlsaPortLister portLister;
    // As the last poll found it.
    bool serviceReached = false;
    std::unique_ptr<QSocketNotifier> announcements;
    // A port dropped since the last poll makes the poll report a change, even when another port
    // of the same name has taken its place in the meantime.
    bool inputDropped = false;
    bool outputDropped = false;
    // JUCE 7.0.5 stops its receiving thread when the last input stops, and a thread still on its
    // way out is not started again: an input opened within about 100 ms stays deaf for good. So
    // the last input to close keeps running, detached, until the next input has started.
    std::unique_ptr<juce::MidiInput> retiredInput;
    std::atomic<juce::MidiInput *> silencedInput {nullptr};
    // Set once an unfinished incoming SysEx message has grown past the limit and is being
    // dropped; cleared when the next message begins. Touched on JUCE's receiving thread only.
    bool droppingOverlongSysEx = false;
};
