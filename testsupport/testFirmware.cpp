/*
 * Builds and reads the made-up firmware messages. enterBootloader() and image() assemble messages
 * from the shared header, a command byte and, for blocks, the index, count, payload and a 7-bit
 * check, while hasCommand() and readBlock() parse them back. Receiver::take() passes each block
 * through readBlock() and keeps the messages only while they arrive intact and in order, so a
 * receiver verifies the same check that image() writes.
 */
#include "testFirmware.h"

#include <algorithm>

namespace TestFirmware {

namespace {

const uint8_t kHeader[] = {0xF0, 0x00, 0x01, 0x5F, 0x7A, 0x1A, 0x00};

Bytes messageStart(uint8_t command)
{
    Bytes message(std::begin(kHeader), std::end(kHeader));
    message.push_back(command);
    return message;
}

// Sums the bytes and keeps the low 7 bits, so the check is itself a valid data byte: bytes that
// sum to 300 give 300 & 0x7F = 44.
uint8_t checkOf(Bytes::const_iterator from, Bytes::const_iterator to)
{
    unsigned sum = 0;
    for (auto byte = from; byte != to; ++byte)
        sum += *byte;
    return sum & 0x7F;
}

}

Bytes enterBootloader()
{
    Bytes message = messageStart(kEnterBootloaderCommand);
    message.push_back(0xF7);
    return message;
}

Bytes image(size_t totalBytes, size_t messageBytes)
{
    const size_t payloadBytes = messageBytes - kBlockOverhead;
    // Rounds up so the file covers at least totalBytes: 65536 bytes in 256-byte messages gives 256
    // blocks, and 65537 gives 257. Every block carries the full payload, so the file can be longer
    // than asked.
    const int count = static_cast<int>((totalBytes + messageBytes - 1) / messageBytes);
    Bytes file;
    file.reserve(count * messageBytes);
    for (int index = 0; index < count; ++index) {
        Bytes block = messageStart(kBlockCommand);
        // Index and count are each split into a high and a low 7-bit byte: index 200 becomes 1,
        // 72.
        block.insert(block.end(), {uint8_t(index >> 7), uint8_t(index & 0x7F), uint8_t(count >> 7), uint8_t(count & 0x7F)});
        for (size_t i = 0; i < payloadBytes; ++i)
            block.push_back(static_cast<uint8_t>((index * 31 + i * 7) & 0x7F));
        // The check covers the bytes from indexHigh, at kHeaderSize, to the last payload byte, and
        // is computed before the check and F7 are appended.
        block.push_back(checkOf(block.begin() + kHeaderSize, block.end()));
        block.push_back(0xF7);
        file.insert(file.end(), block.begin(), block.end());
    }
    return file;
}

bool hasCommand(const Bytes &message, uint8_t command)
{
    // Compares the seven header bytes, then the command at index 7; the size test makes sure that
    // index exists.
    return message.size() > kHeaderSize && std::equal(std::begin(kHeader), std::end(kHeader), message.begin())
        && message[kHeaderSize - 1] == command;
}

Block readBlock(const Bytes &message)
{
    Block block;
    // Anything that is not a framed block of at least kBlockOverhead bytes comes back as the
    // default: index -1, count 0, not intact.
    if (!hasCommand(message, kBlockCommand) || message.size() < kBlockOverhead || message.back() != 0xF7)
        return block;
    block.index = (message[8] << 7) | message[9];
    block.count = (message[10] << 7) | message[11];
    const auto checkByte = message.end() - 2;
    // A block counts as intact only when its check matches and no byte between F0 and F7 has its
    // top bit set.
    block.intact = *checkByte == checkOf(message.begin() + kHeaderSize, checkByte)
        && std::all_of(message.begin() + 1, message.end() - 1, [](uint8_t b) { return b < 0x80; });
    return block;
}

Receiver::Result Receiver::take(const Bytes &message)
{
    const Block block = readBlock(message);
    // Block 0 always restarts the file, even partway through, so a sender can begin again without
    // a replug.
    if (block.index == 0)
        startOver();
    // A damaged, unreadable or out-of-order block discards everything taken so far, and the sender
    // must begin again from block 0.
    if (!block.intact || block.index != nextBlock) {
        startOver();
        return Result::Rejected;
    }
    file.insert(file.end(), message.begin(), message.end());
    // With count 3, blocks 0 and 1 return Taken and block 2 returns Complete. nextBlock goes back
    // to 0, but the file stays for taken() until the next block 0 or a rejection clears it.
    if (++nextBlock < block.count)
        return Result::Taken;
    nextBlock = 0;
    return Result::Complete;
}

void Receiver::startOver()
{
    nextBlock = 0;
    file.clear();
}

}
