/*
 * Admits one identity reply per opened request, counting the others it refuses.
 */
#include "device/IdentityExchange.h"

#include "device/IdentityReply.h"

void IdentityExchange::open()
{
    awaiting = true;
}

bool IdentityExchange::admits(const MidiMessage &message)
{
    if (!message.isSysEx() || !IdentityReply::read(message.getSysExData(), message.getSysExDataSize()))
        return true;
    // The atomic swap closes the exchange, so only one reply passes.
    if (awaiting.exchange(false))
        return true;
    ++ignored;
    return false;
}

quint64 IdentityExchange::takeIgnored()
{
    return ignored.exchange(0);
}
