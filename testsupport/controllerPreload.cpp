// Loaded with LD_PRELOAD into an unmodified program, this library replaces the ALSA sequencer
// with the virtual one and plugs in a simulated N-Plank, configured from the environment:
//   NPLANK_SIM_LAYOUT   "plain" (two ports "N-Plank"), "usb" ("N-Plank MIDI 1") or
//                       "usb-jack" ("N-Plank Keys"); unset: no controller
//   NPLANK_SIM_MODE     "application" (default) or "bootloader"
//   NPLANK_SIM_VERSION  the firmware version it reports, default "0.9.5"
//   NPLANK_SIM_RESTART_MS  how long it stays away when it restarts, default 300
//   NPLANK_SIM_LOG      a file that receives every message it gets, in hex, one a line
//   NPLANK_SIM_DRAIN    bytes per millisecond the kernel's 4 KB buffer in front of it drains,
//                       default 48 (a full-speed USB MIDI device); 0: no buffer
//   NPLANK_SIM_STALL    "BYTES:MS": once that buffer has taken BYTES bytes, it drains nothing
//                       for MS milliseconds
//   NPLANK_SIM_BLOCK_PAUSE_MS  its bootloader takes nothing more for that long after each
//                       firmware block, while it writes the block to its flash
//   NPLANK_SIM_RESTARTS_ON_BROKEN_FIRMWARE  "1": its bootloader restarts into itself when the
//                       last block of a file it had to reject in part has come
//   NPLANK_SIM_BRIDGE   "1": another program writes to its port through the sequencer, so its
//                       rawmidi device cannot be opened (a desktop's MIDI bridge)
//   NPLANK_SIM_SILENT   "1": it answers no identity request (a hung controller)
//   NPLANK_SIM_OTHER    the name of another USB MIDI device plugged in beside it (or alone);
//                       "N-Plank" makes it a second N-Plank
//   NPLANK_SIM_OTHER_VERSION  the firmware version that one reports, default NPLANK_SIM_VERSION
//   NPLANK_SIM_SERVICE  "off": there is no MIDI service at all, and so no device

#include "simulatedController.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kOtherDeviceClientId = 28; // the kernel's sequencer client for sound card 3

SimulatedController *controller = nullptr;
SimulatedController *otherDevice = nullptr;

std::string environment(const char *name, const char *fallback = "")
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

void readVersion(const char *variable, SimulatedController::Options &options)
{
    unsigned major = 0, minor = 9, patch = 5;
    if (std::sscanf(environment(variable, environment("NPLANK_SIM_VERSION", "0.9.5").c_str()).c_str(), "%u.%u.%u",
                    &major, &minor, &patch) == 3)
        options.version = {uint8_t(major), uint8_t(minor), uint8_t(patch)};
}

bool readOptions(SimulatedController::Options &options)
{
    const std::string layout = environment("NPLANK_SIM_LAYOUT");
    if (layout == "plain")
        options.layout = SimulatedController::Layout::SeparatePorts;
    else if (layout == "usb")
        options.layout = SimulatedController::Layout::UsbCable;
    else if (layout == "usb-jack")
        options.layout = SimulatedController::Layout::UsbJack;
    else
        return false;
    if (environment("NPLANK_SIM_MODE") == "bootloader")
        options.mode = SimulatedController::Bootloader;
    readVersion("NPLANK_SIM_VERSION", options);
    options.restartDelayMs = std::atoi(environment("NPLANK_SIM_RESTART_MS", "300").c_str());
    options.logPath = environment("NPLANK_SIM_LOG");
    options.kernelBytesPerMs = std::atof(environment("NPLANK_SIM_DRAIN", "48").c_str());
    std::sscanf(environment("NPLANK_SIM_STALL").c_str(), "%ld:%lf", &options.kernelStallAfterBytes,
                &options.kernelStallMs);
    options.blockPauseMs = std::atof(environment("NPLANK_SIM_BLOCK_PAUSE_MS", "0").c_str());
    options.bridged = environment("NPLANK_SIM_BRIDGE") == "1";
    options.restartsOnBrokenFirmware = environment("NPLANK_SIM_RESTARTS_ON_BROKEN_FIRMWARE") == "1";
    options.answersIdentity = environment("NPLANK_SIM_SILENT") != "1";
    return true;
}

SimulatedController *plugIn(const SimulatedController::Options &options)
{
    auto *device = new SimulatedController(options);
    device->plugIn();
    return device;
}

}

__attribute__((constructor)) static void plugInSimulatedController()
{
    if (environment("NPLANK_SIM_SERVICE") == "off") {
        VirtualSequencer::setAvailable(false);
        return;
    }
    const std::string other = environment("NPLANK_SIM_OTHER");
    if (!other.empty()) {
        SimulatedController::Options options;
        options.name = other;
        options.layout = SimulatedController::Layout::UsbCable;
        options.clientId = kOtherDeviceClientId;
        readVersion("NPLANK_SIM_OTHER_VERSION", options);
        otherDevice = plugIn(options);
    }
    SimulatedController::Options options;
    if (readOptions(options))
        controller = plugIn(options);
}

// The objects themselves stay: the program may still be closing ports.
__attribute__((destructor)) static void unplugSimulatedController()
{
    for (SimulatedController *device : {controller, otherDevice})
        if (device)
            device->unplug();
}
