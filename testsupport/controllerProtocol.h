#pragma once

// What an N-Plank answers and how it reads its input, shared by the simulated controller on the
// virtual sequencer and the gadget controller on the real kernel's USB MIDI gadget.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ControllerProtocol {

using Bytes = std::vector<uint8_t>;
using Version = std::array<uint8_t, 3>;

enum Mode : uint8_t { Application = 0, Bootloader = 1 };

// The firmware the made-up firmware files install.
constexpr Version kNewFirmwareVersion {1, 0, 0};

// F0 7E 7F 06 01 F7, the MIDI identity request to every device.
const Bytes &identityRequest();
// The 19-byte identity reply: the N-Plank's manufacturer identifier and family, the mode in the
// family's high byte (data byte 8) and the version at data bytes 14 to 16.
Bytes identityReply(Mode mode, const Version &version);
// A preset message: the controller's raw header and the preset command.
bool isPreset(const Bytes &message);

// Reads complete messages out of a byte stream that arrives in pieces: SysEx and channel
// messages, each from its status byte on; bytes without a status byte before them are dropped.
class MessageReader
{
public:
    void read(const uint8_t *bytes, size_t size, const std::function<void(const Bytes &message)> &complete);

private:
    Bytes pending;
};

}
