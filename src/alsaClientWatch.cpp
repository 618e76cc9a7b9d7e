/*
 * Opens an ALSA sequencer client for non-blocking input and connects a port of its own to the
 * System Announce port, so that exits of ports and clients queue up as events. takeDepartures
 * drains that queue into a list, which departed() matches against "client-port" identifiers;
 * clientName asks the sequencer directly. Without a handle, names come back empty and nothing has
 * departed.
 */
#include "alsaClientWatch.h"

#include <QStringList>

#include <alsa/asoundlib.h>

namespace {

constexpr int kSystemClient = 0;
constexpr int kAnnouncePort = 1;

// Exactly two integer parts: "20-0" gives client 20 and port 0, while "20", "20-0-1" and "a-0"
// fail.
bool parseIdentifier(const QString &identifier, int &client, int &port)
{
    const QStringList parts = identifier.split(QLatin1Char('-'));
    bool clientOk = false, portOk = false;
    if (parts.size() == 2) {
        client = parts[0].toInt(&clientOk);
        port = parts[1].toInt(&portOk);
    }
    return clientOk && portOk;
}

}

AlsaClientWatch::AlsaClientWatch()
{
    if (snd_seq_open(&handle, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        // A failed open leaves no handle, and every method then treats the service as absent.
        handle = nullptr;
        return;
    }
    snd_seq_set_client_name(handle, "N-Plank Editor port watch");
    // Writable by us only: no subscription capability, so no port listing shows it.
    const int port = snd_seq_create_simple_port(handle, "announcements", SND_SEQ_PORT_CAP_WRITE,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    // Without the port there is no subscription, and takeDepartures gets no announcements.
    if (port >= 0)
        snd_seq_connect_from(handle, port, kSystemClient, kAnnouncePort);
}

AlsaClientWatch::~AlsaClientWatch()
{
    if (handle)
        snd_seq_close(handle);
}

QString AlsaClientWatch::clientName(const QString &identifier) const
{
    int client = 0, port = 0;
    if (!handle || !parseIdentifier(identifier, client, port))
        return QString();
    snd_seq_client_info_t *info = nullptr;
    snd_seq_client_info_alloca(&info);
    // A client that has gone, or any other error, gives an empty name.
    if (snd_seq_get_any_client_info(handle, client, info) < 0)
        return QString();
    return QString::fromUtf8(snd_seq_client_info_get_name(info));
}

bool AlsaClientWatch::departed(const QString &identifier) const
{
    int client = 0, port = 0;
    if (!parseIdentifier(identifier, client, port))
        return false;
    // Port -1 stands for a whole client's exit, so it matches every port of that client.
    for (const Departure &d : departures)
        if (d.client == client && (d.port < 0 || d.port == port))
            return true;
    return false;
}

void AlsaClientWatch::takeDepartures()
{
    // Cleared first, so only the announcements read in this call count.
    departures.clear();
    if (!handle)
        return;
    snd_seq_event_t *event = nullptr;
    // In non-blocking mode the input returns an error once the queue is empty, which ends the
    // loop.
    while (snd_seq_event_input(handle, &event) >= 0) {
        if (event->type == SND_SEQ_EVENT_PORT_EXIT)
            departures.append({event->data.addr.client, event->data.addr.port});
        else if (event->type == SND_SEQ_EVENT_CLIENT_EXIT)
            departures.append({event->data.addr.client, -1});
    }
}
