#include "ports/RawMidiOutput.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr int kPortsPerDevice = 32;
// Written at a time, and the room the writer waits for: small against the kernel's 4 KB buffer,
// so that it stays topped up.
constexpr size_t kPieceBytes = 512;
// The longest a wait lasts before the writer looks whether the block has been given up.
constexpr int kLookMs = 20;

}

QString RawMidiOutput::deviceFor(int card, int port)
{
    return QString("hw:%1,%2,%3").arg(card).arg(port / kPortsPerDevice).arg(port % kPortsPerDevice);
}

std::unique_ptr<RawMidiOutput> RawMidiOutput::open(const QString &device, int &error)
{
    snd_rawmidi_t *handle = nullptr;
    // Without the non-blocking open, the kernel would wait for a device that someone else holds.
    error = snd_rawmidi_open(nullptr, &handle, device.toUtf8().constData(), SND_RAWMIDI_NONBLOCK);
    if (error < 0)
        return nullptr;
    return std::unique_ptr<RawMidiOutput>(new RawMidiOutput(handle));
}

RawMidiOutput::RawMidiOutput(_snd_rawmidi *handle)
    : handle(handle)
{
    snd_rawmidi_params_t *params = nullptr;
    snd_rawmidi_params_alloca(&params);
    snd_rawmidi_params_current(handle, params);
    bufferBytes = snd_rawmidi_params_get_buffer_size(params);
    // The writer is woken when a whole piece fits, not for every byte that leaves.
    wakeWhenRoomFor(kPieceBytes);
}

// The kernel tells a writer that polls when the buffer has room for that many bytes: less than
// the whole buffer, which alsa-lib refuses by stopping the program.
void RawMidiOutput::wakeWhenRoomFor(size_t bytes)
{
    bytes = std::min(bytes, bufferBytes - 1);
    snd_rawmidi_params_t *params = nullptr;
    snd_rawmidi_params_alloca(&params);
    snd_rawmidi_params_current(handle, params);
    snd_rawmidi_params_set_avail_min(handle, params, bytes);
    snd_rawmidi_params(handle, params);
}

RawMidiOutput::~RawMidiOutput()
{
    stopping = true;
    if (writer.joinable())
        writer.join();
    if (handle)
        snd_rawmidi_close(handle);
}

void RawMidiOutput::start(std::vector<unsigned char> bytes, std::shared_ptr<Delivery> delivery, const DeliveryPace &pace,
                          std::function<void()> finished)
{
    block = std::move(bytes);
    this->delivery = std::move(delivery);
    this->pace = pace;
    this->finished = std::move(finished);
    writer = std::thread([this] { run(); });
}

bool RawMidiOutput::givenUp() const
{
    return stopping || delivery->cancelled;
}

void RawMidiOutput::run()
{
    started = lastTaken = Clock::now();
    if (write())
        waitUntilTaken();
    // Stopped from outside, not given up by the one waiting: the port has gone, before the last
    // byte was written. A device that leaves with every byte written has had what it was given.
    if (stopping && !delivery->cancelled && delivery->written < delivery->size)
        delivery->abandoned = true;
    snd_rawmidi_close(handle);
    handle = nullptr;
    delivery->over = true;
    finished();
}

// True once every byte is written.
bool RawMidiOutput::write()
{
    pollfd room {};
    snd_rawmidi_poll_descriptors(handle, &room, 1);
    size_t written = 0;
    while (written < block.size()) {
        if (givenUp())
            return false;
        size_t piece = std::min(kPieceBytes, block.size() - written);
        if (pace.rawMidiCeilingBytesPerMs > 0) {
            // At most one piece ahead of the ceiling's timetable.
            const double elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            const double allowed = elapsedMs * pace.rawMidiCeilingBytesPerMs + double(kPieceBytes) - double(written);
            if (allowed < 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            piece = std::min(piece, size_t(allowed));
        }
        const ssize_t taken = snd_rawmidi_write(handle, block.data() + written, piece);
        if (taken > 0) {
            written += size_t(taken);
            delivery->written = int64_t(written);
        } else if (taken == -EAGAIN) {
            unsigned short events = 0;
            if (poll(&room, 1, kLookMs) > 0)
                snd_rawmidi_poll_descriptors_revents(handle, &room, 1, &events);
        } else {
            delivery->abandoned = true;
            return false;
        }
        if (!noteTaken(written))
            return false;
    }
    return true;
}

// The bytes written are in the kernel's buffer or gone to the device; waits for the last of
// them to leave. A device that leaves meanwhile (one that restarts once it has its firmware)
// leaves the delivery short of the bytes it did not take, as far as the kernel told.
bool RawMidiOutput::waitUntilTaken()
{
    wakeWhenRoomFor(bufferBytes);
    pollfd empty {};
    snd_rawmidi_poll_descriptors(handle, &empty, 1);
    while (!givenUp()) {
        if (!noteTaken(block.size()))
            return false;
        if (delivery->handed == delivery->size) {
            delivery->takenInMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            return true;
        }
        poll(&empty, 1, kLookMs);
    }
    return false;
}

// Counts what the device has taken of the bytes written so far; false when the block must end:
// the device has gone, or has taken nothing for longer than a piece may wait.
bool RawMidiOutput::noteTaken(size_t written)
{
    snd_rawmidi_status_t *status = nullptr;
    snd_rawmidi_status_alloca(&status);
    if (snd_rawmidi_status(handle, status) < 0) {
        if (written < block.size())
            delivery->abandoned = true;
        return false;
    }
    const size_t queued = bufferBytes - std::min(bufferBytes, snd_rawmidi_status_get_avail(status));
    const int64_t taken = int64_t(written - std::min(written, queued));
    const Clock::time_point now = Clock::now();
    if (taken > delivery->handed) {
        delivery->handed = taken;
        lastTaken = now;
    } else if (now - lastTaken > std::chrono::milliseconds(pace.pieceWaitMs)) {
        delivery->stalled = true;
        return false;
    }
    return true;
}
