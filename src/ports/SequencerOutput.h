#pragma once

#include <cstddef>
#include <mutex>
#include <string>

struct _snd_seq;

// Our own client of the Linux MIDI service (the ALSA sequencer), for what JUCE cannot send:
// - A SysEx message larger than the kernel's 4 KB output buffer of a USB MIDI device. JUCE sends
//   a message as one event, which the kernel drops once it does not fit; the sequencer passes a
//   message split over several SysEx events to the device as one byte stream, so this sends it
//   in pieces that fit, each as an event of its own.
// - A status byte to JUCE's own input ports (see endIncomingSysEx).
// The client is opened on first use; where there is no sequencer, every send fails. Safe to use
// from any thread.
class SequencerOutput
{
public:
    SequencerOutput() = default;
    ~SequencerOutput();
    SequencerOutput(const SequencerOutput &) = delete;
    SequencerOutput &operator=(const SequencerOutput &) = delete;

    // Sends the bytes unchanged, as one SysEx event, to the port with JUCE's identifier
    // "client-port". They may be a whole message or any piece of one.
    bool sendSysExPiece(const std::string &identifier, const unsigned char *data, size_t size);

    // JUCE 7.0.5 gathers an incoming SysEx message in one buffer, shared by all its inputs, and
    // keeps it until a status byte other than F7 or a real-time byte arrives; the buffer never
    // shrinks. A Tune Request (F6) sent to JUCE's own input makes it drop what it has gathered,
    // and the rest of that message, having no F0, is thrown away as stray data bytes.
    bool endIncomingSysEx();

private:
    bool open();
    // The first input port of JUCE's client in this process, as client and port; false if none.
    bool findJuceInput(int &client, int &port);
    bool sendDirect(void *event, int client, int port);

    std::mutex mutex;
    _snd_seq *handle = nullptr;
    int sourcePort = -1;
    bool tried = false;
};
