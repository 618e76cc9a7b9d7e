/*
 * Recognises the N-Plank's messages and builds its identity reply from one shared header table,
 * and cuts a byte stream into whole MIDI messages; the reader keeps an unfinished message between
 * calls, so a message split across reads still comes out whole.
 */
#include "controllerProtocol.h"

#include <algorithm>

namespace ControllerProtocol {

namespace {

const uint8_t kHeader[] = {0x00, 0x01, 0x5F, 0x7A, 0x1A, 0x00};
constexpr uint8_t kPresetCommand = 0x01;

bool isComplete(const Bytes &message)
{
    // Only called with a non-empty message whose first byte is a status byte.
    const uint8_t status = message.front();
    if (status == 0xF0)
        return message.back() == 0xF7;
    const uint8_t kind = status & 0xF0;
    // Program change (C0) and channel pressure (D0) carry one data byte; every other channel
    // message here is taken to carry two.
    return message.size() == ((kind == 0xC0 || kind == 0xD0) ? 2u : 3u);
}

}

const Bytes &identityRequest()
{
    static const Bytes request {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    return request;
}

Bytes identityReply(Mode mode, const Version &version)
{
    return {0xF0, 0x7E, 0x7F, 0x06, 0x02,
            kHeader[0], kHeader[1], kHeader[2], // manufacturer
            kHeader[4], mode,                   // family; its high byte is the mode
            0x00, 0x00,                         // model
            0x00, 0x00, 0x00, version[0],       // version, continued below
            version[1], version[2], 0xF7};
}

bool isPreset(const Bytes &message)
{
    // The header sits at indices 1 to 6, after F0, and the command at 7, so at least nine bytes
    // are needed.
    return message.size() > 8 && std::equal(std::begin(kHeader), std::end(kHeader), message.begin() + 1)
        && message[7] == kPresetCommand;
}

void MessageReader::read(const uint8_t *bytes, size_t size, const std::function<void(const Bytes &message)> &complete)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = bytes[i];
        // F7 is a status byte too, but it closes a pending SysEx instead of starting over.
        const bool endsSysEx = byte == 0xF7 && !pending.empty() && pending.front() == 0xF0;
        // Any other status byte drops an unfinished message; a data byte with nothing pending is
        // lost.
        if ((byte & 0x80) && !endsSysEx)
            pending.assign(1, byte);
        else if (!pending.empty())
            pending.push_back(byte);
        if (!pending.empty() && isComplete(pending)) {
            complete(pending);
            pending.clear();
        }
    }
}

}
