#include "ports/MidiManager.h"

#include "ports/AlsaPortLister.h"
#include "ports/IncomingQueue.h"
#include "ports/PacedOutput.h"
#include "ports/RawMidiOutput.h"
#include "ports/SequencerOutput.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

Q_LOGGING_CATEGORY(lcPorts, "nplank.ports")

namespace {

constexpr int kPollIntervalMs = 100;
// Where the service's announcements call the poll, and where there is no service yet.
constexpr int kFallbackPollIntervalMs = 1000;

// No reply of a device the editor talks to comes near this; a SysEx message still growing past it
// is a device gone wrong or a flood, and is dropped rather than held.
constexpr int kIncomingSysExLimit = 64 * 1024;

// Incoming messages handed on per turn of the event loop: a few milliseconds of work at most.
constexpr int kDeliveredPerTurn = 256;
// While a flood goes on, its dropped messages are counted in the log at most this often.
constexpr qint64 kDroppedLogIntervalMs = 1000;

// USB MIDI devices whose ports are listed under the device's own name (see the class comment).
const char *const kDevicesListedByClientName[] = {"N-Plank"};

struct SendFailureText
{
    const char *what;
    const char *notFound;
};
// Indexed by MidiManager::SendKind.
const SendFailureText kSendFailureTexts[] = {
    {"sysex", "-- not found in output array lookup."},
    {"CC", "-- not found in output array lookup."},
    {"Note On", "-- not found in output array lookup."},
    {"Note Off", "-- not found output array lookup."},
    {"Program Change", "-- not found output array lookup."},
};

QString fromJuce(const juce::String &text)
{
    return QString::fromUtf8(text.toRawUTF8());
}

juce::String toJuce(const QString &text)
{
    return juce::String::fromUTF8(text.toUtf8().constData());
}

// The names of the open ports that the test picks out, given each port's name and identifier.
template <typename Port, typename Test>
QStringList namesOf(const std::vector<std::unique_ptr<Port>> &open, const QMap<QString, int> &indexByName, Test picked)
{
    QStringList names;
    for (auto entry = indexByName.constBegin(); entry != indexByName.constEnd(); ++entry)
        if (picked(entry.key(), fromJuce(open[entry.value()]->getIdentifier())))
            names << entry.key();
    return names;
}

void logDroppedSysEx(int size)
{
    qCWarning(lcPorts) << "incoming SysEx message of" << size << "bytes or more dropped: no reply is over"
                       << kIncomingSysExLimit;
}

}

struct MidiManager::Ports : juce::MidiInputCallback
{
    explicit Ports(MidiManager &manager) : manager(manager) {}
    ~Ports() override;

    Listing list(const QVector<AlsaPortLister::Port> &listed) const;
    void retire(std::unique_ptr<juce::MidiInput> input);
    void handleIncomingMidiMessage(juce::MidiInput *source, const juce::MidiMessage &message) override;
    void handlePartialSysexMessage(juce::MidiInput *source, const juce::uint8 *data, int size, double time) override;
    bool dropsOverlongSysEx(const juce::MidiMessage &message);
    void dropOverlongPartialSysEx(int size);
    std::unique_ptr<RawMidiOutput> openRawMidi(PacedOutput &output, DeliveryRoute &route);

    MidiManager &manager;
    // Declared before the outputs, so that it outlives those that send through it.
    SequencerOutput sequencerOutput;
    AlsaPortLister lister;
    std::vector<std::unique_ptr<juce::MidiInput>> openInputs;
    std::vector<std::unique_ptr<PacedOutput>> openOutputs;
    // Blocks on their way through the rawmidi device of an open output, by the output's name;
    // declared after the outputs, so that they end first.
    std::map<QString, std::unique_ptr<RawMidiOutput>> blocks;
    // JUCE 7.0.5 stops its receiving thread when the last input stops, and a thread still on its
    // way out is not started again: an input opened within about 100 ms stays deaf for good. So
    // the last input to close keeps running, detached, until the next input has started.
    std::unique_ptr<juce::MidiInput> retiredInput;
    std::atomic<juce::MidiInput *> silencedInput {nullptr};
    // Set once an unfinished incoming SysEx message has grown past the limit and is being
    // dropped; cleared when the next message begins. Touched on JUCE's receiving thread only.
    bool droppingOverlongSysEx = false;
    IncomingFilter incomingFilter;
    IncomingQueue incoming;
    // The name of the input the last message came from, as JUCE and as we name it. Receiving
    // thread only.
    juce::String lastSourceJuceName;
    QString lastSourceName;
};

MidiManager::Ports::~Ports()
{
    blocks.clear();
    openOutputs.clear();
    openInputs.clear();
    retiredInput.reset();
}

MidiManager::MidiManager(QObject *parent)
    : QObject(parent)
    , ports(std::make_unique<Ports>(*this))
{
    setObjectName("MidiManager");
    qRegisterMetaType<MidiMessage>("MidiMessage");
    connect(&pollTimer, &QTimer::timeout, this, &MidiManager::slot_PollDevices);
    serviceReached = ports->lister.reachesService();
    listenToService();
}

MidiManager::~MidiManager()
{
    pollTimer.stop();
    announcements.reset();
    ports.reset();
}

bool MidiManager::serviceAvailable() const
{
    return ports->lister.reachesService();
}

const char *MidiManager::serviceClientName()
{
    return JUCE_ALSA_MIDI_NAME;
}

void MidiManager::silenceLibraryErrors()
{
    AlsaPortLister::silenceLibraryErrors();
}

void MidiManager::setIncomingFilter(IncomingFilter filter)
{
    ports->incomingFilter = std::move(filter);
}

QString MidiManager::listedName(const QString &portName, const QString &clientName)
{
    for (const char *device : kDevicesListedByClientName)
        if (clientName == QLatin1String(device)
            && (portName == clientName || portName.startsWith(clientName + QLatin1Char(' '))))
            return clientName;
    return portName;
}

MidiManager::Listing MidiManager::Ports::list(const QVector<AlsaPortLister::Port> &listed) const
{
    Listing listing;
    for (const AlsaPortLister::Port &port : listed) {
        listing.names << listedName(port.name, port.clientName);
        listing.identifiers << port.identifier;
    }
    return listing;
}

// Told once each time the service is reached or lost, not at every poll.
void MidiManager::noteServiceState()
{
    if (ports->lister.reachesService() == serviceReached)
        return;
    serviceReached = ports->lister.reachesService();
    listenToService();
    emit signal_ServiceChanged(serviceReached);
}

// Each poll drains the announcements, so the descriptor calls it once for each piece of news.
void MidiManager::listenToService()
{
    const int descriptor = ports->lister.announcementDescriptor();
    if (descriptor >= 0) {
        announcements = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        connect(announcements.get(), &QSocketNotifier::activated, this, &MidiManager::slot_PollDevices);
    } else {
        announcements.reset();
    }
    pollTimer.start(descriptor < 0 && serviceReached ? kPollIntervalMs : kFallbackPollIntervalMs);
}

void MidiManager::dropDepartedPorts()
{
    ports->lister.update();
    const auto departed = [this](const QString &, const QString &identifier) {
        return ports->lister.departed(identifier);
    };
    dropInputs(namesOf(ports->openInputs, inputIndexByName, departed));
    dropOutputs(namesOf(ports->openOutputs, outputIndexByName, departed));
}

void MidiManager::dropInputs(const QStringList &names)
{
    for (const QString &name : names)
        removeInput(name);
    inputDropped = inputDropped || !names.isEmpty();
}

void MidiManager::dropOutputs(const QStringList &names)
{
    for (const QString &name : names)
        removeOutput(name);
    outputDropped = outputDropped || !names.isEmpty();
}

// An open port stays while its name and its identifier are both still listed; a port that
// vanished, or was replaced by another of the same name, is dropped.
MidiManager::Listing MidiManager::listInputs()
{
    dropDepartedPorts();
    const Listing listing = ports->list(ports->lister.inputs());
    dropInputs(namesOf(ports->openInputs, inputIndexByName, [&](const QString &name, const QString &identifier) {
        return !listing.lists(name, identifier);
    }));
    return listing;
}

MidiManager::Listing MidiManager::listOutputs()
{
    dropDepartedPorts();
    const Listing listing = ports->list(ports->lister.outputs());
    dropOutputs(namesOf(ports->openOutputs, outputIndexByName, [&](const QString &name, const QString &identifier) {
        return !listing.lists(name, identifier);
    }));
    return listing;
}

QStringList MidiManager::getInputDevices()
{
    return listInputs().names;
}

QStringList MidiManager::getOutputDevices()
{
    return listOutputs().names;
}

// The first port listed under the name, or the first of the client chosen for it.
int MidiManager::positionToOpen(const Listing &listing, const QString &name) const
{
    const int chosen = chosenClients.value(name, -1);
    for (int position = 0; position < listing.names.size(); ++position) {
        int client = -1, port = -1;
        if (listing.names[position] == name
            && (chosen < 0 || (AlsaPortLister::parseIdentifier(listing.identifiers[position], client, port) && client == chosen)))
            return position;
    }
    return -1;
}

bool MidiManager::openInputDevice(const QString &name)
{
    const Listing listing = listInputs();
    const int position = positionToOpen(listing, name);
    if (position < 0)
        return false;
    if (inputIndexByName.contains(name))
        return true;
    std::unique_ptr<juce::MidiInput> input = juce::MidiInput::openDevice(toJuce(listing.identifiers[position]), ports.get());
    if (!input)
        return false;
    input->setName(toJuce(name)); // incoming messages carry the name the port is listed under
    inputIndexByName.insert(name, static_cast<int>(ports->openInputs.size()));
    ports->openInputs.push_back(std::move(input));
    ports->openInputs.back()->start();
    // The receiving thread now has a running input again: the retired one may stop.
    ports->retiredInput.reset();
    ports->silencedInput = nullptr;
    return true;
}

bool MidiManager::openOutputDevice(const QString &name)
{
    const Listing listing = listOutputs();
    const int position = positionToOpen(listing, name);
    if (position < 0)
        return false;
    if (outputIndexByName.contains(name))
        return true;
    std::unique_ptr<juce::MidiOutput> output = juce::MidiOutput::openDevice(toJuce(listing.identifiers[position]));
    if (!output)
        return false;
    outputIndexByName.insert(name, static_cast<int>(ports->openOutputs.size()));
    ports->openOutputs.push_back(std::make_unique<PacedOutput>(std::move(output), &ports->sequencerOutput));
    return true;
}

bool MidiManager::closeInputDevice(const QString &name)
{
    if (!inputIndexByName.contains(name))
        return false;
    removeInput(name);
    return true;
}

bool MidiManager::closeOutputDevice(const QString &name)
{
    if (!outputIndexByName.contains(name))
        return false;
    removeOutput(name);
    return true;
}

void MidiManager::removeInput(const QString &name)
{
    const int index = inputIndexByName.take(name);
    std::unique_ptr<juce::MidiInput> input = std::move(ports->openInputs[index]);
    ports->openInputs.erase(ports->openInputs.begin() + index);
    for (int &position : inputIndexByName)
        if (position > index)
            --position;
    ports->retire(std::move(input));
}

void MidiManager::removeOutput(const QString &name)
{
    ports->blocks.erase(name);
    const int index = outputIndexByName.take(name);
    ports->openOutputs.erase(ports->openOutputs.begin() + index);
    for (int &position : outputIndexByName)
        if (position > index)
            --position;
}

void MidiManager::Ports::retire(std::unique_ptr<juce::MidiInput> input)
{
    if (!openInputs.empty()) {
        input->stop();
        return;
    }
    silencedInput = input.get();
    retiredInput = std::move(input);
}

void MidiManager::slot_PollDevices()
{
    const QStringList inputs = getInputDevices();
    const QStringList outputs = getOutputDevices();
    noteServiceState();
    const bool inputsChanged = inputs != lastInputNames || inputDropped;
    const bool outputsChanged = outputs != lastOutputNames || outputDropped;
    inputDropped = outputDropped = false;
    if (inputsChanged) {
        lastInputNames = inputs;
        emit signal_MidiInputsChanged();
    }
    if (outputsChanged) {
        lastOutputNames = outputs;
        emit signal_MidiOutputsChanged();
    }
}

PacedOutput *MidiManager::outputFor(const QString &name, SendKind kind)
{
    if (ports->blocks.count(name)) {
        qCWarning(lcPorts) << "cannot send to" << name << "- a block goes to its rawmidi device meanwhile";
        return nullptr;
    }
    const SendFailureText &text = kSendFailureTexts[kind];
    const auto found = outputIndexByName.constFind(name);
    if (found == outputIndexByName.constEnd()) {
        qDebug() << "____ERROR: Cannot send" << text.what << "to" << name << text.notFound;
        return nullptr;
    }
    if (*found >= static_cast<int>(ports->openOutputs.size())) {
        qDebug() << "____ERROR: Cannot send" << text.what << "to" << name << "-- index out of range.";
        return nullptr;
    }
    return ports->openOutputs[*found].get();
}

bool MidiManager::outputSysEx(const QString &name, unsigned char *data, int size)
{
    // A port that the listing right after the send finds gone had lost its device, and JUCE
    // reports nothing of a send that the MIDI service could not deliver: count it as not sent.
    return outputSysExTracked(name, data, size) && outputIndexByName.contains(name);
}

std::shared_ptr<const Delivery> MidiManager::outputSysExTracked(const QString &name, const unsigned char *data, int size)
{
    std::shared_ptr<const Delivery> delivery;
    if (PacedOutput *output = outputFor(name, SysEx))
        delivery = output->sendSysEx(data, size);
    getInputDevices();
    getOutputDevices();
    return delivery;
}

std::shared_ptr<const Delivery> MidiManager::deliverBlock(const QString &name, const unsigned char *data, int size,
                                                          const DeliveryPace &pace)
{
    std::shared_ptr<const Delivery> delivery;
    if (PacedOutput *output = outputFor(name, SysEx)) {
        DeliveryRoute route;
        if (std::unique_ptr<RawMidiOutput> rawMidi = ports->openRawMidi(*output, route)) {
            route.bytesPerMs = pace.rawMidiCeilingBytesPerMs;
            auto started = std::make_shared<Delivery>(size, route);
            const RawMidiOutput *transfer = rawMidi.get();
            rawMidi->start(std::vector<unsigned char>(data, data + size), started, pace, [this, name, transfer] {
                QMetaObject::invokeMethod(this, [this, name, transfer] { endBlock(name, transfer); }, Qt::QueuedConnection);
            });
            ports->blocks[name] = std::move(rawMidi);
            delivery = started;
        } else if (!output->reopen()) {
            qCWarning(lcPorts) << "cannot open" << name << "again after trying its rawmidi device";
            dropOutputs({name});
        } else {
            output->setPace(pace.sequencerBytesPerMs);
            delivery = output->sendSysEx(data, size, route);
        }
    }
    getInputDevices();
    getOutputDevices();
    return delivery;
}

// Closes the output for the rawmidi device, which the sequencer holds while it is open; where
// that device cannot be opened, says why in the route (the output may be left closed).
std::unique_ptr<RawMidiOutput> MidiManager::Ports::openRawMidi(PacedOutput &output, DeliveryRoute &route)
{
    using Refusal = DeliveryRoute::Refusal;
    int client = -1, port = -1;
    const int card = AlsaPortLister::parseIdentifier(fromJuce(output.getIdentifier()), client, port) ? lister.cardOf(client) : -1;
    if (card < 0) {
        route.refusal = Refusal::NoRawMidi;
        return nullptr;
    }
    route.device = RawMidiOutput::deviceFor(card, port);
    if (!output.close()) {
        route.refusal = Refusal::StillSending;
        return nullptr;
    }
    int error = 0;
    std::unique_ptr<RawMidiOutput> rawMidi = RawMidiOutput::open(route.device, error);
    if (rawMidi) {
        route.path = DeliveryRoute::Path::RawMidi;
    } else {
        route.refusal = error == -EBUSY ? Refusal::InUse : Refusal::CannotOpen;
        route.error = -error;
        qCDebug(lcPorts) << "rawmidi device" << route.device << "cannot be opened:" << std::strerror(-error);
    }
    return rawMidi;
}

// The block is over: the device is closed, and the port opens again, unless it has gone.
void MidiManager::endBlock(const QString &name, const void *transfer)
{
    const auto block = ports->blocks.find(name);
    if (block == ports->blocks.end() || block->second.get() != transfer)
        return;
    ports->blocks.erase(block);
    const auto found = outputIndexByName.constFind(name);
    if (found != outputIndexByName.constEnd() && !ports->openOutputs[*found]->reopen())
        dropOutputs({name});
}

QList<MidiManager::ListedPort> MidiManager::outputsListedAs(const QString &name)
{
    listOutputs();
    QList<ListedPort> listed;
    for (const AlsaPortLister::Port &port : ports->lister.outputs()) {
        int client = -1, number = -1;
        if (listedName(port.name, port.clientName) == name && AlsaPortLister::parseIdentifier(port.identifier, client, number))
            listed << ListedPort {port.name, port.clientName, client};
    }
    return listed;
}

void MidiManager::chooseClient(const QString &name, int client)
{
    if (client < 0)
        chosenClients.remove(name);
    else
        chosenClients.insert(name, client);
}

int MidiManager::outputClient(const QString &name) const
{
    const auto found = outputIndexByName.constFind(name);
    int client = -1, port = -1;
    if (found == outputIndexByName.constEnd()
        || !AlsaPortLister::parseIdentifier(fromJuce(ports->openOutputs[*found]->getIdentifier()), client, port))
        return -1;
    return client;
}

QString MidiManager::outputServiceName(const QString &name) const
{
    const auto found = outputIndexByName.constFind(name);
    if (found == outputIndexByName.constEnd() || *found >= static_cast<int>(ports->openOutputs.size()))
        return QString();
    const QString identifier = fromJuce(ports->openOutputs[*found]->getIdentifier());
    for (const AlsaPortLister::Port &port : ports->lister.outputs())
        if (port.identifier == identifier)
            return port.name;
    return QString();
}

bool MidiManager::isDelivering(const QString &name)
{
    const auto found = outputIndexByName.constFind(name);
    return found != outputIndexByName.constEnd() && (ports->blocks.count(name) || ports->openOutputs[*found]->isDelivering());
}

void MidiManager::outputCC(const QString &name, int channel, int controller, int value)
{
    if (PacedOutput *output = outputFor(name, ControlChange))
        output->send(juce::MidiMessage::controllerEvent(channel, controller, value));
}

void MidiManager::outputNoteOn(const QString &name, int channel, int note, int velocity)
{
    if (PacedOutput *output = outputFor(name, NoteOn))
        output->send(juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity)));
}

void MidiManager::outputNoteOff(const QString &name, int channel, int note, int velocity)
{
    if (PacedOutput *output = outputFor(name, NoteOff))
        output->send(juce::MidiMessage::noteOff(channel, note, static_cast<juce::uint8>(velocity)));
}

void MidiManager::outputProgramChange(const QString &name, int channel, int program)
{
    if (PacedOutput *output = outputFor(name, ProgramChange))
        output->send(juce::MidiMessage::programChange(channel, program));
}

// Runs on JUCE's receiving thread; the queue carries the message to the main thread, which is
// woken once for as many messages as come before it takes them.
void MidiManager::Ports::handleIncomingMidiMessage(juce::MidiInput *source, const juce::MidiMessage &message)
{
    if (source == silencedInput.load() || dropsOverlongSysEx(message))
        return;
    const MidiMessage incomingMessage(message.getRawData(), message.getRawDataSize());
    if (incomingFilter && !incomingFilter(incomingMessage))
        return;
    // Converted once per port, not per message: the queued entries share it.
    if (source->getName() != lastSourceJuceName) {
        lastSourceJuceName = source->getName();
        lastSourceName = fromJuce(lastSourceJuceName);
    }
    if (incoming.put(lastSourceName, incomingMessage))
        QMetaObject::invokeMethod(&manager, &MidiManager::deliverIncoming, Qt::QueuedConnection);
}

// The next batch is asked for before this one is handed on, so that the event loop turns
// between batches however long a flood lasts.
void MidiManager::deliverIncoming()
{
    const IncomingQueue::Batch batch = ports->incoming.take(kDeliveredPerTurn);
    if (batch.more)
        QMetaObject::invokeMethod(this, &MidiManager::deliverIncoming, Qt::QueuedConnection);
    noteDropped(batch.dropped, !batch.more);
    for (const IncomingQueue::Entry &entry : batch.entries)
        emit signal_ReceiveMidiInput(entry.port, entry.message);
}

void MidiManager::noteDropped(quint64 dropped, bool floodOver)
{
    droppedUnlogged += dropped;
    if (droppedUnlogged == 0 || (!floodOver && droppedLogged.isValid() && droppedLogged.elapsed() < kDroppedLogIntervalMs))
        return;
    qCWarning(lcPorts) << droppedUnlogged << "incoming MIDI messages dropped: they came faster than the editor could take them";
    droppedUnlogged = 0;
    droppedLogged.start();
}

// Pieces of a SysEx message still arriving: it is forwarded once it is complete, unless it grows
// past the limit first.
void MidiManager::Ports::handlePartialSysexMessage(juce::MidiInput *, const juce::uint8 *, int size, double)
{
    if (size <= kIncomingSysExLimit)
        droppingOverlongSysEx = false;
    else
        dropOverlongPartialSysEx(size);
}

// A message past the limit that ends before JUCE has let go of it is dropped too, and so is one
// that arrives whole: JUCE holds nothing more of it.
bool MidiManager::Ports::dropsOverlongSysEx(const juce::MidiMessage &message)
{
    if (!message.isSysEx() || message.getRawDataSize() <= kIncomingSysExLimit)
        return false;
    if (!droppingOverlongSysEx)
        logDroppedSysEx(message.getRawDataSize());
    droppingOverlongSysEx = false;
    return true;
}

void MidiManager::Ports::dropOverlongPartialSysEx(int size)
{
    if (droppingOverlongSysEx)
        return;
    droppingOverlongSysEx = true;
    logDroppedSysEx(size);
    sequencerOutput.endIncomingSysEx();
}
