/*
 * Turns a delivery route into the musician's words: how turns the route's path and rate into a
 * phrase, why looks up its refusal in a fixed table and fills in the device and the system's error
 * text, and rate formats the numbers both use.
 */
#include "device/DeliveryText.h"

#include <cstring>

namespace {

using Refusal = DeliveryRoute::Refusal;

struct RefusalText
{
    Refusal refusal;
    const char *text; // %1: the rawmidi device, %2: the system's reason
};

// Each refusal is matched to its text by a linear search in why, so a refusal without an entry
// here yields an empty reason.
const RefusalText kRefusalTexts[] = {
    {Refusal::NoRawMidi, "the N-Plank's port is not a sound card's: it has no MIDI device to write to"},
    {Refusal::InUse, "another program is using the N-Plank's MIDI device %1 (a desktop's MIDI bridge, say)"},
    {Refusal::StillSending, "the port was still sending to the N-Plank"},
    {Refusal::CannotOpen, "the N-Plank's MIDI device %1 cannot be opened: %2"},
};

}

QString DeliveryText::rate(double bytesPerMs)
{
    // Three significant digits: 21.333 gives "21.3", 32.0 gives "32".
    return QString::number(bytesPerMs, 'g', 3);
}

QString DeliveryText::how(const DeliveryRoute &route)
{
    if (route.path == DeliveryRoute::Path::Sequencer)
        return QString("through the MIDI sequencer, paced at %1 bytes/ms").arg(rate(route.bytesPerMs));
    // A rate of 0 or less means the rawmidi writer had no ceiling.
    if (route.bytesPerMs > 0)
        return QString("through its MIDI device %1, at most %2 bytes/ms").arg(route.device, rate(route.bytesPerMs));
    return QString("through its MIDI device %1, at the N-Plank's own pace").arg(route.device);
}

QString DeliveryText::why(const DeliveryRoute &route)
{
    for (const RefusalText &text : kRefusalTexts)
        if (text.refusal == route.refusal)
            return QString(text.text)
                .replace("%1", route.device)
                .replace("%2", QString::fromLocal8Bit(std::strerror(route.error)));
    return QString();
}
