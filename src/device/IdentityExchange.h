#pragma once

#include "ports/MidiMessage.h"

#include <atomic>

// One identity reply for each identity request: the editor asks, and takes the first answer. A
// controller, or anything else on its port, that answers again or unasked is turned away on the
// MIDI service's receiving thread (MidiManager's incoming filter), before its replies can queue
// up behind one another. Opened on the main thread, read on the receiving thread.
class IdentityExchange
{
public:
    // A request is about to go out: its reply is awaited.
    void open();
    // From the receiving thread: false for an identity reply that no open exchange awaits; any
    // other message passes.
    bool admits(const MidiMessage &message);
    // Replies turned away since the last call.
    quint64 takeIgnored();

private:
    std::atomic<bool> awaiting {false};
    std::atomic<quint64> ignored {0};
};
