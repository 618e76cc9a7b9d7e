#include "controllerLink.h"

#include "commands.h"
#include "device/SysexManager.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace {

// How often a wait looks whether it is over: the end of a paced send and a departed port only
// show when asked.
constexpr int kLookIntervalMs = 5;

}

ControllerLink::ControllerLink()
    : portName(QString::fromLatin1(SysexManager::controllerPortName))
{
}

bool ControllerLink::fail(int exitCode, const QString &problem)
{
    failureCode = exitCode;
    failure = problem;
    return false;
}

bool ControllerLink::reachesService()
{
    return midi.serviceAvailable()
           || fail(kNoService, QStringLiteral("no MIDI service: the ALSA sequencer cannot be opened"));
}

// Lists the ports, which drops the N-Plank's if it has left since.
bool ControllerLink::stillThere()
{
    midi.getOutputDevices();
    return midi.isOutputOpen(portName);
}

void ControllerLink::waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    look.start(kLookIntervalMs);
    if (!done())
        loop.exec();
}

bool ControllerLink::listPorts(QStringList &inputs, QStringList &outputs)
{
    if (!reachesService())
        return false;
    inputs = midi.getInputDevices();
    outputs = midi.getOutputDevices();
    return true;
}

bool ControllerLink::identify(IdentityReply &reply, int timeoutMs)
{
    if (!reachesService())
        return false;
    if (!midi.getOutputDevices().contains(portName) || !midi.getInputDevices().contains(portName))
        return fail(kNoController, QStringLiteral("no N-Plank connected"));
    if (!midi.openInputDevice(portName) || !midi.openOutputDevice(portName))
        return fail(kNoController, QStringLiteral("cannot open the N-Plank's MIDI ports"));

    // Messages arrive on JUCE's receiving thread; the context queues them onto this one.
    std::optional<IdentityReply> answer;
    QObject context;
    QObject::connect(&midi, &MidiManager::signal_ReceiveMidiInput, &context,
                     [&](const QString &source, const MidiMessage &message) {
                         if (!answer && source == portName && message.isSysEx())
                             answer = IdentityReply::read(message.getSysExData(), message.getSysExDataSize());
                     });
    QByteArray request = IdentityReply::request();
    midi.outputSysEx(portName, reinterpret_cast<unsigned char *>(request.data()), request.size());
    waitUntil([&] { return answer || !stillThere(); }, QDeadlineTimer(timeoutMs));
    if (answer) {
        reply = *answer;
        return true;
    }
    if (!midi.isOutputOpen(portName))
        return fail(kNoController, QStringLiteral("the N-Plank went away before it answered"));
    return fail(kTimedOut, QStringLiteral("the N-Plank did not answer the identity request within %1 ms").arg(timeoutMs));
}

bool ControllerLink::runsItsApplication(const IdentityReply &reply)
{
    if (reply.mode != IdentityReply::bootloaderMode)
        return true;
    return fail(kInBootloader, QStringLiteral("the N-Plank is in its bootloader (firmware %1) and takes nothing but a "
                                              "firmware update: start the N-Plank Editor to update it")
                                   .arg(reply.version));
}

bool ControllerLink::send(const QByteArray &block, int timeoutMs, const DeliveryPace &pace, DeliveryRoute &route)
{
    const std::shared_ptr<const Delivery> delivery =
        midi.deliverBlock(portName, reinterpret_cast<const unsigned char *>(block.constData()), block.size(), pace);
    if (!delivery)
        return fail(kNoController, QStringLiteral("the N-Plank went away before the send"));
    route = delivery->route;
    // Through the rawmidi device, the writer ends a block that the N-Plank stops taking; through
    // the sequencer, nothing tells, so the block must be out in the time its pace takes.
    const bool paced = route.path == DeliveryRoute::Path::Sequencer;
    const int limitMs = paced ? static_cast<int>(block.size() / route.bytesPerMs) + timeoutMs : -1;
    // A port that leaves takes what is still queued for it with it: the queue must be seen
    // empty while the port is still open.
    bool over = false;
    waitUntil([&] {
        over = midi.isOutputOpen(portName) && !midi.isDelivering(portName);
        return over || !stillThere();
    }, paced ? QDeadlineTimer(limitMs) : QDeadlineTimer(QDeadlineTimer::Forever));
    if (delivery->stalled)
        return fail(kTimedOut, QStringLiteral("the N-Plank took no more of the send for %1 ms: it took %2 of %3 bytes")
                                   .arg(timeoutMs)
                                   .arg(delivery->handed.load())
                                   .arg(block.size()));
    if (delivery->abandoned || !midi.isOutputOpen(portName))
        return fail(kNoController, QStringLiteral("the N-Plank went away during the send: it may have taken part of it"));
    if (!over)
        return fail(kTimedOut, QStringLiteral("the send to the N-Plank was not done within %1 ms").arg(limitMs));
    return true;
}
