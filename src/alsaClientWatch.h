#pragma once

#include <QString>
#include <QVector>

struct _snd_seq;

// What the Linux MIDI service (the ALSA sequencer) tells about the clients behind the ports that
// JUCE lists: the client's name, and which ports have left since the last look. The sequencer
// announces every port and client that leaves on its System Announce port (0:1); this watch keeps
// a subscription to it, so a device that restarts faster than the port poll still shows as gone.
// Where there is no sequencer it knows no names and sees no departures.
class AlsaClientWatch
{
public:
    AlsaClientWatch();
    ~AlsaClientWatch();
    AlsaClientWatch(const AlsaClientWatch &) = delete;
    AlsaClientWatch &operator=(const AlsaClientWatch &) = delete;

    // False when the sequencer could not be opened: the machine has no MIDI service.
    bool reachesService() const { return handle != nullptr; }

    // The name of the client that owns the port with JUCE's identifier "client-port".
    QString clientName(const QString &identifier) const;

    // True if the port with that identifier is among the departures taken last.
    bool departed(const QString &identifier) const;

    // Reads the announcements that arrived since the last call; departed() then answers for them.
    void takeDepartures();

private:
    struct Departure
    {
        int client;
        int port; // -1: the whole client
    };

    _snd_seq *handle = nullptr;
    QVector<Departure> departures;
};
