/*
 * Implements alsa-lib's sequencer and rawmidi entry points inside the process, so a program linked
 * against these symbols talks to a simulated sequencer rather than the kernel. One Sequencer
 * object, guarded by a single mutex, holds the clients, their ports and the subscriptions between
 * them. Sent events are routed through deliver into each receiver's inbox, and an eventfd counts
 * them for poll; snd_seq_event_input pops them. A port may carry a KernelBuffer that drains at a
 * fixed rate: sequencer events that do not fit are dropped, while rawmidi writes take what fits
 * and use a timerfd as their POLLOUT. The VirtualSequencer functions let tests open kernel
 * clients, attach buffers, reset and inspect state.
 */
#include "virtualSequencer.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// C linkage and default visibility let these definitions resolve under alsa-lib's own names even
// when the build hides symbols by default.
#define SEQUENCER_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSystemClient = 0;
constexpr int kAnnouncePort = 1;
// Clients opened without a requested id get the lowest free id from 128 up to 191; a requested id
// skips this range check.
constexpr int kFirstUserClient = 128;
constexpr int kClientLimit = 192;
// Port ids run from 0 up to 253; createPort refuses to hand out 254.
constexpr int kPortLimit = 254;
// The kernel numbers sound card N's clients from 16 + 4 * N, and each rawmidi device's ports from
// 32 * device, one a subdevice.
constexpr int kFirstCardClient = 16;
constexpr int kClientsPerCard = 4;
constexpr int kPortsPerRawMidiDevice = 32;

// An event as it waits in an inbox: the header plus its own copy of any variable-length data, so
// the sender's buffer may be reused at once.
struct Event
{
    snd_seq_event_t header {};
    std::vector<unsigned char> payload;
};

struct Port
{
    std::string name;
    unsigned caps = 0;
    unsigned type = 0;
    // Optional; when set, deliver and snd_rawmidi_write are limited by its room, and when null
    // every byte is accepted.
    std::shared_ptr<VirtualSequencer::KernelBuffer> kernelBuffer;
    // The card's rawmidi output for this port is open: its timer wakes the writer (-1: closed).
    int rawMidiWake = -1;
};

// Held by shared_ptr so a handle keeps its client alive after reset() or close removes it from the
// map, and rawmidi handles can watch it through a weak_ptr.
struct Client
{
    int id = -1;
    std::string name;
    snd_seq_client_type_t type = SND_SEQ_USER_CLIENT;
    int pid = -1; // the process that opened a user client; -1 for a kernel client
    bool nonblocking = false;
    std::map<int, Port> ports;
    std::deque<std::unique_ptr<Event>> inbox;
    std::unique_ptr<Event> lastRead; // valid until the next snd_seq_event_input
    int readyFd = -1;                // an eventfd counting the events in the inbox
    // Waited on by a blocking snd_seq_event_input with the sequencer mutex; signalled on each
    // delivery and on close.
    std::condition_variable arrived;
};

struct Address
{
    int client;
    int port;
    bool operator==(const Address &other) const { return client == other.client && port == other.port; }
};

struct Subscription
{
    Address sender;
    Address receiver;
};

bool hasPayload(const snd_seq_event_t &event)
{
    // VARIABLE and VARUSR lengths mean data.ext points at extra bytes; fixed-length events carry
    // everything in the header.
    const unsigned length = event.flags & SND_SEQ_EVENT_LENGTH_MASK;
    return length == SND_SEQ_EVENT_LENGTH_VARIABLE || length == SND_SEQ_EVENT_LENGTH_VARUSR;
}

// The bytes an event takes on the wire: its SysEx payload, or a status byte with its data.
size_t wireSize(const snd_seq_event_t &event, size_t payloadSize)
{
    // For example, a 100-byte SysEx counts 100, a program change 2 and a note-on 3.
    if (hasPayload(event))
        return payloadSize;
    return event.type == SND_SEQ_EVENT_PGMCHANGE || event.type == SND_SEQ_EVENT_CHANPRESS ? 2 : 3;
}

// The sound card whose kernel client this is; -1 for a program's client.
int cardOf(const Client &client)
{
    // For example, kernel client 20 is card (20 - 16) / 4 = 1 and client 127 is card 27; user
    // clients and client 0 give -1.
    if (client.type != SND_SEQ_KERNEL_CLIENT || client.id < kFirstCardClient || client.id >= kFirstUserClient)
        return -1;
    return (client.id - kFirstCardClient) / kClientsPerCard;
}

// Makes the rawmidi writer's descriptor readable that many milliseconds from now (0: at once),
// as the kernel's is when the buffer has room again.
void wakeAfter(int timer, double milliseconds)
{
    // Consuming any pending expiry first keeps the descriptor unreadable until the new time.
    uint64_t expirations;
    (void)!::read(timer, &expirations, sizeof expirations);
    // At least one nanosecond, because an all-zero it_value would disarm the timer instead of
    // firing; 2.5 ms gives tv_sec 0 and tv_nsec 2500000.
    const long nanoseconds = std::max(1L, static_cast<long>(milliseconds * 1e6));
    itimerspec when {};
    when.it_value.tv_sec = nanoseconds / 1000000000L;
    when.it_value.tv_nsec = nanoseconds % 1000000000L;
    timerfd_settime(timer, 0, &when, nullptr);
}

// The whole simulated sequencer; every member is read and changed only with mutex held, which
// callers take through locked().
class Sequencer
{
public:
    std::mutex mutex;
    bool available = true;
    std::map<int, std::shared_ptr<Client>> clients;
    std::vector<Subscription> subscriptions;

    // Client 0 always exists with port 0 and the Announce port 1; reset() keeps it.
    Sequencer() { addSystemClient(); }

    void addSystemClient()
    {
        auto system = std::make_shared<Client>();
        system->id = kSystemClient;
        system->name = "System";
        system->type = SND_SEQ_KERNEL_CLIENT;
        system->ports[0] = {"Timer", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ, 0, nullptr};
        system->ports[kAnnouncePort] = {"Announce", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, 0, nullptr};
        clients[kSystemClient] = system;
    }

    Client *client(int id)
    {
        const auto found = clients.find(id);
        return found == clients.end() ? nullptr : found->second.get();
    }

    Port *port(Address address)
    {
        Client *owner = client(address.client);
        if (!owner)
            return nullptr;
        const auto found = owner->ports.find(address.port);
        return found == owner->ports.end() ? nullptr : &found->second;
    }

    int lowestFreeUserId() const
    {
        for (int id = kFirstUserClient; id < kClientLimit; ++id)
            if (!clients.count(id))
                return id;
        // All of 128..191 taken; gaps left by closed clients are reused first.
        return -ENOMEM;
    }

    // The kernel's permission check: a client may connect its own port freely; the other end
    // must allow subscription in that direction.
    int subscribe(int requester, Address sender, Address receiver)
    {
        const Port *from = port(sender);
        const Port *to = port(receiver);
        if (!from || !to)
            return -EINVAL;
        // Both bits are required: a port with READ but not SUBS_READ can only be connected by its
        // own client.
        const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        if (requester != sender.client && (from->caps & readable) != readable)
            return -EPERM;
        if (requester != receiver.client && (to->caps & writable) != writable)
            return -EPERM;
        // The port's writer takes the card's rawmidi output, which one holder has at a time.
        if (to->rawMidiWake >= 0)
            return -EBUSY;
        // The same sender and receiver pair may be subscribed only once.
        for (const Subscription &existing : subscriptions)
            if (existing.sender == sender && existing.receiver == receiver)
                return -EBUSY;
        subscriptions.push_back({sender, receiver});
        return 0;
    }

    void unsubscribePort(int clientId, int portId)
    {
        // A negative portId matches every port of the client.
        const auto touches = [&](Address a) { return a.client == clientId && (portId < 0 || a.port == portId); };
        subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                           [&](const Subscription &s) { return touches(s.sender) || touches(s.receiver); }),
                            subscriptions.end());
    }

    void deliver(Client &receiver, const snd_seq_event_t &event, const unsigned char *payload, size_t size)
    {
        // Events for client 0 are accepted and discarded.
        if (receiver.id == kSystemClient)
            return;
        const auto port = receiver.ports.find(event.dest.port);
        if (port != receiver.ports.end() && port->second.kernelBuffer) {
            // Short messages are all or nothing; a SysEx may be cut down to the whole pieces that
            // fit.
            const size_t taken = port->second.kernelBuffer->write(wireSize(event, size), hasPayload(event));
            // Nothing fitted: the event is lost, and KernelBuffer::count records it as dropped.
            if (taken == 0)
                return;
            if (hasPayload(event))
                size = taken;
        }
        auto queued = std::make_unique<Event>();
        queued->header = event;
        if (hasPayload(event)) {
            queued->payload.assign(payload, payload + size);
            // VARUSR is turned into VARIABLE because the bytes now live in the queued event's own
            // payload.
            queued->header.flags = (queued->header.flags & ~SND_SEQ_EVENT_LENGTH_MASK) | SND_SEQ_EVENT_LENGTH_VARIABLE;
            queued->header.data.ext.len = static_cast<unsigned>(size);
            queued->header.data.ext.ptr = nullptr; // set when the event is read
        }
        receiver.inbox.push_back(std::move(queued));
        // One eventfd increment per queued event keeps the semaphore count equal to the inbox
        // size.
        const uint64_t one = 1;
        (void)!::write(receiver.readyFd, &one, sizeof one);
        receiver.arrived.notify_all();
    }

    // Bytes that the card's rawmidi device took, as the port's owner receives them.
    void deliverRawBytes(Client &receiver, int port, const unsigned char *bytes, size_t size)
    {
        // Wrapped as a SysEx event to the port's owner with a cleared source; the buffer was
        // already charged by take(), so deliver's buffer step is skipped.
        auto queued = std::make_unique<Event>();
        snd_seq_ev_clear(&queued->header);
        queued->header.type = SND_SEQ_EVENT_SYSEX;
        queued->header.flags = SND_SEQ_EVENT_LENGTH_VARIABLE;
        queued->header.dest.client = static_cast<unsigned char>(receiver.id);
        queued->header.dest.port = static_cast<unsigned char>(port);
        queued->header.data.ext.len = static_cast<unsigned>(size);
        queued->payload.assign(bytes, bytes + size);
        receiver.inbox.push_back(std::move(queued));
        const uint64_t one = 1;
        (void)!::write(receiver.readyFd, &one, sizeof one);
        receiver.arrived.notify_all();
    }

    bool hasWriters(Address port) const
    {
        // Any subscription ending at the port means the kernel sequencer would hold the port's
        // rawmidi output, so snd_rawmidi_open refuses it.
        return std::any_of(subscriptions.begin(), subscriptions.end(),
                           [&](const Subscription &s) { return s.receiver == port; });
    }

    void deliverToSubscribers(const snd_seq_event_t &event, const unsigned char *payload, size_t size)
    {
        const Address source {event.source.client, event.source.port};
        // Iterates a snapshot of the subscriptions taken on entry.
        const std::vector<Subscription> current = subscriptions;
        for (const Subscription &s : current) {
            if (!(s.sender == source))
                continue;
            if (Client *receiver = client(s.receiver.client)) {
                snd_seq_event_t copy = event;
                copy.dest.client = static_cast<unsigned char>(s.receiver.client);
                copy.dest.port = static_cast<unsigned char>(s.receiver.port);
                deliver(*receiver, copy, payload, size);
            }
        }
    }

    // What the kernel's System client tells the subscribers of its Announce port.
    void announce(snd_seq_event_type_t type, int clientId, int portId)
    {
        // Sent from 0:1 with data.addr naming the client and port concerned; it carries no
        // payload.
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        event.type = type;
        event.source.client = kSystemClient;
        event.source.port = kAnnouncePort;
        event.data.addr.client = static_cast<unsigned char>(clientId);
        event.data.addr.port = static_cast<unsigned char>(portId);
        deliverToSubscribers(event, nullptr, 0);
    }

    int createPort(Client &owner, const char *name, unsigned caps, unsigned type)
    {
        // Takes the lowest unused id, so with ports 0 and 2 present the new port is 1.
        int id = 0;
        while (owner.ports.count(id))
            ++id;
        if (id >= kPortLimit)
            return -ENOMEM;
        owner.ports[id] = {name ? name : "", caps, type, nullptr};
        // Announced only after the port is in the map.
        announce(SND_SEQ_EVENT_PORT_START, owner.id, id);
        return id;
    }

    int deletePort(Client &owner, int portId)
    {
        const auto found = owner.ports.find(portId);
        if (found == owner.ports.end())
            return -ENOENT;
        // Firing the timer makes a poll on the rawmidi handle return, and its next write then sees
        // -ENODEV.
        if (found->second.rawMidiWake >= 0)
            wakeAfter(found->second.rawMidiWake, 0); // its writer learns that the device is gone
        owner.ports.erase(found);
        unsubscribePort(owner.id, portId);
        announce(SND_SEQ_EVENT_PORT_EXIT, owner.id, portId);
        return 0;
    }

    void closeClient(const std::shared_ptr<Client> &closing)
    {
        const auto found = clients.find(closing->id);
        // The map entry must be this very object; after reset() the id may be free or held by a
        // newer client.
        if (found == clients.end() || found->second != closing)
            return; // already gone through reset()
        // Deleting ports one by one announces each PORT_EXIT before the CLIENT_EXIT.
        while (!closing->ports.empty())
            deletePort(*closing, closing->ports.begin()->first);
        unsubscribePort(closing->id, -1);
        clients.erase(found);
        ::close(closing->readyFd);
        closing->readyFd = -1;
        // A reader blocked in snd_seq_event_input wakes, sees readyFd below zero and returns
        // -EAGAIN.
        closing->arrived.notify_all();
        announce(SND_SEQ_EVENT_CLIENT_EXIT, closing->id, 0);
    }
};

Sequencer &sequencer()
{
    static auto *instance = new Sequencer; // never destroyed: clients may close during static destruction
    return *instance;
}

std::unique_lock<std::mutex> locked()
{
    // A unique_lock rather than a lock_guard so snd_seq_event_input can wait on a condition
    // variable with it.
    return std::unique_lock<std::mutex>(sequencer().mutex);
}

}

// alsa-lib's opaque types, defined here.
struct _snd_seq
{
    // Shares ownership of the client with the sequencer's map; the client outlives reset() until
    // this handle is closed.
    std::shared_ptr<Client> client;
};
struct _snd_seq_system_info
{
    // Filled by snd_seq_system_info; only currentClients follows the sequencer's state.
    int queues, clients, ports, channels, currentClients, currentQueues;
};
struct _snd_seq_client_info
{
    int client;
    snd_seq_client_type_t type;
    int pid;
    int card;
    char name[64];
    int portCount;
};
struct _snd_seq_port_info
{
    int client, port;
    char name[64];
    unsigned caps, type;
};

namespace VirtualSequencer {

// The buffer is modelled as a fill level that drains linearly at bytesPerMs from the moment
// filledAt.
KernelBuffer::KernelBuffer(size_t capacity, double bytesPerMs)
    : capacityBytes(capacity)
    , bytesPerMs(bytesPerMs)
{
}

double KernelBuffer::nowMs()
{
    // Milliseconds on the steady clock; only differences between these values matter.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What is left at `now` of the fill at filledAt: it drains except while paused.
double KernelBuffer::fillAt(double now) const
{
    // Example: fill 100 at filledAt 0, 1 byte/ms, paused 10..30, now 50: paused is 20, so 30 bytes
    // drained and 70 remain.
    const double paused = std::max(0.0, std::min(now, pausedUntil) - std::max(filledAt, pausedFrom));
    return std::max(0.0, fill - (now - filledAt - paused) * bytesPerMs);
}

void KernelBuffer::drainUntil(double now)
{
    // Rebasing to now means later calls only count the part of a pause that lies after now.
    fill = fillAt(now);
    filledAt = now;
}

void KernelBuffer::pauseFrom(double now, double milliseconds)
{
    drainUntil(now);
    // A pause still in effect is lengthened: pausedUntil 30, now 20, another 15 ms gives 45.
    if (now < pausedUntil) {
        pausedUntil += milliseconds;
    } else {
        pausedFrom = now;
        pausedUntil = now + milliseconds;
    }
}

void KernelBuffer::count(size_t taken, size_t offered)
{
    // Running total of every byte taken through write or take.
    accepted += static_cast<long>(taken);
    // The stall fires once, when the total reaches the threshold, pausing from the last drain
    // time; -1 disables it afterwards.
    if (stallAfterBytes >= 0 && accepted >= stallAfterBytes) {
        pauseFrom(filledAt, stallMs);
        stallAfterBytes = -1;
    }
    // A short write counts its missing bytes and one dropped event.
    if (taken < offered) {
        dropped += static_cast<long>(offered - taken);
        ++droppedCount;
    }
}

size_t KernelBuffer::write(size_t bytes, bool sysEx)
{
    std::lock_guard<std::mutex> lock(mutex);
    drainUntil(nowMs());
    // A SysEx is taken in pieces of kSysExPieceBytes; anything else is a single piece of its whole
    // size.
    const size_t piece = sysEx ? kSysExPieceBytes : bytes;
    size_t taken = 0;
    while (taken < bytes) {
        const size_t next = std::min(piece, bytes - taken);
        // Only whole pieces fit: a 3-byte note with fill 98 of 100 takes nothing, and count
        // records 3 dropped bytes.
        if (fill + static_cast<double>(next) > static_cast<double>(capacityBytes))
            break;
        fill += static_cast<double>(next);
        taken += next;
    }
    count(taken, bytes);
    return taken;
}

size_t KernelBuffer::take(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    drainUntil(nowMs());
    // Room is rounded down: capacity 100 with fill 97.4 leaves 2 bytes.
    const size_t room = static_cast<size_t>(std::max(0.0, std::floor(static_cast<double>(capacityBytes) - fill)));
    const size_t taken = std::min(bytes, room);
    fill += static_cast<double>(taken);
    // Passing taken as offered means a partial rawmidi write is never counted as dropped.
    count(taken, taken);
    return taken;
}

void KernelBuffer::pause(double milliseconds)
{
    std::lock_guard<std::mutex> lock(mutex);
    pauseFrom(nowMs(), milliseconds);
}

void KernelBuffer::stallAfter(long acceptedBytes, double milliseconds)
{
    std::lock_guard<std::mutex> lock(mutex);
    stallAfterBytes = acceptedBytes;
    stallMs = milliseconds;
}

size_t KernelBuffer::queued() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Rounded up, so a fractional byte still draining counts as queued.
    return static_cast<size_t>(std::ceil(fillAt(nowMs())));
}

double KernelBuffer::msUntilRoomFor(size_t bytes) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const double now = nowMs();
    // Example: capacity 100, fill 90, asking for 20 at 1 byte/ms gives over 10 and a wait of 10 ms
    // plus any pause still left.
    const double over = fillAt(now) + static_cast<double>(bytes) - static_cast<double>(capacityBytes);
    if (over <= 0)
        return 0;
    return std::max(0.0, pausedUntil - now) + over / bytesPerMs;
}

long KernelBuffer::acceptedBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return accepted;
}

long KernelBuffer::droppedBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return dropped;
}

long KernelBuffer::droppedEvents() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return droppedCount;
}

// Pauses begin at a write or while the last one drains, never after the fill's moment.
double KernelBuffer::emptyAtMs() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The drain ends fill / bytesPerMs after whichever is later, the last drain or the end of the
    // pause.
    return std::max(filledAt, pausedUntil) + fill / bytesPerMs;
}

void attachKernelBuffer(snd_seq_t *handle, int port, std::shared_ptr<KernelBuffer> buffer)
{
    auto lock = locked();
    // An unknown port is ignored; a null buffer removes any buffer, so the port accepts everything
    // again.
    const auto found = handle->client->ports.find(port);
    if (found != handle->client->ports.end())
        found->second.kernelBuffer = std::move(buffer);
}

void setAvailable(bool available)
{
    auto lock = locked();
    // While false, snd_seq_open and snd_rawmidi_open fail with -ENOENT; reset() sets it back to
    // true.
    sequencer().available = available;
}

int openClient(snd_seq_t **handle, const std::string &name, int requestedId, bool kernelClient)
{
    auto lock = locked();
    Sequencer &s = sequencer();
    if (!s.available)
        return -ENOENT;
    // A requested id of any non-negative value is used as given, even outside the user range.
    const int id = requestedId >= 0 ? requestedId : s.lowestFreeUserId();
    if (id < 0)
        return id;
    if (s.clients.count(id))
        return -EBUSY;
    auto client = std::make_shared<Client>();
    client->id = id;
    // An empty name becomes "Client-" plus the id, for example "Client-128".
    client->name = name.empty() ? "Client-" + std::to_string(id) : name;
    client->type = kernelClient ? SND_SEQ_KERNEL_CLIENT : SND_SEQ_USER_CLIENT;
    client->pid = kernelClient ? -1 : ::getpid();
    // A semaphore eventfd: each read in snd_seq_event_input takes one count for one popped event,
    // and non-blocking so a read never blocks.
    client->readyFd = ::eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
    s.clients[id] = client;
    // Announced before the handle is returned, so existing subscribers to 0:1 see the new client
    // first.
    s.announce(SND_SEQ_EVENT_CLIENT_START, id, 0);
    *handle = new _snd_seq {client};
    return 0;
}

void reset()
{
    auto lock = locked();
    Sequencer &s = sequencer();
    // Collected first because closeClient erases from the map being walked.
    std::vector<std::shared_ptr<Client>> closing;
    for (const auto &entry : s.clients)
        if (entry.first != kSystemClient)
            closing.push_back(entry.second);
    for (const auto &client : closing)
        s.closeClient(client);
    // Also clears subscriptions to and from the system client's ports, which closeClient leaves.
    s.subscriptions.clear();
    s.available = true;
}

size_t pendingEvents(const std::string &clientName)
{
    auto lock = locked();
    size_t pending = 0;
    // Sums every client with this name, since names need not be unique.
    for (const auto &entry : sequencer().clients)
        if (entry.second->name == clientName)
            pending += entry.second->inbox.size();
    return pending;
}

std::vector<PortEntry> ports()
{
    auto lock = locked();
    std::vector<PortEntry> result;
    // Includes the system client's Timer and Announce ports.
    for (const auto &[clientId, client] : sequencer().clients)
        for (const auto &[portId, port] : client->ports)
            result.push_back({clientId, portId, client->name, port.name, port.caps});
    return result;
}

}

SEQUENCER_API int snd_seq_open(snd_seq_t **handle, const char *, int, int mode)
{
    // The device name and stream arguments are ignored; each call opens a new user client at the
    // lowest free id.
    const int error = VirtualSequencer::openClient(handle, std::string(), -1, false);
    if (error == 0)
        (*handle)->client->nonblocking = (mode & SND_SEQ_NONBLOCK) != 0;
    return error;
}

SEQUENCER_API int snd_seq_close(snd_seq_t *handle)
{
    if (!handle)
        return -EINVAL;
    {
        auto lock = locked();
        // Removal happens under the lock; the handle itself is freed after it is released.
        sequencer().closeClient(handle->client);
    }
    delete handle;
    return 0;
}

SEQUENCER_API int snd_seq_nonblock(snd_seq_t *handle, int nonblock)
{
    auto lock = locked();
    // Changes only whether later calls to snd_seq_event_input wait.
    handle->client->nonblocking = nonblock != 0;
    return 0;
}

SEQUENCER_API int snd_seq_client_id(snd_seq_t *handle)
{
    return handle->client->id;
}

SEQUENCER_API int snd_seq_set_client_name(snd_seq_t *handle, const char *name)
{
    auto lock = locked();
    handle->client->name = name ? name : "";
    return 0;
}

SEQUENCER_API int snd_seq_create_simple_port(snd_seq_t *handle, const char *name, unsigned int caps, unsigned int type)
{
    auto lock = locked();
    return sequencer().createPort(*handle->client, name, caps, type);
}

SEQUENCER_API int snd_seq_delete_simple_port(snd_seq_t *handle, int port)
{
    auto lock = locked();
    return sequencer().deletePort(*handle->client, port);
}

SEQUENCER_API int snd_seq_connect_from(snd_seq_t *handle, int myPort, int sourceClient, int sourcePort)
{
    auto lock = locked();
    // The handle's client is the requester, so its own receiving port needs no capability bits,
    // while the source must allow subscription reads.
    return sequencer().subscribe(handle->client->id, {sourceClient, sourcePort}, {handle->client->id, myPort});
}

SEQUENCER_API int snd_seq_connect_to(snd_seq_t *handle, int myPort, int destClient, int destPort)
{
    auto lock = locked();
    return sequencer().subscribe(handle->client->id, {handle->client->id, myPort}, {destClient, destPort});
}

SEQUENCER_API int snd_seq_disconnect_to(snd_seq_t *handle, int myPort, int destClient, int destPort)
{
    auto lock = locked();
    // Removes only the exact pair; there is no permission check here.
    auto &subscriptions = sequencer().subscriptions;
    const Address sender {handle->client->id, myPort};
    const Address receiver {destClient, destPort};
    const auto found = std::find_if(subscriptions.begin(), subscriptions.end(), [&](const Subscription &s) {
        return s.sender == sender && s.receiver == receiver;
    });
    if (found == subscriptions.end())
        return -ENOENT;
    subscriptions.erase(found);
    return 0;
}

SEQUENCER_API int snd_seq_event_output_direct(snd_seq_t *handle, snd_seq_event_t *event)
{
    if (!handle || !event)
        return -EINVAL;
    auto lock = locked();
    Sequencer &s = sequencer();
    snd_seq_event_t sent = *event;
    // The source client is always the sender's own id, whatever the caller wrote there.
    sent.source.client = static_cast<unsigned char>(handle->client->id);
    if (!handle->client->ports.count(sent.source.port))
        return -EINVAL;

    // The payload is read from the caller's event, which may still say VARUSR.
    const auto *payload = static_cast<const unsigned char *>(hasPayload(sent) ? event->data.ext.ptr : nullptr);
    const size_t size = hasPayload(sent) ? event->data.ext.len : 0;
    // Sending to subscribers reaches every subscription from the source port; with none, nothing
    // is delivered.
    if (sent.dest.client == SND_SEQ_ADDRESS_SUBSCRIBERS) {
        s.deliverToSubscribers(sent, payload, size);
    } else {
        Client *receiver = s.client(sent.dest.client);
        if (!receiver || !receiver->ports.count(sent.dest.port))
            return -ENOENT;
        // A direct send needs only CAP_WRITE, not SUBS_WRITE.
        if (!(receiver->ports[sent.dest.port].caps & SND_SEQ_PORT_CAP_WRITE))
            return -EPERM;
        s.deliver(*receiver, sent, payload, size);
    }
    // The header plus payload size is reported even when the receiver's buffer dropped the event.
    return static_cast<int>(sizeof(snd_seq_event_t) + size);
}

SEQUENCER_API int snd_seq_event_input(snd_seq_t *handle, snd_seq_event_t **event)
{
    auto lock = locked();
    Client &client = *handle->client;
    // The event returned by the previous call is freed here, so its pointer is only good until
    // this next call.
    client.lastRead.reset();
    // Waits under the lock until an event arrives, unless the client is non-blocking or has been
    // closed.
    while (client.inbox.empty()) {
        if (client.nonblocking || client.readyFd < 0)
            return -EAGAIN;
        client.arrived.wait(lock);
    }
    client.lastRead = std::move(client.inbox.front());
    client.inbox.pop_front();
    uint64_t count;
    (void)!::read(client.readyFd, &count, sizeof count); // the semaphore counts down by one
    if (hasPayload(client.lastRead->header))
        client.lastRead->header.data.ext.ptr = client.lastRead->payload.data();
    *event = &client.lastRead->header;
    // Returns how many events remain after this one, so 0 means the inbox is now empty.
    return static_cast<int>(client.inbox.size());
}

SEQUENCER_API int snd_seq_event_input_pending(snd_seq_t *handle, int)
{
    auto lock = locked();
    return static_cast<int>(handle->client->inbox.size());
}

SEQUENCER_API int snd_seq_free_event(snd_seq_event_t *)
{
    // Nothing to free: the event belongs to the client's lastRead until the next read.
    return 0;
}

SEQUENCER_API int snd_seq_poll_descriptors_count(snd_seq_t *, short)
{
    return 1;
}

SEQUENCER_API int snd_seq_poll_descriptors(snd_seq_t *handle, struct pollfd *descriptors, unsigned int space, short events)
{
    if (space < 1)
        return 0;
    // The eventfd is readable while its count is above zero, which is whenever the inbox holds
    // events.
    descriptors[0].fd = handle->client->readyFd;
    descriptors[0].events = static_cast<short>(events & (POLLIN | POLLOUT));
    descriptors[0].revents = 0;
    return 1;
}

SEQUENCER_API size_t snd_seq_system_info_sizeof()
{
    return sizeof(_snd_seq_system_info);
}

SEQUENCER_API int snd_seq_system_info(snd_seq_t *, snd_seq_system_info_t *info)
{
    auto lock = locked();
    *info = {32, kClientLimit, kPortLimit, 256, static_cast<int>(sequencer().clients.size()), 0};
    // currentClients includes the system client.
    return 0;
}

SEQUENCER_API int snd_seq_system_info_get_cur_clients(const snd_seq_system_info_t *info)
{
    return info->currentClients;
}

SEQUENCER_API size_t snd_seq_client_info_sizeof()
{
    return sizeof(_snd_seq_client_info);
}

SEQUENCER_API void snd_seq_client_info_set_client(snd_seq_client_info_t *info, int client)
{
    info->client = client;
}

SEQUENCER_API int snd_seq_client_info_get_client(const snd_seq_client_info_t *info)
{
    return info->client;
}

SEQUENCER_API snd_seq_client_type_t snd_seq_client_info_get_type(const snd_seq_client_info_t *info)
{
    return info->type;
}

SEQUENCER_API int snd_seq_client_info_get_pid(const snd_seq_client_info_t *info)
{
    return info->pid;
}

SEQUENCER_API const char *snd_seq_client_info_get_name(snd_seq_client_info_t *info)
{
    return info->name;
}

SEQUENCER_API int snd_seq_client_info_get_card(const snd_seq_client_info_t *info)
{
    return info->card;
}

SEQUENCER_API int snd_seq_client_info_get_num_ports(const snd_seq_client_info_t *info)
{
    return info->portCount;
}

static void fillClientInfo(const Client &client, snd_seq_client_info_t *info)
{
    info->client = client.id;
    info->type = client.type;
    info->pid = client.pid;
    info->card = cardOf(client);
    // Names longer than 63 characters are truncated.
    std::snprintf(info->name, sizeof info->name, "%s", client.name.c_str());
    info->portCount = static_cast<int>(client.ports.size());
}

SEQUENCER_API int snd_seq_query_next_client(snd_seq_t *, snd_seq_client_info_t *info)
{
    auto lock = locked();
    const auto &clients = sequencer().clients;
    // Returns the next client above info->client, so starting from -1 yields the system client 0.
    const auto next = clients.upper_bound(info->client);
    if (next == clients.end())
        return -ENOENT;
    fillClientInfo(*next->second, info);
    return 0;
}

SEQUENCER_API int snd_seq_get_any_client_info(snd_seq_t *, int client, snd_seq_client_info_t *info)
{
    auto lock = locked();
    const Client *found = sequencer().client(client);
    if (!found)
        return -ENOENT;
    fillClientInfo(*found, info);
    return 0;
}

SEQUENCER_API size_t snd_seq_port_info_sizeof()
{
    return sizeof(_snd_seq_port_info);
}

SEQUENCER_API void snd_seq_port_info_set_client(snd_seq_port_info_t *info, int client)
{
    info->client = client;
}

SEQUENCER_API void snd_seq_port_info_set_port(snd_seq_port_info_t *info, int port)
{
    info->port = port;
}

SEQUENCER_API int snd_seq_port_info_get_port(const snd_seq_port_info_t *info)
{
    return info->port;
}

SEQUENCER_API const char *snd_seq_port_info_get_name(const snd_seq_port_info_t *info)
{
    return info->name;
}

SEQUENCER_API unsigned int snd_seq_port_info_get_capability(const snd_seq_port_info_t *info)
{
    return info->caps;
}

SEQUENCER_API int snd_seq_query_next_port(snd_seq_t *, snd_seq_port_info_t *info)
{
    auto lock = locked();
    const Client *owner = sequencer().client(info->client);
    if (!owner)
        return -ENOENT;
    // Walks the ports of info->client in id order; set port to -1 to start.
    const auto next = owner->ports.upper_bound(info->port);
    if (next == owner->ports.end())
        return -ENOENT;
    info->port = next->first;
    std::snprintf(info->name, sizeof info->name, "%s", next->second.name.c_str());
    info->caps = next->second.caps;
    info->type = next->second.type;
    return 0;
}

// A sound card's rawmidi output, for the ports of the virtual sequencer's kernel clients: "hw:C,D,S"
// is card C's client, port 32 * D + S. One holder at a time, and none while a sequencer client
// writes to the port (the kernel's sequencer then holds it). A write takes what the port's
// kernel buffer has room for; a port without one takes everything at once.
struct _snd_rawmidi
{
    // Weak, so a closed client is seen as a vanished device rather than kept alive.
    std::weak_ptr<Client> client;
    int port = -1;
    // Captured at open; a buffer attached to the port later does not affect this handle.
    std::shared_ptr<VirtualSequencer::KernelBuffer> buffer;
    std::string name;
    int timer = -1; // readable when there is room for availMin bytes, or the device has gone
    // How many bytes of room make the timer fire; set through snd_rawmidi_params.
    size_t availMin = 1;
    bool nonblocking = false;
};
struct _snd_rawmidi_params
{
    size_t bufferSize;
    size_t availMin;
};
struct _snd_rawmidi_status
{
    size_t avail;
};

namespace {

// The port of a rawmidi handle, if its device is still there; called with the sequencer locked.
Port *rawMidiPort(snd_rawmidi_t *rawmidi)
{
    // Returns null when the client object is gone, its id is no longer in the sequencer or the
    // port was deleted.
    const std::shared_ptr<Client> client = rawmidi->client.lock();
    if (!client || !sequencer().client(client->id))
        return nullptr;
    const auto found = client->ports.find(rawmidi->port);
    return found == client->ports.end() ? nullptr : &found->second;
}

size_t rawMidiCapacity(const snd_rawmidi_t *rawmidi)
{
    // Without a buffer the reported size is kDefaultCapacity.
    return rawmidi->buffer ? rawmidi->buffer->capacity() : VirtualSequencer::KernelBuffer::kDefaultCapacity;
}

// Called with the sequencer locked.
void wakeWhenWritable(snd_rawmidi_t *rawmidi)
{
    // A vanished device or a port without a buffer fires at once; otherwise the timer fires when
    // availMin bytes will fit.
    const bool gone = !rawMidiPort(rawmidi);
    wakeAfter(rawmidi->timer, gone || !rawmidi->buffer ? 0 : rawmidi->buffer->msUntilRoomFor(rawmidi->availMin));
}

}

SEQUENCER_API int snd_rawmidi_open(snd_rawmidi_t **input, snd_rawmidi_t **output, const char *name, int mode)
{
    int card = -1, device = -1, subdevice = -1;
    // Only output is supported: a non-null input, a null output or a name not of the form
    // "hw:C,D,S" gives -EINVAL.
    if (input || !output || !name || std::sscanf(name, "hw:%d,%d,%d", &card, &device, &subdevice) != 3)
        return -EINVAL;
    auto lock = locked();
    Sequencer &s = sequencer();
    if (!s.available)
        return -ENOENT;
    // For example "hw:1,0,0" is client 20 port 0, and "hw:0,1,2" is client 16 port 34.
    const Address address {kFirstCardClient + kClientsPerCard * card, kPortsPerRawMidiDevice * device + subdevice};
    const auto owner = s.clients.find(address.client);
    Port *port = s.port(address);
    // cardOf must give back the same card, which also rules out user clients and clients outside
    // the card range.
    if (card < 0 || owner == s.clients.end() || cardOf(*owner->second) != card || !port || !(port->caps & SND_SEQ_PORT_CAP_WRITE))
        return -ENODEV;
    // One holder at a time, and none while a subscription writes to the port.
    if (port->rawMidiWake >= 0 || s.hasWriters(address))
        return -EBUSY;
    auto *rawmidi = new _snd_rawmidi;
    rawmidi->client = owner->second;
    rawmidi->port = address.port;
    rawmidi->buffer = port->kernelBuffer;
    rawmidi->name = name;
    rawmidi->timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    rawmidi->nonblocking = (mode & SND_RAWMIDI_NONBLOCK) != 0;
    // Marks the port as held, which makes subscribe refuse it with -EBUSY until close.
    port->rawMidiWake = rawmidi->timer;
    wakeWhenWritable(rawmidi);
    *output = rawmidi;
    return 0;
}

SEQUENCER_API int snd_rawmidi_close(snd_rawmidi_t *rawmidi)
{
    if (!rawmidi)
        return -EINVAL;
    {
        auto lock = locked();
        // Releases the port only if it still exists; a deleted port has nothing to release.
        if (Port *port = rawMidiPort(rawmidi))
            port->rawMidiWake = -1;
    }
    ::close(rawmidi->timer);
    delete rawmidi;
    return 0;
}

SEQUENCER_API int snd_rawmidi_nonblock(snd_rawmidi_t *rawmidi, int nonblock)
{
    rawmidi->nonblocking = nonblock != 0;
    return 0;
}

SEQUENCER_API const char *snd_rawmidi_name(snd_rawmidi_t *rawmidi)
{
    return rawmidi->name.c_str();
}

SEQUENCER_API ssize_t snd_rawmidi_write(snd_rawmidi_t *rawmidi, const void *bytes, size_t size)
{
    for (;;) {
        double waitMs = 0;
        {
            auto lock = locked();
            Port *port = rawMidiPort(rawmidi);
            if (!port)
                return -ENODEV;
            // Takes as much as fits now; a port without a buffer takes all of it.
            const size_t taken = rawmidi->buffer ? rawmidi->buffer->take(size) : size;
            // A zero-size write returns 0 at once and still delivers an empty SysEx event.
            if (taken > 0 || size == 0) {
                sequencer().deliverRawBytes(*rawmidi->client.lock(), rawmidi->port, static_cast<const unsigned char *>(bytes),
                                            taken);
                // Rearms the timer from the room that is left after this write.
                wakeWhenWritable(rawmidi);
                return static_cast<ssize_t>(taken);
            }
            if (rawmidi->nonblocking) {
                wakeWhenWritable(rawmidi);
                return -EAGAIN;
            }
            // Only reached with a buffer, since without one taken always equals size.
            waitMs = rawmidi->buffer->msUntilRoomFor(1);
        }
        // Sleeps without the lock, at least 0.1 ms, then tries again; the device may vanish
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::max(waitMs, 0.1)));
    }
}

SEQUENCER_API int snd_rawmidi_drain(snd_rawmidi_t *rawmidi)
{
    for (;;) {
        double emptyAt = 0;
        {
            auto lock = locked();
            if (!rawMidiPort(rawmidi))
                return -ENODEV;
            // Done when nothing is queued; a port without a buffer never holds anything.
            if (!rawmidi->buffer || rawmidi->buffer->queued() == 0)
                return 0;
            emptyAt = rawmidi->buffer->emptyAtMs();
        }
        // Rechecked after sleeping because a stall or pause may have pushed the end later.
        const double waitMs = emptyAt - VirtualSequencer::KernelBuffer::nowMs();
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::max(waitMs, 0.1)));
    }
}

SEQUENCER_API int snd_rawmidi_poll_descriptors_count(snd_rawmidi_t *)
{
    return 1;
}

SEQUENCER_API int snd_rawmidi_poll_descriptors(snd_rawmidi_t *rawmidi, struct pollfd *descriptors, unsigned int space)
{
    if (space < 1)
        return 0;
    auto lock = locked();
    // The timer is rearmed from the current state before the caller polls it.
    wakeWhenWritable(rawmidi);
    descriptors[0].fd = rawmidi->timer;
    descriptors[0].events = POLLIN;
    descriptors[0].revents = 0;
    return 1;
}

// The timer stands for the device's room: its expiry is the kernel's POLLOUT.
SEQUENCER_API int snd_rawmidi_poll_descriptors_revents(snd_rawmidi_t *, struct pollfd *descriptors, unsigned int count,
                                                       unsigned short *revents)
{
    if (count < 1 || !revents)
        return -EINVAL;
    *revents = static_cast<unsigned short>(((descriptors[0].revents & POLLIN) ? POLLOUT : 0)
                                           | (descriptors[0].revents & (POLLERR | POLLHUP)));
    return 0;
}

SEQUENCER_API size_t snd_rawmidi_params_sizeof()
{
    return sizeof(_snd_rawmidi_params);
}

SEQUENCER_API int snd_rawmidi_params_current(snd_rawmidi_t *rawmidi, snd_rawmidi_params_t *params)
{
    // Read without the sequencer lock.
    params->bufferSize = rawMidiCapacity(rawmidi);
    params->availMin = rawmidi->availMin;
    return 0;
}

SEQUENCER_API size_t snd_rawmidi_params_get_buffer_size(const snd_rawmidi_params_t *params)
{
    return params->bufferSize;
}

// As alsa-lib's: a least room of the whole buffer or more stops the program.
SEQUENCER_API int snd_rawmidi_params_set_avail_min(snd_rawmidi_t *, snd_rawmidi_params_t *params, size_t value)
{
    // Example: with a 100-byte buffer, 99 is accepted and 100 aborts.
    if (value >= params->bufferSize) {
        std::fprintf(stderr, "snd_rawmidi_params_set_avail_min: %zu is not below the buffer's %zu bytes\n", value,
                     params->bufferSize);
        std::abort();
    }
    params->availMin = value;
    return 0;
}

SEQUENCER_API size_t snd_rawmidi_params_get_avail_min(const snd_rawmidi_params_t *params)
{
    return params->availMin;
}

SEQUENCER_API int snd_rawmidi_params(snd_rawmidi_t *rawmidi, snd_rawmidi_params_t *params)
{
    // availMin must lie between 1 and one less than the capacity, else -EINVAL and nothing
    // changes.
    if (params->availMin < 1 || params->availMin >= rawMidiCapacity(rawmidi))
        return -EINVAL;
    auto lock = locked();
    rawmidi->availMin = params->availMin;
    wakeWhenWritable(rawmidi);
    return 0;
}

SEQUENCER_API size_t snd_rawmidi_status_sizeof()
{
    return sizeof(_snd_rawmidi_status);
}

SEQUENCER_API int snd_rawmidi_status(snd_rawmidi_t *rawmidi, snd_rawmidi_status_t *status)
{
    auto lock = locked();
    if (!rawMidiPort(rawmidi))
        return -ENODEV;
    // Example: capacity 100 with 37.2 bytes queued, rounded up to 38, reports 62 available.
    status->avail = rawMidiCapacity(rawmidi) - (rawmidi->buffer ? rawmidi->buffer->queued() : 0);
    // The device may have paused since the timer was set: it is set again by what is known now.
    wakeWhenWritable(rawmidi);
    return 0;
}

SEQUENCER_API size_t snd_rawmidi_status_get_avail(const snd_rawmidi_status_t *status)
{
    return status->avail;
}
