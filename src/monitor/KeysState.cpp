/*
 * Folds raw MIDI messages into a KeysState through a KeyMapping. take() checks the bytes, reads
 * the status as a note, pressure, controller or bend change, and applies it to every key whose bit
 * the mapping gives for that number. press() and tilt() write one touch, and follow() moves the
 * last-touched record onto it. touchedKey() picks the key that receives the keyboard's own
 * streams. Equality lets a view tell whether anything has changed.
 */
#include "monitor/KeysState.h"

namespace {

enum Status {
    NoteOff = 0x80,
    NoteOn = 0x90,
    PolyPressure = 0xA0,
    ControlChange = 0xB0,
    ChannelPressure = 0xD0,
    PitchBend = 0xE0,
};

// Channel mode messages that end every sounding note.
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;

}

template<typename Change>
void KeysState::forEach(KeyMapping::Players players, Change change)
{
    // Walks the bits from low to high and stops once none are left: 0b101 calls change with 0,
    // then with 2.
    for (int index = 0; players; ++index, players >>= 1) {
        if (players & 1)
            change(index);
    }
}

void KeysState::press(int index, int pressure)
{
    m_touches[size_t(index)].pressure = pressure;
    follow(index);
}

void KeysState::tilt(int index, int tilt)
{
    m_touches[size_t(index)].tilt = tilt;
    follow(index);
}

// What a key sends once it is let go (the values it returns to) is no part of its touch.
void KeysState::follow(int index)
{
    const Touch &touch = m_touches[size_t(index)];
    if (!touch.touched())
        return;
    m_lastTouched = index;
    m_lastTouch = touch;
}

int KeysState::touchedKey() const
{
    // The bend pad is left out because the keyboard's pressure and tilt streams go to keys only.
    const bool key = m_lastTouched != noValue && m_lastTouched != KeyMapping::bendPad;
    return key && m_touches[size_t(m_lastTouched)].touched() ? m_lastTouched : noValue;
}

void KeysState::take(const MidiMessage &message, const KeyMapping &mapping)
{
    const unsigned char *data = message.getRawData();
    const int size = message.getRawDataSize();
    // Data bytes have their top bit clear: a message cut short or run together with another
    // (a broken device, a damaged cable) is no one's to show.
    if (size < 2 || (data[1] & 0x80) || (size > 2 && (data[2] & 0x80)))
        return;
    const int status = data[0] & 0xF0;
    const int first = data[1];
    const int key = touchedKey();
    // Channel pressure has one data byte, so it is handled before the three-byte check below.
    if (status == ChannelPressure) {
        m_channelPressure = first;
        if (key != noValue && mapping.keyboardPressureController() == KeyMapping::notAController)
            press(key, first);
        return;
    }
    if (size < 3)
        return;
    const int second = data[2];
    switch (status) {
    case NoteOn:
        // A note on with velocity 0 counts as a note off, as MIDI allows. A real note on starts a
        // fresh touch whose pressure and tilt are unknown until they arrive.
        if (second > 0) {
            forEach(mapping.playingNote(first), [&](int index) {
                m_touches[size_t(index)] = {true, second, noValue, noValue};
                follow(index);
            });
            break;
        }
        [[fallthrough]];
    case NoteOff:
        forEach(mapping.playingNote(first), [&](int index) { m_touches[size_t(index)] = {false, noValue, noValue, noValue}; });
        break;
    case PolyPressure:
        forEach(mapping.playingNote(first), [&](int index) { press(index, second); });
        break;
    case ControlChange:
        forEach(mapping.pressureOn(first), [&](int index) { press(index, second); });
        forEach(mapping.tiltOn(first), [&](int index) { tilt(index, second); });
        // One number for both streams is taken as pressure.
        if (key != noValue && first == mapping.keyboardPressureController())
            press(key, second);
        else if (key != noValue && first == mapping.keyboardTiltController())
            tilt(key, second);
        // Stored only when no key, pad or keyboard stream owns the number. first is below 128
        // because its top bit was checked clear.
        if (!mapping.isMapped(first))
            m_controllers[size_t(first)] = second;
        // Ends every touch after the message's other effects, but lastTouched and lastTouch stay
        // to be read.
        if (first == kAllSoundOff || first == kAllNotesOff) {
            for (Touch &touch : m_touches)
                touch = Touch();
        }
        break;
    case PitchBend:
        // The low 7 bits come first, then the high 7: bytes 0x00 and 0x40 give 64 << 7 = 8192, the
        // centre, which pitchBend() turns into 0.
        m_pitchBend = first | (second << 7);
        // Tilt takes only the high 7 bits, 0 to 127 like a controller value.
        if (key != noValue && mapping.keyboardTiltController() == KeyMapping::notAController)
            tilt(key, second);
        break;
    default:
        break;
    }
}

std::optional<int> KeysState::pitchBend() const
{
    if (m_pitchBend == noValue)
        return std::nullopt;
    return m_pitchBend - bendCentre;
}

bool KeysState::operator==(const KeysState &other) const
{
    // Compares every member, the last touch included.
    return m_touches == other.m_touches && m_lastTouched == other.m_lastTouched && m_lastTouch == other.m_lastTouch
           && m_channelPressure == other.m_channelPressure && m_pitchBend == other.m_pitchBend
           && m_controllers == other.m_controllers;
}
