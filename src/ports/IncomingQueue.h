#pragma once

#include "ports/MidiMessage.h"

#include <QString>
#include <QVector>

#include <deque>
#include <mutex>

// The messages on their way from the MIDI service's receiving thread to the main thread, with a
// bound: a controller (or anything else) that sends faster than the editor can take fills it, and
// what comes while it is full is dropped and counted rather than held, so that neither the memory
// nor the main thread's backlog can grow without end. The receiving thread puts; the main thread
// takes in batches, so that its event loop runs between them.
class IncomingQueue
{
public:
    struct Entry
    {
        QString port;
        MidiMessage message;
    };

    // About four seconds of the most a USB MIDI device can send (16 messages a millisecond): far
    // more than comes between two turns of a responsive event loop, a few megabytes at most.
    static constexpr int maxMessages = 65536;
    // Sixteen SysEx messages of the largest size taken (64 KB).
    static constexpr qint64 maxBytes = 1024 * 1024;

    // From the receiving thread. True when the taker must be woken: it is not already on its way.
    bool put(const QString &port, const MidiMessage &message);

    struct Batch
    {
        QVector<Entry> entries; // oldest first
        bool more = false;      // entries are left: the taker stays awake and takes again
        quint64 dropped = 0;    // dropped since the last batch
    };
    // From the main thread: up to count entries.
    Batch take(int count);

private:
    std::mutex mutex;
    std::deque<Entry> entries;
    qint64 bytes = 0;
    quint64 dropped = 0;
    bool takerAwake = false;
};
