#pragma once

// The kernel's output buffer of a USB MIDI device on Linux, which drops whatever does not fit
// at the moment it is sent, and the pace at which the device empties it.
namespace UsbMidiBuffer {

constexpr int bytes = 4096;
// A full-speed USB MIDI device drains the buffer by one 64-byte packet per 1 ms frame, 16
// four-byte USB-MIDI events of 3 SysEx bytes each.
constexpr double drainBytesPerMs = 48.0;
// A device may take less: a bootloader that stops to write its flash. A large block sent through
// the sequencer goes at two thirds of the nominal rate unless the user's settings say otherwise.
constexpr double safeBytesPerMs = drainBytesPerMs * 2 / 3;

// A pace the sequencer may be given for a large block: above nothing, and no faster than the
// device can possibly take.
constexpr bool isPace(double bytesPerMs)
{
    return bytesPerMs > 0 && bytesPerMs <= drainBytesPerMs;
}

}
