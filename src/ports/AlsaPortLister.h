#pragma once

#include <QString>
#include <QVector>

#include <chrono>

struct _snd_seq;

// What the Linux MIDI service (the ALSA sequencer) offers: the ports that JUCE lists, each with
// the name of the client that owns it, and which ports have left since the last look.
//
// One sequencer client serves every look for as long as the lister lives: the port poll looks
// ten times a second, and opening and closing a client each time cost more than all the rest of
// an idle editor. The client subscribes to the sequencer's System Announce port (0:1), which
// tells of every client and port that comes, goes or changes; the ports are read again only
// after such news, and a device that restarts faster than the poll still shows as gone.
// Where there is no sequencer, a look tries once more to reach it, without a word, when a second
// has passed since the last try: the service may be started while the editor runs, and a try
// reads the sound system's configuration files, which would cost more than the rest of the
// idle editor at every poll.
class AlsaPortLister
{
public:
    struct Port
    {
        QString name;
        QString identifier; // JUCE's "client-port"
        QString clientName;
    };

    AlsaPortLister();
    ~AlsaPortLister();
    AlsaPortLister(const AlsaPortLister &) = delete;
    AlsaPortLister &operator=(const AlsaPortLister &) = delete;

    // Keeps alsa-lib's own error lines off standard error from now on, not only while a lister
    // reaches for the service.
    static void silenceLibraryErrors();

    // False while the sequencer cannot be opened: the machine has no MIDI service.
    bool reachesService() const { return handle != nullptr; }

    // A descriptor that becomes readable when the sequencer announces news, for update() to read;
    // -1 while there are no announcements to hear.
    int announcementDescriptor() const;

    // Reaches for the service if it has not been reached yet (see above), then reads the
    // announcements that arrived since the last call: departed() answers for them, inputs() and
    // outputs() follow them.
    void update();

    // The ports that others may read from (inputs) or write to (outputs), in the order JUCE lists them.
    const QVector<Port> &inputs() const { return readable; }
    const QVector<Port> &outputs() const { return writable; }

    // True if the port with that identifier is among the departures read by the last update().
    bool departed(const QString &identifier) const;

    // The sound card whose sequencer client that is; -1 for a program's client, or when the
    // client is not there.
    int cardOf(int client) const;

    // JUCE's identifier "client-port" read back into its numbers; false if it is not one.
    static bool parseIdentifier(const QString &identifier, int &client, int &port);

private:
    struct Departure
    {
        int client;
        int port; // -1: the whole client
    };

    void open();
    bool readAnnouncements();
    void readPorts();

    _snd_seq *handle = nullptr;
    std::chrono::steady_clock::time_point lastTry;
    // Without the announcements, the ports are read again at every update().
    bool hearsAnnouncements = false;
    QVector<Departure> departures;
    QVector<Port> readable;
    QVector<Port> writable;
};
