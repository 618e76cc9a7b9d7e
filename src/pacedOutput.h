#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <deque>
#include <memory>

// One open MIDI output port that gets every message to the device whole.
//
// On Linux the sequencer hands what is sent to a USB MIDI device to the kernel's 4 KB output
// buffer, which drops whatever does not fit at that moment, and JUCE sends as fast as it can.
// So this keeps a model of that buffer, drained at the device's rate since each actual send.
// A SysEx block that does not fit the room left is split at its message boundaries and queued;
// a sender thread lets each message leave once the buffer has room for it. Anything sent while
// the queue is not empty joins it, so the wire keeps the order of the calls. Small messages,
// with room in the buffer, still go out at once in one send. A single message larger than the
// buffer cannot pass whole and is refused. Elsewhere every send goes out at once.
//
// The sender times each message from the moment the one before it actually left, not from a
// timetable: a sender that is late (a busy machine) then sends late, never in a burst that
// overflows the buffer. That is why JUCE's own timed sender (sendBlockOfMessages) is not used:
// it sends by timetable, catches up in bursts after a delay, and drops what is 200 ms overdue.
class PacedOutput : private juce::Thread
{
public:
    static constexpr int kDeviceBufferBytes = 4096; // the kernel's USB MIDI output buffer
    // The pace: a full-speed USB MIDI device drains the buffer by one 64-byte packet per 1 ms
    // frame, 16 four-byte USB-MIDI events of 3 SysEx bytes each.
    static constexpr double kDeviceBytesPerMs = 48.0;

    explicit PacedOutput(std::unique_ptr<juce::MidiOutput> port);
    ~PacedOutput() override; // what is still queued is dropped with the port

    juce::String getIdentifier() const { return port->getIdentifier(); }

    // The size of a message in the block too large to pass the device's buffer whole, else 0.
    static int oversizedMessage(const unsigned char *data, int size);

    // One SysEx message or several back to back, unchanged and in order.
    void sendSysEx(const unsigned char *data, int size);
    void send(const juce::MidiMessage &message);

    // True while messages wait in the queue for room in the device's buffer.
    bool isDelivering();

private:
    void run() override;
    void wakeSender();
    double msUntilRoomFor(int bytes);
    void sendNow(const juce::MidiMessage &message);

    std::unique_ptr<juce::MidiOutput> port;
    juce::CriticalSection lock; // the queue, the model, and every send on the port
    std::deque<juce::MidiMessage> waiting;
    // The modelled fill of the device's buffer, in bytes, at filledAt (JUCE's millisecond counter).
    double fill = 0;
    double filledAt = 0;
};
