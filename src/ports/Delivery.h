#pragma once

#include "ports/UsbMidiBuffer.h"

#include <QMetaType>
#include <QString>

#include <atomic>
#include <cstdint>
#include <utility>

// How a large block goes to a device.
struct DeliveryPace
{
    // Through the sequencer, which drops what the device's buffer cannot take: this pace.
    double sequencerBytesPerMs = UsbMidiBuffer::safeBytesPerMs;
    // Through the rawmidi device, which waits for the device: no faster than this; 0: the
    // device's own pace.
    double rawMidiCeilingBytesPerMs = 0;
    // How long one piece may wait for the device to take it before the block is given up.
    int pieceWaitMs = 10000;
};

// The way a block took, and why.
struct DeliveryRoute
{
    enum class Path { RawMidi, Sequencer };
    // Why a block goes through the sequencer rather than the rawmidi device.
    enum class Refusal {
        None,         // it does not: the rawmidi device took it
        NoRawMidi,    // the port is not a sound card's: there is no rawmidi device to open
        InUse,        // another program holds the rawmidi device, or writes to the port
        StillSending, // the port is still sending an earlier block
        CannotOpen,   // the rawmidi device cannot be opened for another reason (error)
    };

    Path path = Path::Sequencer;
    double bytesPerMs = 0; // the sequencer's pace, or the rawmidi device's ceiling (0: none)
    Refusal refusal = Refusal::None;
    int error = 0;  // the system's error number, for CannotOpen
    QString device; // the rawmidi device ("hw:2,0,0"), where there is one
};

// How far one block sent through the port layer has got. Shared by the sender, which counts the
// bytes as the device takes them, and whoever waits for the block, on any thread.
struct Delivery
{
    explicit Delivery(int64_t size, DeliveryRoute route = {})
        : size(size)
        , route(std::move(route))
    {
    }

    // The one waiting gives the block up: what is left of it is not sent.
    void cancel() const { cancelled = true; }

    const int64_t size;
    const DeliveryRoute route;
    // The bytes the device has taken (rawmidi), or handed to the sequencer, so far.
    std::atomic<int64_t> handed {0};
    // The bytes given to the kernel so far; the rawmidi device's buffer may still hold some of
    // them, which a device that leaves then does not get.
    std::atomic<int64_t> written {0};
    std::atomic<bool> abandoned {false}; // the port or device left before the last byte was written
    // The rawmidi device is closed again: no more of the block will be written, or taken.
    std::atomic<bool> over {false};
    // Rawmidi: how long the device took for the whole block, in milliseconds, once it has.
    std::atomic<double> takenInMs {0};
    std::atomic<bool> stalled {false};   // the device took nothing more for longer than a piece may wait
    mutable std::atomic<bool> cancelled {false};
};

Q_DECLARE_METATYPE(DeliveryRoute)
