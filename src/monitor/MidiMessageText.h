#pragma once

#include "ports/MidiMessage.h"

#include <QString>

// One MIDI message as a musician reads it, in four columns: the channel it was sent on (1 to
// 16; empty for a message that has none), what kind of message it is, the note or the length
// it is about, and its value. Note names put middle C (note 60) at C4.
//
//     "1"  "Note on"           "C4 (60)"   "100"
//     "1"  "CC 74"             ""          "12"
//     "1"  "Pitch bend"        ""          "+4096"
//     ""   "SysEx"             "19 bytes"  "F0 7E 7F 06 02 00 01 5F …"
struct MidiMessageText
{
    QString channel;
    QString message;
    QString note;
    QString value;

    static MidiMessageText describe(const MidiMessage &midi);
    // "C4" for 60, "C#-1" for 1, "G9" for 127.
    static QString noteName(int note);

    bool operator==(const MidiMessageText &other) const
    {
        return channel == other.channel && message == other.message && note == other.note && value == other.value;
    }
};
