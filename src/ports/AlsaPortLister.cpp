/*
 * Keeps one ALSA sequencer client open, for input and without blocking, and gives it a private
 * port connected to the System Announce port. update() drains the announcements on that client and
 * records which clients or ports left. It reads the port lists again only when news came, or at
 * every call if the connection to the announce port failed. While no client could be opened,
 * update() retries open() once kRetryInterval has passed since the last try. Ports are named by
 * the identifier "client-port", which parseIdentifier() reads back.
 */
#include "ports/AlsaPortLister.h"

#include <QStringList>

#include <alsa/asoundlib.h>

namespace {

constexpr int kSystemClient = 0;
constexpr int kAnnouncePort = 1;

const char kClientName[] = "N-Plank Editor port watch";

constexpr std::chrono::seconds kRetryInterval {1};

QString identifierOf(int client, int port)
{
    // For example, client 24 and port 0 give "24-0".
    return QString("%1-%2").arg(client).arg(port);
}

// alsa-lib reports a failed open on stderr by itself; the port poll's retries stay silent.
void ignoreAlsaError(const char *, int, const char *, int, const char *, ...)
{
}

// Set once a program has silenced alsa-lib for good.
bool silencedForGood = false;

}

bool AlsaPortLister::parseIdentifier(const QString &identifier, int &client, int &port)
{
    // "24-0" gives client 24 and port 0, while "24" or "-1-0" (three parts) gives false; client
    // and port may already have been written when it returns false.
    const QStringList parts = identifier.split(QLatin1Char('-'));
    bool clientOk = false, portOk = false;
    if (parts.size() == 2) {
        client = parts[0].toInt(&clientOk);
        port = parts[1].toInt(&portOk);
    }
    return clientOk && portOk;
}

int AlsaPortLister::cardOf(int client) const
{
    snd_seq_client_info_t *clientInfo = nullptr;
    snd_seq_client_info_alloca(&clientInfo);
    // -1 without a handle or for a client the sequencer does not know.
    if (!handle || snd_seq_get_any_client_info(handle, client, clientInfo) < 0)
        return -1;
    return snd_seq_client_info_get_card(clientInfo);
}

AlsaPortLister::AlsaPortLister()
{
    open();
}

void AlsaPortLister::silenceLibraryErrors()
{
    silencedForGood = true;
    // The flag makes every later open() keep the silent handler instead of restoring alsa-lib's
    // default.
    snd_lib_error_set_handler(ignoreAlsaError);
}

AlsaPortLister::~AlsaPortLister()
{
    if (handle)
        snd_seq_close(handle);
}

void AlsaPortLister::open()
{
    // Stamped before the try, so a failed open waits a full interval before the next one.
    lastTry = std::chrono::steady_clock::now();
    // The silent handler is set only around snd_seq_open, so a failing poll retry prints nothing;
    // afterwards nullptr puts back alsa-lib's default handler.
    snd_lib_error_set_handler(ignoreAlsaError);
    const int opened = snd_seq_open(&handle, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (!silencedForGood)
        snd_lib_error_set_handler(nullptr);
    if (opened < 0) {
        // A null handle keeps reachesService() false and makes update() retry.
        handle = nullptr;
        return;
    }
    snd_seq_set_client_name(handle, kClientName);
    // Writable by us only: no subscription capability, so no port listing shows it.
    const int port = snd_seq_create_simple_port(handle, "announcements", SND_SEQ_PORT_CAP_WRITE,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    // If the port or the connection fails, update() rereads the ports every time instead of
    // waiting for news.
    hearsAnnouncements = port >= 0 && snd_seq_connect_from(handle, port, kSystemClient, kAnnouncePort) >= 0;
    readPorts();
}

void AlsaPortLister::update()
{
    // Cleared at every call, so departed() answers only for what this call read.
    departures.clear();
    if (!handle) {
        if (std::chrono::steady_clock::now() - lastTry >= kRetryInterval)
            open();
        return;
    }
    if (readAnnouncements() || !hearsAnnouncements)
        readPorts();
}

int AlsaPortLister::announcementDescriptor() const
{
    pollfd descriptor {};
    // Only a single descriptor is accepted; anything else means nothing to watch.
    if (!handle || !hearsAnnouncements || snd_seq_poll_descriptors(handle, &descriptor, 1, POLLIN) != 1)
        return -1;
    return descriptor.fd;
}

bool AlsaPortLister::departed(const QString &identifier) const
{
    int client = 0, port = 0;
    if (!parseIdentifier(identifier, client, port))
        return false;
    // A port of -1 marks a whole client leaving, which matches each of its ports.
    for (const Departure &d : departures)
        if (d.client == client && (d.port < 0 || d.port == port))
            return true;
    return false;
}

// True when anything was announced.
bool AlsaPortLister::readAnnouncements()
{
    bool heard = false;
    snd_seq_event_t *event = nullptr;
    // The handle does not block, so this returns negative once the queue is empty, which ends the
    // loop.
    while (snd_seq_event_input(handle, &event) >= 0) {
        heard = true;
        if (event->type == SND_SEQ_EVENT_PORT_EXIT)
            departures.append({event->data.addr.client, event->data.addr.port});
        else if (event->type == SND_SEQ_EVENT_CLIENT_EXIT)
            departures.append({event->data.addr.client, -1});
    }
    return heard;
}

// As JUCE walks the sequencer: every client after System in turn, every port of it that others
// may subscribe to.
void AlsaPortLister::readPorts()
{
    readable.clear();
    writable.clear();
    snd_seq_client_info_t *clientInfo = nullptr;
    snd_seq_port_info_t *portInfo = nullptr;
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    // Starting at System makes query_next_client yield only the clients after it.
    snd_seq_client_info_set_client(clientInfo, kSystemClient);
    while (snd_seq_query_next_client(handle, clientInfo) >= 0) {
        const int client = snd_seq_client_info_get_client(clientInfo);
        const QString clientName = QString::fromUtf8(snd_seq_client_info_get_name(clientInfo));
        snd_seq_port_info_set_client(portInfo, client);
        // Port -1 makes query_next_port begin at the client's first port.
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(handle, portInfo) >= 0) {
            const unsigned capability = snd_seq_port_info_get_capability(portInfo);
            const Port port {QString::fromUtf8(snd_seq_port_info_get_name(portInfo)),
                             identifierOf(client, snd_seq_port_info_get_port(portInfo)), clientName};
            // A port that allows both kinds of subscription goes into both lists.
            if (capability & SND_SEQ_PORT_CAP_SUBS_READ)
                readable.append(port);
            if (capability & SND_SEQ_PORT_CAP_SUBS_WRITE)
                writable.append(port);
        }
    }
}
