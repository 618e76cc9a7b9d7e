#pragma once

// The made-up firmware files the tests and the simulated controller share. They are never the
// maker's files and must never reach a real controller.
//
// Every message opens with the controller's raw header F0 00 01 5F 7A 1A 00 and a command byte.
// The enter-bootloader file is one message with command 0x40. The firmware file is a run of
// block messages with command 0x41:
//   F0 00 01 5F 7A 1A 00 41 indexHigh indexLow countHigh countLow payload... check F7
// index and count are 14-bit numbers in two 7-bit bytes, the payload is 7-bit data and check is
// the 7-bit sum of every byte from indexHigh to the end of the payload, so a bootloader can tell
// a whole, byte-exact file from a truncated or damaged one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TestFirmware {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kEnterBootloaderCommand = 0x40;
constexpr uint8_t kBlockCommand = 0x41;
constexpr size_t kHeaderSize = 8;        // F0, six header bytes, command
constexpr size_t kBlockOverhead = 14;    // header, index, count, check, F7

Bytes enterBootloader();

// A firmware file of at least totalBytes, made of blocks of messageBytes each.
Bytes image(size_t totalBytes, size_t messageBytes = 256);

bool hasCommand(const Bytes &message, uint8_t command);

struct Block
{
    int index = -1;
    int count = 0;
    bool intact = false;
};
Block readBlock(const Bytes &message);

// A bootloader's reading of a firmware file as its block messages arrive: it takes the blocks
// in order, each intact; block 0 starts the file over, and so does a block out of place.
class Receiver
{
public:
    enum class Result { Taken, Rejected, Complete };

    Result take(const Bytes &message);
    void startOver();
    // The block messages taken since block 0, back to back: after Complete, the whole file.
    const Bytes &taken() const { return file; }

private:
    int nextBlock = 0;
    Bytes file;
};

}
