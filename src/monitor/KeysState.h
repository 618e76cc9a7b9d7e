#pragma once

#include "monitor/KeyMapping.h"
#include "ports/MidiMessage.h"

#include <array>
#include <optional>

// What the keys and the bend pad are doing, read from the controller's messages as a preset maps
// them; the velocity, pressure and tilt the key touched last had; the last channel pressure,
// pitch bend and value of every other controller number. A message overwrites what it changes:
// however many come, it holds a few numbers per key and one per controller number, no more.
//
// Notes and controller numbers are matched on any channel, since the keyboard may rotate its
// channels. A key's pressure comes from poly pressure on its note or from its own pressure
// controller number, its tilt from its own tilt controller number; the keyboard's pressure and
// tilt streams belong to the key touched last while it is touched.
class KeysState
{
public:
    static constexpr int noValue = -1;
    static constexpr int bendCentre = 8192;

    struct Touch
    {
        bool held = false; // from its note on to its note off
        int velocity = noValue;
        int pressure = noValue; // 0 to 127
        int tilt = noValue; // 0 to 127

        // Held, or pressed without a note: a key of the controller layer may send none.
        bool touched() const { return held || pressure > 0; }
        bool operator==(const Touch &other) const
        {
            return held == other.held && velocity == other.velocity && pressure == other.pressure && tilt == other.tilt;
        }
    };

    void take(const MidiMessage &message, const KeyMapping &mapping);
    void clear() { *this = KeysState(); }

    const Touch &touch(int index) const { return m_touches[size_t(index)]; }
    // The key or the bend pad touched last, noValue before any, and what it had at the end of
    // its touch or has so far: it stays to be read once the key is let go.
    int lastTouched() const { return m_lastTouched; }
    const Touch &lastTouch() const { return m_lastTouch; }
    int channelPressure() const { return m_channelPressure; }
    // -8192 to +8191, 0 at the centre; none before any came.
    std::optional<int> pitchBend() const;
    // The last value of a controller number that the preset maps to nothing; noValue before any.
    int controller(int number) const { return m_controllers[size_t(number)]; }

    bool operator==(const KeysState &other) const;
    bool operator!=(const KeysState &other) const { return !(*this == other); }

private:
    template<typename Change>
    void forEach(KeyMapping::Players players, Change change);
    void press(int index, int pressure);
    void tilt(int index, int tilt);
    void follow(int index);
    // The key touched last, while it is touched, for the keyboard's streams; noValue for none.
    int touchedKey() const;

    std::array<Touch, KeyMapping::playedCount> m_touches {};
    int m_lastTouched = noValue;
    Touch m_lastTouch;
    int m_channelPressure = noValue;
    int m_pitchBend = noValue; // as sent: 0 to 16383
    std::array<int, KeyMapping::midiNumbers> m_controllers = filledWithNoValue();

    static constexpr std::array<int, KeyMapping::midiNumbers> filledWithNoValue()
    {
        std::array<int, KeyMapping::midiNumbers> values {};
        for (int &value : values)
            value = noValue;
        return values;
    }
};
