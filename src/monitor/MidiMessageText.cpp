#include "monitor/MidiMessageText.h"

#include <QByteArray>

namespace {

// What a channel message's two data bytes mean.
enum class Shape {
    NoteAndValue, // a note, then its velocity or pressure
    Controller,   // a controller number, then its value
    OneValue,     // a program or a pressure; one data byte
    Bend,         // a 14-bit bend, least significant 7 bits first, centred on 8192
};

struct ChannelMessage
{
    int status; // the high nibble of the status byte
    const char *name;
    Shape shape;
};

const ChannelMessage kChannelMessages[] = {
    {0x80, "Note off", Shape::NoteAndValue},
    {0x90, "Note on", Shape::NoteAndValue},
    {0xA0, "Poly pressure", Shape::NoteAndValue},
    {0xB0, "CC", Shape::Controller},
    {0xC0, "Program change", Shape::OneValue},
    {0xD0, "Channel pressure", Shape::OneValue},
    {0xE0, "Pitch bend", Shape::Bend},
};

const char *const kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

constexpr int kSysExStart = 0xF0;
constexpr int kBendCentre = 8192;

const ChannelMessage *channelMessage(int status)
{
    for (const ChannelMessage &kind : kChannelMessages) {
        if (kind.status == (status & 0xF0))
            return &kind;
    }
    return nullptr;
}

}

MidiMessageText MidiMessageText::describe(const MidiMessage &midi)
{
    const unsigned char *data = midi.getRawData();
    const int size = midi.getRawDataSize();
    if (size <= 0)
        return {};
    const int status = data[0];

    if (status == kSysExStart)
        return {QString(), "SysEx", QString("%1 bytes").arg(size), midi.leadingHex(MidiMessage::headerBytes)};

    const ChannelMessage *kind = channelMessage(status);
    const int dataBytes = kind && kind->shape == Shape::OneValue ? 1 : 2;
    // A message of another kind, or one cut short, is shown as its bytes.
    if (!kind || size < 1 + dataBytes)
        return {QString(), "Other", QString(), midi.leadingHex(size)};

    const QString channel = QString::number((status & 0x0F) + 1);
    switch (kind->shape) {
    case Shape::NoteAndValue: {
        // A note on with velocity 0 releases the key, as a note off does.
        const bool release = kind->status == 0x90 && data[2] == 0;
        const QString note = QString("%1 (%2)").arg(noteName(data[1])).arg(data[1]);
        return {channel, release ? "Note off" : kind->name, note, QString::number(data[2])};
    }
    case Shape::Controller:
        return {channel, QString("%1 %2").arg(kind->name).arg(data[1]), QString(), QString::number(data[2])};
    case Shape::OneValue:
        return {channel, kind->name, QString(), QString::number(data[1])};
    case Shape::Bend: {
        const int bend = (data[1] | (data[2] << 7)) - kBendCentre;
        return {channel, kind->name, QString(), bend > 0 ? QString("+%1").arg(bend) : QString::number(bend)};
    }
    }
    return {};
}

QString MidiMessageText::noteName(int note)
{
    return QString("%1%2").arg(kNoteNames[note % 12]).arg(note / 12 - 1);
}
