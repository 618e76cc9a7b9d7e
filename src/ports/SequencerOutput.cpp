/*
 * Sends SysEx pieces and Tune Requests through a sequencer client of its own, which is opened on
 * the first send with the mutex held. Each public send locks the mutex, opens the client if
 * needed, fills one event and hands it straight to its destination without a queue. A failed open
 * is remembered through `tried`, so every later send fails at once instead of trying again.
 */
#include "ports/SequencerOutput.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// JUCE names its sequencer client after the application (JUCE_ALSA_MIDI_NAME).
const char kJuceClientName[] = JUCE_ALSA_MIDI_NAME;
// The suffix keeps this client's name different from JUCE's, so findJuceInput, which compares the
// whole name, never picks this client.
const char kClientName[] = JUCE_ALSA_MIDI_NAME " SysEx";

// Reads "client-port", so "20-0" gives client 20 and port 0. It fails when the client part has no
// digits or no '-' after it, or when anything follows the port's digits, as in "20-0x".
bool parseIdentifier(const std::string &identifier, int &client, int &port)
{
    char *end = nullptr;
    client = int(std::strtol(identifier.c_str(), &end, 10));
    if (end == identifier.c_str() || *end != '-')
        return false;
    const char *portText = end + 1;
    port = int(std::strtol(portText, &end, 10));
    return end != portText && *end == '\0';
}

}

SequencerOutput::~SequencerOutput()
{
    if (handle)
        snd_seq_close(handle);
}

// Called with the mutex held.
bool SequencerOutput::open()
{
    if (tried)
        return handle;
    tried = true;
    // The client is opened for output only. The handle is reset to null on failure, so the
    // destructor and later calls both see that there is no client.
    if (snd_seq_open(&handle, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
        handle = nullptr;
        return false;
    }
    snd_seq_set_client_name(handle, kClientName);
    // No subscription capability: no port listing shows it, and nobody connects to it.
    sourcePort = snd_seq_create_simple_port(handle, "out", SND_SEQ_PORT_CAP_READ, SND_SEQ_PORT_TYPE_APPLICATION);
    // No event can be sent without a source port, so the client is closed again; because tried is
    // already set, it is never reopened.
    if (sourcePort < 0) {
        snd_seq_close(handle);
        handle = nullptr;
    }
    return handle;
}

bool SequencerOutput::sendDirect(void *event, int client, int port)
{
    auto *seqEvent = static_cast<snd_seq_event_t *>(event);
    snd_seq_ev_set_source(seqEvent, sourcePort);
    snd_seq_ev_set_dest(seqEvent, client, port);
    // Direct delivery skips the sequencer's queue and timestamps, so the event is passed on at
    // once.
    snd_seq_ev_set_direct(seqEvent);
    return snd_seq_event_output_direct(handle, seqEvent) >= 0;
}

bool SequencerOutput::sendSysExPiece(const std::string &identifier, const unsigned char *data, size_t size)
{
    int client = 0, port = 0;
    // An identifier that is not in client-port form fails before the client is opened or the mutex
    // is taken.
    if (!parseIdentifier(identifier, client, port))
        return false;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!open())
        return false;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // The const_cast is needed only because the setter takes a non-const pointer. The event points
    // at the caller's bytes and does not own them.
    snd_seq_ev_set_sysex(&event, static_cast<unsigned>(size), const_cast<unsigned char *>(data));
    return sendDirect(&event, client, port);
}

bool SequencerOutput::endIncomingSysEx()
{
    const std::lock_guard<std::mutex> lock(mutex);
    int client = 0, port = 0;
    if (!open() || !findJuceInput(client, port))
        return false;
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // A Tune Request carries no data, so the cleared event needs only its type.
    event.type = SND_SEQ_EVENT_TUNE_REQUEST;
    return sendDirect(&event, client, port);
}

// JUCE's client is the one of this process that carries JUCE's name; its input ports are the
// ones others may write to.
bool SequencerOutput::findJuceInput(int &client, int &port)
{
    snd_seq_client_info_t *clientInfo = nullptr;
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_t *portInfo = nullptr;
    snd_seq_port_info_alloca(&portInfo);
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(handle, clientInfo) >= 0) {
        // Matching the pid as well as the name skips JUCE clients of other processes that run the
        // same application.
        if (snd_seq_client_info_get_pid(clientInfo) != getpid()
            || std::string(snd_seq_client_info_get_name(clientInfo)) != kJuceClientName)
            continue;
        client = snd_seq_client_info_get_client(clientInfo);
        snd_seq_port_info_set_client(portInfo, client);
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(handle, portInfo) >= 0) {
            // The first port with write capability, in the sequencer's listing order, is the one
            // taken.
            if (snd_seq_port_info_get_capability(portInfo) & SND_SEQ_PORT_CAP_WRITE) {
                port = snd_seq_port_info_get_port(portInfo);
                return true;
            }
        }
    }
    return false;
}
