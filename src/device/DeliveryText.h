#pragma once

#include "ports/Delivery.h"

#include <QString>

// How a block went to the N-Plank, in words for the musician: the window and the companion say
// it alike.
namespace DeliveryText {

// A rate in bytes per millisecond, as the texts give it: "32", "21.3".
QString rate(double bytesPerMs);
// "through its MIDI device hw:2,0,0, at the N-Plank's own pace"; "through the MIDI sequencer,
// paced at 32 bytes/ms".
QString how(const DeliveryRoute &route);
// Why a block went through the sequencer: "another program is using the N-Plank's MIDI device
// hw:2,0,0"; empty for the rawmidi device.
QString why(const DeliveryRoute &route);

}
