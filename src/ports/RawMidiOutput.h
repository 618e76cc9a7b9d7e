#pragma once

#include "ports/Delivery.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

struct _snd_rawmidi;

// A sound card's rawmidi output, open for one block. The sequencer drops what a USB MIDI device's
// buffer cannot take; a writer of the rawmidi device is made to wait until the device has room
// instead, so a block goes at the device's own pace, whatever that is, and whole. The device can
// be opened only while nobody writes to its port through the sequencer, which then holds it: the
// editor's own output port to it must be closed first.
//
// The block is written on a thread of its own, a piece at a time, each piece waiting a bounded
// time for room. The delivery counts the bytes the device has taken: those written, less those
// still in the kernel's buffer. Once the last byte has left the buffer, or the block has ended
// otherwise, the device is closed and `finished` is called, on the writer's thread.
class RawMidiOutput
{
public:
    // The rawmidi device behind a sound card's sequencer port: the kernel numbers a card's ports
    // 32 to each of its rawmidi devices, one for each subdevice.
    static QString deviceFor(int card, int port);

    // Opens the device for writing; null, with the negative error number, when it cannot be.
    static std::unique_ptr<RawMidiOutput> open(const QString &device, int &error);
    ~RawMidiOutput(); // gives up what is left of the block and waits for the writer

    RawMidiOutput(const RawMidiOutput &) = delete;
    RawMidiOutput &operator=(const RawMidiOutput &) = delete;

    void start(std::vector<unsigned char> bytes, std::shared_ptr<Delivery> delivery, const DeliveryPace &pace,
               std::function<void()> finished);

private:
    using Clock = std::chrono::steady_clock;

    explicit RawMidiOutput(_snd_rawmidi *handle);
    void run();
    bool write();
    bool waitUntilTaken();
    bool noteTaken(size_t written);
    void wakeWhenRoomFor(size_t bytes);
    bool givenUp() const;

    _snd_rawmidi *handle;
    size_t bufferBytes = 0;
    std::vector<unsigned char> block;
    std::shared_ptr<Delivery> delivery;
    DeliveryPace pace;
    std::function<void()> finished;
    Clock::time_point started;
    Clock::time_point lastTaken; // when the device last took more of the block
    std::atomic<bool> stopping {false};
    std::thread writer;
};
