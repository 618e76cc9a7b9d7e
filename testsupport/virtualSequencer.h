#pragma once

// An in-process stand-in for the ALSA sequencer, for machines without /dev/snd.
//
// virtualSequencer.cpp defines the snd_seq_* functions that JUCE's Linux MIDI code and the port
// manager call. Linked as object files into a program, they take precedence over libasound,
// which still provides the snd_midi_event_* byte-stream encoder and decoder. The model follows
// the kernel's sequencer where a client can observe it: client 0 "System" with its Timer and
// Announce ports, user clients numbered from 128, "next" queries returning the first id strictly
// greater, subscriptions with the kernel's permission checks, delivery to subscribers with the
// destination rewritten, start and exit announcements on 0:1, and an input event that stays
// valid until the next read. A kernel client numbered as a sound card's has that card's rawmidi
// output too (snd_rawmidi_*, "hw:C,D,S"), which writes to the port without the sequencer.

#include <alsa/asoundlib.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VirtualSequencer {

// The kernel's output buffer in front of a USB MIDI device: the sequencer and the card's rawmidi
// device write into it, the USB driver drains it at the device's rate.
// - The sequencer writes each event's bytes into it and what does not fit is dropped ("MIDI
//   output buffer overrun"), its sender none the wiser. A channel message is written whole or
//   not at all. A SysEx event is written as it is copied from the sender, in pieces of 32 bytes:
//   the pieces that fit go in, and the rest of the event is dropped from the first piece that
//   does not.
// - A writer of the rawmidi device is given what fits and waits for room for the rest: nothing
//   is dropped.
// The device receives the bytes of consecutive events as one stream, whatever the event
// boundaries: a SysEx message split over several events arrives as one message.
class KernelBuffer
{
public:
    static constexpr size_t kDefaultCapacity = 4096;
    // A full-speed USB MIDI device: one 64-byte packet per 1 ms frame, 16 four-byte USB-MIDI
    // events of 3 SysEx bytes each.
    static constexpr double kDefaultBytesPerMs = 48.0;
    // The kernel copies a sender's SysEx event into the buffer this many bytes at a time.
    static constexpr size_t kSysExPieceBytes = 32;

    explicit KernelBuffer(size_t capacity = kDefaultCapacity, double bytesPerMs = kDefaultBytesPerMs);

    // The sequencer's way in: takes an event's bytes now, a SysEx event's in pieces; returns how
    // many it took (the leading part of the event), the rest being dropped.
    size_t write(size_t bytes, bool sysEx);
    // The rawmidi device's way in: takes as many of the bytes as fit now and drops none.
    size_t take(size_t bytes);
    // The device takes nothing for that long, from now or from the end of a pause under way (a
    // bootloader writing a block to its flash). The sender is not told.
    void pause(double milliseconds);
    // Once it has taken that many bytes in all, it drains nothing for that long: the device has
    // stopped taking bytes, or the USB host controller is held up. The sender is not told.
    void stallAfter(long acceptedBytes, double milliseconds);

    size_t capacity() const { return capacityBytes; }
    // Bytes taken that have not left for the device yet.
    size_t queued() const;
    // How long until there is room for that many more bytes, in milliseconds; 0: there is now.
    double msUntilRoomFor(size_t bytes) const;
    long acceptedBytes() const;
    long droppedBytes() const;
    long droppedEvents() const; // events that lost bytes
    // When the last byte taken will have left, on the steady clock in milliseconds (nowMs()).
    double emptyAtMs() const;

    static double nowMs();

private:
    // Brings the fill to the moment `now`; called with the mutex held.
    void drainUntil(double now);
    double fillAt(double now) const;
    void pauseFrom(double now, double milliseconds);
    void count(size_t taken, size_t offered);

    mutable std::mutex mutex;
    const size_t capacityBytes;
    const double bytesPerMs;
    double fill = 0;
    double filledAt = 0;
    long stallAfterBytes = -1;
    double stallMs = 0;
    // The pause under way or the last one: no draining from pausedFrom until pausedUntil.
    double pausedFrom = -1;
    double pausedUntil = -1;
    long accepted = 0;
    long dropped = 0;
    long droppedCount = 0;
};

// Puts a kernel buffer in front of a port: what is delivered to it passes the buffer first.
void attachKernelBuffer(snd_seq_t *handle, int port, std::shared_ptr<KernelBuffer> buffer);

// While false, snd_seq_open fails with -ENOENT, as on a machine without kernel sound support.
void setAvailable(bool available);

// Opens a client as snd_seq_open does, with a chosen name and, for a simulated device, a fixed
// client id (the kernel gives sound card N the id 16 + 4 * N) and the kernel client type.
// requestedId < 0 takes the lowest free user id.
int openClient(snd_seq_t **handle, const std::string &name, int requestedId, bool kernelClient);

// Closes every client but System. Handles still held become dangling: tests only.
void reset();

// The events waiting to be read by the clients of that name.
size_t pendingEvents(const std::string &clientName);

struct PortEntry
{
    int client;
    int port;
    std::string clientName;
    std::string portName;
    unsigned caps;
};
std::vector<PortEntry> ports();

}
