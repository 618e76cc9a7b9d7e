#pragma once

// A simulated N-Plank: a client of the virtual sequencer with the controller's ports, run on its
// own thread, answering as a real controller does:
// - the identity request F0 7E 7F 06 01 F7 gets a 19-byte identity reply carrying its mode byte
//   (data byte 8: 0 application, 1 bootloader) and its version (data bytes 14 to 16);
// - every preset message is recorded and checked (length, framing, header line CRC, sum byte);
// - the enter-bootloader message makes it leave (its ports vanish) and return in bootloader mode
//   after the restart delay; a whole, byte-exact firmware file in bootloader mode makes it leave
//   and return running version 1.0.0; a truncated or damaged one keeps it in the bootloader.
//   Its bootloader takes the blocks in order; block 0 starts the file over, and so does a replug.
//   It restarts only once it has taken every byte in front of it when it decides to.
// Behind a kernel buffer, its card's rawmidi device ("hw:C,0,0" for client 16 + 4 * C) can be
// written to as well, while no other program writes to its port.
// Messages to the computer leave in events of at most 256 bytes, as the kernel's USB MIDI driver
// sends them.

#include "controllerProtocol.h"
#include "testFirmware.h"
#include "virtualSequencer.h"

#include <alsa/asoundlib.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SimulatedController
{
public:
    using Bytes = std::vector<uint8_t>;

    enum class Layout {
        SeparatePorts, // an input and an output port, both named "N-Plank" (as macOS names them)
        UsbCable,      // Linux: client "N-Plank" (kernel client 24), one duplex port "N-Plank MIDI 1"
        UsbJack,       // Linux, with a named USB jack: one duplex port "N-Plank <jack name>"
    };
    using Mode = ControllerProtocol::Mode;
    static constexpr Mode Application = ControllerProtocol::Application;
    static constexpr Mode Bootloader = ControllerProtocol::Bootloader;

    struct Options
    {
        std::string name = "N-Plank"; // another name makes it stand for another device
        int clientId = -1;            // -1: 24 for the USB layouts, else the lowest free user id
        Layout layout = Layout::SeparatePorts;
        std::string jackName = "Keys";
        Mode mode = Application;
        std::array<uint8_t, 3> version {0, 9, 5};
        int restartDelayMs = 300;
        // Whether it comes back after restarting into its bootloader, and with the new firmware.
        bool returnsToBootloader = true;
        bool returnsWithNewFirmware = true;
        std::string logPath; // when set, every message received is appended there in hex, one a line
        // Behind a modelled kernel output buffer that drains at this rate; 0: none.
        double kernelBytesPerMs = 0;
        // With the buffer: once it has taken this many bytes, it drains nothing for
        // kernelStallMs (VirtualSequencer::KernelBuffer::stallAfter); -1: never.
        long kernelStallAfterBytes = -1;
        double kernelStallMs = 0;
        // With the buffer: its bootloader takes nothing more for this long after each firmware
        // block it has read, while it writes the block to its flash.
        double blockPauseMs = 0;
        // When its bootloader has read the last block of a file that it had to reject in part, it
        // restarts into its bootloader again rather than waiting for the file once more.
        bool restartsOnBrokenFirmware = false;
        // Another program (a desktop's MIDI bridge) writes to its port through the sequencer, so
        // its rawmidi device cannot be opened.
        bool bridged = false;
        bool answersIdentity = true; // false: a hung controller, the request goes unanswered
    };

    struct Preset
    {
        Bytes message;
        std::string fault;  // empty for a message that passes every check
        Bytes body;         // the 476 body bytes, unpacked
    };

    // The name of the thread each controller runs on, for telling its cost from the program's.
    static constexpr char threadName[] = "simulated-midi";

    explicit SimulatedController(Options options);
    ~SimulatedController();

    // The controller is plugged in (its ports appear) or pulled out (they vanish).
    bool plugIn();
    void unplug();

    Layout layout() const { return options.layout; }
    std::string portName() const;

    // Sends a message to the computer, as the controller would.
    void sendMessage(const Bytes &message);
    // Sends bytes that go on from those of the previous call, as one long message arrives over
    // time; the first call's bytes begin with their status byte.
    void sendStream(const Bytes &bytes);
    // Its answer to the identity request as things stand.
    Bytes identityReply() const;

    // What it has seen and where it is; safe to call from any thread. Every complete message is
    // recorded: SysEx and channel messages alike.
    std::vector<Bytes> received() const;
    int identityRequests() const;
    std::vector<Preset> presets() const;
    Mode mode() const;
    std::string version() const;
    int restarts() const;
    int rejectedFirmware() const;
    bool isPresent() const;
    // The modelled kernel buffer in front of its input, or nullptr.
    const VirtualSequencer::KernelBuffer *kernelBuffer() const { return buffer.get(); }

    static Preset checkPreset(const Bytes &message);

private:
    void run();
    bool openPorts();
    void closePorts();
    void respond(const Bytes &message);
    void handleFirmwareBlock(const Bytes &message);
    void restartAs(Mode newMode);
    void waitUntilTaken(std::unique_lock<std::mutex> &lock);
    void send(snd_midi_event_t *encoder, const Bytes &bytes);

    Options options;
    std::shared_ptr<VirtualSequencer::KernelBuffer> buffer;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool quitting = false;
    bool present = false;
    snd_seq_t *handle = nullptr;
    snd_seq_t *bridge = nullptr; // the other program's client, with bridged
    int receivePort = -1;
    int sendPort = -1;

    std::vector<Bytes> log;
    std::vector<Preset> presetLog;
    int requestCount = 0;
    int restartCount = 0;
    int rejectedCount = 0;
    TestFirmware::Receiver firmware;
    snd_midi_event_t *streamEncoder = nullptr;
};
