#pragma once

#include "ports/Delivery.h"
#include "ports/UsbMidiBuffer.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <deque>
#include <memory>
#include <vector>

class SequencerOutput;

// One open MIDI output port that gets every message to the device whole.
//
// On Linux the sequencer hands what is sent to a USB MIDI device to the kernel's 4 KB output
// buffer, which drops whatever does not fit at that moment (UsbMidiBuffer), and JUCE sends as
// fast as it can. So this keeps a model of that buffer, drained at the device's rate since each
// actual send.
// A SysEx block that does not fit the room left is split at its message boundaries and queued;
// a sender thread lets each message leave once the buffer has room for it. A message larger than
// the buffer is split further into pieces, which our own sequencer client sends (JUCE sends a
// message as one event); the device receives the pieces as one byte stream. Anything sent while
// the queue is not empty joins it, so the wire keeps the order of the calls. Small messages,
// with room in the buffer, still go out at once in one send. Elsewhere every send goes out at
// once.
//
// The sender times each message from the moment the one before it actually left, not from a
// timetable: a sender that is late (a busy machine) then sends late, never in a burst that
// overflows the buffer. That is why JUCE's own timed sender (sendBlockOfMessages) is not used:
// it sends by timetable, catches up in bursts after a delay, and drops what is 200 ms overdue.
//
// The port can be closed for a while and opened again under the same identifier, so that the
// device's rawmidi output, which the sequencer holds while the port is open, can be written to
// directly; meanwhile nothing is sent.
class PacedOutput : private juce::Thread
{
public:
    // A message larger than the buffer goes out in pieces of this size: small against the
    // buffer, so that the pacing keeps it topped up.
    static constexpr int kPieceBytes = 512;

    // pieces: our own sequencer client, for messages larger than the buffer; it outlives this.
    PacedOutput(std::unique_ptr<juce::MidiOutput> port, SequencerOutput *pieces);
    ~PacedOutput() override; // what is still queued is dropped with the port

    const juce::String &getIdentifier() const { return identifier; }

    // One SysEx message or several back to back, unchanged and in order; null while the port is
    // closed. The delivery carries the route it is given.
    std::shared_ptr<const Delivery> sendSysEx(const unsigned char *data, int size, DeliveryRoute route = {});
    void send(const juce::MidiMessage &message);

    // The rate at which the modelled buffer drains, and so the pace of what must wait for room.
    void setPace(double bytesPerMs);
    double pace();

    // True while messages wait in the queue for room in the device's buffer.
    bool isDelivering();

    // Closes the port, unless messages still wait in the queue; true once it is closed.
    bool close();
    // Opens the port again; false when the device is no longer there.
    bool reopen();

private:
    // A whole message, sent through JUCE, or a piece of one larger than the buffer.
    struct Outgoing
    {
        juce::MidiMessage message;
        std::vector<unsigned char> piece;
        std::shared_ptr<Delivery> delivery;

        int size() const { return piece.empty() ? message.getRawDataSize() : int(piece.size()); }
    };

    void queue(const unsigned char *data, int size, const std::shared_ptr<Delivery> &delivery);
    void run() override;
    void wakeSender();
    double msUntilRoomFor(int bytes);
    void sendNow(const Outgoing &outgoing);

    std::unique_ptr<juce::MidiOutput> port; // null while closed
    const juce::String identifier;
    SequencerOutput *pieces;
    juce::CriticalSection lock; // the queue, the model, and every send on the port
    std::deque<Outgoing> waiting;
    // The modelled fill of the device's buffer, in bytes, at filledAt (JUCE's millisecond counter).
    double fill = 0;
    double filledAt = 0;
    double bytesPerMs = UsbMidiBuffer::drainBytesPerMs;
};
