/*
 * Paces output to one MIDI port. A send goes out at once while a model of the device's USB buffer
 * has room, and otherwise joins a queue that a thread of its own empties as the model drains at
 * bytesPerMs. sendSysEx cuts a block into messages at each F0, and a message larger than the
 * buffer into pieces sent through SequencerOutput. One lock guards the port, the queue and the
 * model, and is shared by callers and the thread. Off Linux nothing is queued.
 */
#include "ports/PacedOutput.h"

#include "ports/SequencerOutput.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

#if JUCE_LINUX
constexpr bool kPaced = true;
#else
constexpr bool kPaced = false;
#endif

// The messages of a block as (offset, size): each begins at an F0.
std::vector<std::pair<int, int>> messagesOf(const unsigned char *data, int size)
{
    std::vector<std::pair<int, int>> messages;
    int start = 0;
    // Starting at 1 keeps a leading F0 from making an empty message: F0 01 F7 F0 02 F7 gives (0,3)
    // and (3,3). Bytes before the first F0 join the first message.
    for (int i = 1; i <= size; ++i)
        if (i == size || data[i] == 0xF0) {
            messages.emplace_back(start, i - start);
            start = i;
        }
    return messages;
}

}

PacedOutput::PacedOutput(std::unique_ptr<juce::MidiOutput> port, SequencerOutput *pieces)
    : juce::Thread("N-Plank MIDI pacing")
    , port(std::move(port))
    , identifier(this->port->getIdentifier())
    , pieces(pieces)
{
}

PacedOutput::~PacedOutput()
{
    // The thread is stopped first, so nothing pops the queue while its deliveries are marked
    // abandoned.
    stopThread(2000);
    for (const Outgoing &outgoing : waiting)
        if (outgoing.delivery)
            outgoing.delivery->abandoned = true;
}

std::shared_ptr<const Delivery> PacedOutput::sendSysEx(const unsigned char *data, int size, DeliveryRoute route)
{
    const juce::ScopedLock sending(lock);
    if (!port)
        return nullptr;
    // The delivery reports the pace in force when it was sent.
    route.bytesPerMs = bytesPerMs;
    auto delivery = std::make_shared<Delivery>(size, std::move(route));
    // Sending at once only while nothing waits keeps this block behind anything already queued.
    if (!kPaced || (waiting.empty() && msUntilRoomFor(size) <= 0)) {
        sendNow({juce::MidiMessage(data, size, 0), {}, delivery});
        return delivery;
    }
    for (const auto &message : messagesOf(data, size))
        queue(data + message.first, message.second, delivery);
    wakeSender();
    return delivery;
}

// A message that fits the buffer goes whole; a larger one in pieces.
void PacedOutput::queue(const unsigned char *data, int size, const std::shared_ptr<Delivery> &delivery)
{
    if (size <= UsbMidiBuffer::bytes) {
        waiting.push_back({juce::MidiMessage(data, size, 0), {}, delivery});
        return;
    }
    // Every piece but the last holds kPieceBytes; the last holds the rest.
    for (int offset = 0; offset < size; offset += kPieceBytes) {
        const int pieceSize = std::min(kPieceBytes, size - offset);
        waiting.push_back({juce::MidiMessage(), std::vector<unsigned char>(data + offset, data + offset + pieceSize), delivery});
    }
}

void PacedOutput::send(const juce::MidiMessage &message)
{
    const juce::ScopedLock sending(lock);
    if (!port)
        return;
    if (!kPaced || (waiting.empty() && msUntilRoomFor(message.getRawDataSize()) <= 0)) {
        sendNow({message, {}, nullptr});
        return;
    }
    waiting.push_back({message, {}, nullptr});
    wakeSender();
}

bool PacedOutput::isDelivering()
{
    const juce::ScopedLock sending(lock);
    return !waiting.empty();
}

void PacedOutput::setPace(double newBytesPerMs)
{
    const juce::ScopedLock sending(lock);
    // Brings the fill up to now at the old pace, so bytes that drained before the change are
    // counted at the rate they drained.
    msUntilRoomFor(0); // what has drained so far, at the old pace
    bytesPerMs = newBytesPerMs;
}

double PacedOutput::pace()
{
    const juce::ScopedLock sending(lock);
    return bytesPerMs;
}

bool PacedOutput::close()
{
    const juce::ScopedLock sending(lock);
    // A port with bytes still queued stays open; the caller learns so from false.
    if (!waiting.empty())
        return false;
    port.reset();
    return true;
}

bool PacedOutput::reopen()
{
    const juce::ScopedLock sending(lock);
    if (!port)
        port = juce::MidiOutput::openDevice(identifier);
    return port != nullptr;
}

void PacedOutput::wakeSender()
{
    if (!isThreadRunning())
        startThread();
    notify();
}

// How long until the modelled buffer has room for that many bytes more; 0 or less: now.
double PacedOutput::msUntilRoomFor(int bytes)
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    fill = std::max(0.0, fill - (now - filledAt) * bytesPerMs);
    filledAt = now;
    // Zero or below means the bytes fit now; otherwise the overflow divided by the pace is the
    // wait in ms.
    return (fill + bytes - UsbMidiBuffer::bytes) / bytesPerMs;
}

// Counts the bytes in from when the send has returned: no earlier than they reached the buffer,
// so the model never holds less than the buffer does.
void PacedOutput::sendNow(const Outgoing &outgoing)
{
    if (outgoing.piece.empty())
        port->sendMessageNow(outgoing.message);
    else
        pieces->sendSysExPiece(identifier.toStdString(), outgoing.piece.data(), outgoing.piece.size());
    msUntilRoomFor(0);
    fill += outgoing.size();
    if (outgoing.delivery) {
        outgoing.delivery->written += outgoing.size();
        outgoing.delivery->handed += outgoing.size();
    }
}

void PacedOutput::run()
{
    while (!threadShouldExit()) {
        // Stays -1 when the queue empties, so the thread sleeps until wakeSender notifies it.
        double waitMs = -1; // until notified
        {
            const juce::ScopedLock sending(lock);
            while (!waiting.empty()) {
                waitMs = msUntilRoomFor(waiting.front().size());
                if (waitMs > 0)
                    break;
                sendNow(waiting.front());
                waiting.pop_front();
            }
        }
        // Rounding up means the thread never wakes before the buffer has room.
        wait(waitMs > 0 ? static_cast<int>(std::ceil(waitMs)) : -1);
    }
}
