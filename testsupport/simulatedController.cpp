/*
 * Runs a simulated controller as a sequencer client on its own thread. run() polls the client,
 * joins incoming events into complete messages and hands each to respond(), which logs it and then
 * handles identity requests, presets, the enter-bootloader command and firmware blocks. A restart
 * closes the ports on that same thread, waits out the delay and may reopen them, so nothing else
 * is read while it restarts. One mutex guards the options, logs, counters, firmware receiver and
 * client handle, and a method that calls another method that locks it releases it first. The
 * accessors copy their state under the lock for callers on other threads.
 */
#include "simulatedController.h"

#include "controllerProtocol.h"
#include "testFirmware.h"
#include "virtualSequencer.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kUsbClientId = 24;     // the kernel's sequencer client for sound card 2
constexpr size_t kEventLimit = 256;  // bytes per event from a USB MIDI device (the kernel's buffer)
// Poll timeout: run() gets back to its lock at least this often, so it notices quitting and a
// closed handle even when no event arrives.
constexpr int kPollMs = 10;

// The preset message: 561 bytes, the raw header at wire bytes 1 to 7, one header line at 8 to 15
// (data bytes 00 02 22 20 and their CRC), then 68 chunks of 7 data bytes and their high-bits byte.
constexpr size_t kPresetSize = 561;
// Wire offsets within the preset message. 16 plus 68 chunks of 8 bytes ends at 560, which leaves
// byte 560 for F7 in a 561-byte message, and 68 chunks unpack to 476 body bytes.
constexpr size_t kHeaderLineAt = 8;
constexpr size_t kBodyAt = 16;
constexpr size_t kBodyChunks = 68;
// kFirstSummed and kSumByte index the unpacked body: the sum covers body bytes 3 to 472 and is
// checked against body byte 473.
constexpr size_t kFirstSummed = 3;
constexpr size_t kSumByte = 473;
// Body bytes holding the high byte of a two-byte gain field: the sum counts only the low byte.
const size_t kGainHighBytes[] = {32, 41, 50, 58, 66, 74, 82, 425, 434, 443, 452, 461};

// MSB-first CRC-16 with polynomial 0x1021, starting at 0xFFFF, with no final inversion;
// checkPreset runs it over the first four unpacked bytes of the header line.
uint16_t crc16(const uint8_t *data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// Seven 7-bit bytes and a byte holding their eighth bits, the first byte's in bit 0.
SimulatedController::Bytes unpackChunks(const uint8_t *wire, size_t chunks)
{
    // Gives 7 bytes per chunk and moves 8 wire bytes on each time: a high-bits byte of 0x05 sets
    // bit 7 of the chunk's data bytes 0 and 2.
    SimulatedController::Bytes data;
    for (size_t c = 0; c < chunks; ++c, wire += 8)
        for (int i = 0; i < 7; ++i)
            data.push_back(static_cast<uint8_t>(wire[i] | (((wire[7] >> i) & 1) << 7)));
    return data;
}

void appendHexLine(const std::string &path, const SimulatedController::Bytes &message)
{
    // The file is opened in append mode for every message, so earlier lines are kept; if it cannot
    // be opened, the line is skipped without any error.
    if (FILE *file = std::fopen(path.c_str(), "a")) {
        for (size_t i = 0; i < message.size(); ++i)
            std::fprintf(file, i ? " %02X" : "%02X", message[i]);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

}

SimulatedController::SimulatedController(Options options)
    : options(std::move(options))
{
    // Without a positive drain rate no kernel buffer is modelled, and the stall and block-pause
    // options then have no effect.
    if (this->options.kernelBytesPerMs > 0) {
        buffer = std::make_shared<VirtualSequencer::KernelBuffer>(VirtualSequencer::KernelBuffer::kDefaultCapacity,
                                                                  this->options.kernelBytesPerMs);
        if (this->options.kernelStallAfterBytes >= 0)
            buffer->stallAfter(this->options.kernelStallAfterBytes, this->options.kernelStallMs);
    }
}

SimulatedController::~SimulatedController()
{
    // unplug() stops the thread and closes the client before the stream encoder is freed.
    unplug();
    if (streamEncoder)
        snd_midi_event_free(streamEncoder);
}

std::string SimulatedController::portName() const
{
    switch (options.layout) {
    case Layout::UsbCable:
        return options.name + " MIDI 1";
    case Layout::UsbJack:
        return options.name + " " + options.jackName;
    case Layout::SeparatePorts:
        break;
    }
    return options.name;
}

bool SimulatedController::plugIn()
{
    std::lock_guard<std::mutex> lock(mutex);
    // A running thread counts as plugged in, so a second call leaves the ports and the received
    // firmware as they are.
    if (thread.joinable())
        return true;
    if (!openPorts())
        return false;
    quitting = false;
    // A replug starts any half-received firmware file over.
    firmware.startOver();
    thread = std::thread([this] { run(); });
    return true;
}

void SimulatedController::unplug()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that run()'s wait, and any wait in restartAs() or
        // waitUntilTaken(), sees it when woken.
        quitting = true;
    }
    wake.notify_all();
    // The thread is joined without the mutex, which run() and respond() need in order to finish.
    // The ports close only afterwards, so the thread never reads from a closed client.
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> lock(mutex);
    closePorts();
}

// Called with the mutex held.
bool SimulatedController::openPorts()
{
    const bool usb = options.layout != Layout::SeparatePorts;
    const int clientId = options.clientId >= 0 ? options.clientId : (usb ? kUsbClientId : -1);
    if (VirtualSequencer::openClient(&handle, options.name, clientId, usb) < 0)
        return false;
    // Non-blocking, so run()'s input loop ends when the queue is empty instead of waiting for the
    // next event.
    snd_seq_nonblock(handle, 1);
    const unsigned type = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT;
    const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    const std::string name = portName();
    // The USB layouts use one duplex port for both directions; the separate layout gets a
    // write-only port and a read-only port under the same name.
    if (usb) {
        receivePort = sendPort = snd_seq_create_simple_port(handle, name.c_str(),
                                                            writable | readable | SND_SEQ_PORT_CAP_DUPLEX, type);
    } else {
        receivePort = snd_seq_create_simple_port(handle, name.c_str(), writable, type);
        sendPort = snd_seq_create_simple_port(handle, name.c_str(), readable, type);
    }
    // The modelled kernel buffer sits only in front of the receiving port, so messages from the
    // computer are throttled and messages to it are not.
    if (buffer)
        VirtualSequencer::attachKernelBuffer(handle, receivePort, buffer);
    // The bridge is a second client connected to the receiving port; if it cannot be opened, the
    // controller still comes up without it.
    if (options.bridged && VirtualSequencer::openClient(&bridge, "Midi Bridge", -1, false) == 0) {
        const int bridgePort = snd_seq_create_simple_port(bridge, "to devices", SND_SEQ_PORT_CAP_READ,
                                                          SND_SEQ_PORT_TYPE_APPLICATION);
        snd_seq_connect_to(bridge, bridgePort, snd_seq_client_id(handle), receivePort);
    }
    present = true;
    return true;
}

// Called with the mutex held.
void SimulatedController::closePorts()
{
    // Closing the client removes its ports. handle becomes null, so run() waits instead of
    // polling.
    if (bridge)
        snd_seq_close(bridge);
    bridge = nullptr;
    if (handle)
        snd_seq_close(handle);
    handle = nullptr;
    receivePort = sendPort = -1;
    present = false;
}

void SimulatedController::run()
{
    pthread_setname_np(pthread_self(), threadName);
    snd_midi_event_t *decoder = nullptr;
    snd_midi_event_new(kEventLimit, &decoder);
    snd_midi_event_no_status(decoder, 1);
    // The decoder writes every message with its status byte.
    ControllerProtocol::MessageReader reader;
    std::vector<uint8_t> buffer;

    for (;;) {
        pollfd descriptor {};
        {
            std::unique_lock<std::mutex> lock(mutex);
            // Gone for good after a restart: nothing more to hear until unplugged.
            wake.wait(lock, [this] { return quitting || handle; });
            if (quitting)
                break;
            // Only the descriptor is fetched under the lock; the poll runs without it, so other
            // threads can use the accessors in the meantime.
            snd_seq_poll_descriptors(handle, &descriptor, 1, POLLIN);
        }
        if (poll(&descriptor, 1, kPollMs) <= 0)
            continue;

        snd_seq_event_t *event = nullptr;
        // handle is checked again on each pass because respond() may restart the controller and
        // close the client inside this loop.
        while (handle && snd_seq_event_input(handle, &event) >= 0) {
            // A variable-length event such as SysEx needs room for its data plus a margin, so a
            // 256-byte SysEx piece gets 272 bytes; any other event fits in 64.
            const size_t room = snd_seq_ev_is_variable(event) ? event->data.ext.len + 16 : 64;
            buffer.resize(room);
            const long size = snd_midi_event_decode(decoder, buffer.data(), static_cast<long>(room), event);
            if (size > 0)
                reader.read(buffer.data(), size_t(size), [this](const Bytes &message) { respond(message); });
        }
    }
    snd_midi_event_free(decoder);
}

void SimulatedController::respond(const Bytes &message)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Every message is logged before it is dispatched, including one that then triggers a restart.
    log.push_back(message);
    if (!options.logPath.empty())
        appendHexLine(options.logPath, message);
    // The checks run in this order; a message that matches none of them, or a command meant for
    // the other mode, is only logged.
    if (message == ControllerProtocol::identityRequest()) {
        ++requestCount;
        if (!options.answersIdentity)
            return;
        // Released before sending: identityReply() takes the mutex itself, and one thread cannot
        // lock a std::mutex twice.
        lock.unlock();
        sendMessage(identityReply());
        return;
    }
    if (ControllerProtocol::isPreset(message)) {
        presetLog.push_back(checkPreset(message));
        return;
    }
    if (options.mode == Application && TestFirmware::hasCommand(message, TestFirmware::kEnterBootloaderCommand)) {
        // Unlocked because restartAs() takes the mutex itself.
        lock.unlock();
        restartAs(Bootloader);
        return;
    }
    if (options.mode == Bootloader && TestFirmware::hasCommand(message, TestFirmware::kBlockCommand)) {
        lock.unlock();
        handleFirmwareBlock(message);
    }
}

SimulatedController::Bytes SimulatedController::identityReply() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return ControllerProtocol::identityReply(options.mode, options.version);
}

void SimulatedController::handleFirmwareBlock(const Bytes &message)
{
    using Result = TestFirmware::Receiver::Result;
    // An accepted last block restarts into the application; only a rejected last block with
    // restartsOnBrokenFirmware set restarts into the bootloader.
    Mode restartInto = Application;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Result result = firmware.take(message);
        // Each accepted block stops the buffer from draining for blockPauseMs, so bytes written
        // after it wait in the buffer meanwhile.
        if (result != Result::Rejected && buffer && options.blockPauseMs > 0)
            buffer->pause(options.blockPauseMs);
        if (result == Result::Rejected) {
            ++rejectedCount;
            const TestFirmware::Block block = TestFirmware::readBlock(message);
            // A rejection restarts nothing unless the option is set and the rejected message
            // carries the last index, for example block 255 of 256.
            if (!options.restartsOnBrokenFirmware || block.index != block.count - 1)
                return;
            restartInto = Bootloader;
        } else if (result == Result::Complete) {
            // Completion changes the version that the next identity reply reports.
            options.version = ControllerProtocol::kNewFirmwareVersion;
        } else {
            return;
        }
    }
    // Called after the lock is released because restartAs() takes it.
    restartAs(restartInto);
}

// Runs on the controller's own thread: its ports vanish, and return after the delay.
void SimulatedController::restartAs(Mode newMode)
{
    std::unique_lock<std::mutex> lock(mutex);
    // First waits, through waitUntilTaken(), for the bytes already buffered; only then do the
    // ports close.
    waitUntilTaken(lock);
    closePorts();
    // wait_for releases the mutex during the delay and returns true early only when unplug() sets
    // quitting; the mode then stays as it was and the ports stay closed.
    if (wake.wait_for(lock, std::chrono::milliseconds(options.restartDelayMs), [this] { return quitting; }))
        return;
    options.mode = newMode;
    ++restartCount;
    // If the controller does not come back, it stays absent, while mode() and restarts() still
    // show the restart.
    if (newMode == Bootloader ? options.returnsToBootloader : options.returnsWithNewFirmware)
        openPorts();
}

// The bytes in the kernel's buffer when it decides to restart reach the device before it can
// (the model hands them over as they are written); those written after it has decided do not
// hold it back: a writer that keeps the buffer full finds the device gone.
void SimulatedController::waitUntilTaken(std::unique_lock<std::mutex> &lock)
{
    if (!buffer)
        return;
    // Read once: with emptyAtMs at 105 and nowMs at 100, the loop waits about 5 ms, and later
    // writes do not move that point.
    const double emptyAtMs = buffer->emptyAtMs();
    while (!quitting) {
        const double leftMs = emptyAtMs - VirtualSequencer::KernelBuffer::nowMs();
        if (leftMs <= 0)
            return;
        // wait_for releases the mutex and may wake early, from unplug() or spuriously, so the time
        // left is worked out again on each pass.
        wake.wait_for(lock, std::chrono::duration<double, std::milli>(leftMs));
    }
}

void SimulatedController::sendMessage(const Bytes &message)
{
    snd_midi_event_t *encoder = nullptr;
    // A fresh encoder for each message carries no half-encoded bytes from earlier calls; if none
    // can be made, the message is dropped.
    if (snd_midi_event_new(kEventLimit, &encoder) < 0)
        return;
    send(encoder, message);
    snd_midi_event_free(encoder);
}

void SimulatedController::sendStream(const Bytes &bytes)
{
    // Created on first use and kept until destruction, so the unfinished bytes of one call carry
    // into the next.
    if (!streamEncoder && snd_midi_event_new(kEventLimit, &streamEncoder) < 0)
        return;
    send(streamEncoder, bytes);
}

// The encoder keeps what it has not yet sent for the next call.
void SimulatedController::send(snd_midi_event_t *encoder, const Bytes &bytes)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    const uint8_t *next = bytes.data();
    long left = static_cast<long>(bytes.size());
    while (left > 0) {
        // The encoder takes the bytes it needs and reports how many. It emits an event once a
        // message completes or its kEventLimit-byte buffer fills, so a 600-byte SysEx leaves as
        // pieces of 256, 256 and 88.
        const long used = snd_midi_event_encode(encoder, next, left, &event);
        if (used <= 0)
            break;
        next += used;
        left -= used;
        // SND_SEQ_EVENT_NONE means the encoder is still collecting a message, so the remaining
        // bytes are fed on.
        if (event.type == SND_SEQ_EVENT_NONE)
            continue;
        snd_seq_ev_set_source(&event, sendPort);
        // Sent directly to every subscriber of the sending port, without a queue.
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(handle, &event);
        // Cleared so that no field of this event carries into the next one.
        snd_seq_ev_clear(&event);
    }
}

SimulatedController::Preset SimulatedController::checkPreset(const Bytes &message)
{
    Preset preset;
    preset.message = message;
    // The checks stop at the first failure, and body stays empty unless the header line CRC
    // passes; a 560-byte message yields the fault "length 560".
    if (message.size() != kPresetSize) {
        preset.fault = "length " + std::to_string(message.size());
        return preset;
    }
    if (message.front() != 0xF0 || message.back() != 0xF7
        || std::any_of(message.begin() + 1, message.end() - 1, [](uint8_t b) { return b >= 0x80; })) {
        preset.fault = "framing";
        return preset;
    }
    const Bytes line = unpackChunks(&message[kHeaderLineAt], 1);
    // The header line unpacks to 7 bytes: its first four are checked against bytes 4 and 5 read as
    // a big-endian CRC.
    if (crc16(line.data(), 4) != ((line[4] << 8) | line[5])) {
        preset.fault = "header line CRC";
        return preset;
    }
    preset.body = unpackChunks(&message[kBodyAt], kBodyChunks);
    unsigned sum = 0;
    for (size_t i = kFirstSummed; i < kSumByte; ++i)
        if (std::find(std::begin(kGainHighBytes), std::end(kGainHighBytes), i) == std::end(kGainHighBytes))
            sum += preset.body[i];
    // Only the low 8 bits of the sum are compared: a sum of 0x1234 must match a body byte of 0x34.
    if ((sum & 0xFF) != preset.body[kSumByte])
        preset.fault = "sum byte";
    return preset;
}

std::vector<SimulatedController::Bytes> SimulatedController::received() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy, so the caller can read it while the thread keeps appending.
    return log;
}

int SimulatedController::identityRequests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return requestCount;
}

std::vector<SimulatedController::Preset> SimulatedController::presets() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return presetLog;
}

SimulatedController::Mode SimulatedController::mode() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return options.mode;
}

std::string SimulatedController::version() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Joins the three version bytes with dots: the default {0, 9, 5} reads "0.9.5".
    return std::to_string(options.version[0]) + "." + std::to_string(options.version[1]) + "."
        + std::to_string(options.version[2]);
}

int SimulatedController::restarts() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return restartCount;
}

int SimulatedController::rejectedFirmware() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return rejectedCount;
}

bool SimulatedController::isPresent() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return present;
}
