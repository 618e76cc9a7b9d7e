#pragma once

#include "widgets/KeyboardDrawing.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <cstdint>

// What a preset makes the keys and the bend pad send: the note each plays and its channel, the
// controller numbers its own pressure and tilt go out on, and the keyboard's pressure and tilt
// streams, each on a controller number or as channel pressure and pitch bend. Values the
// controller would not take are read as it would take them.
//
// The bend pad is played as a 26th key: its controller numbers follow the keys' at 25. Which of
// them a note or a controller number reaches is a set of bits, one per key, the bend pad last.
class KeyMapping
{
public:
    static constexpr int keyCount = KeyboardDrawing::keyCount;
    static constexpr int bendPad = keyCount;
    static constexpr int playedCount = keyCount + 1;
    // A keyboard stream sent as channel pressure or pitch bend rather than on a controller number.
    static constexpr int notAController = -1;
    static constexpr int midiNumbers = 128;

    using Players = uint32_t;

    struct Played
    {
        int note;
        int channel; // 0 to 15: channel 1 to 16
        int pressureController;
        int tiltController;
    };

    // The factory preset's.
    KeyMapping();
    explicit KeyMapping(const QVariantMap &preset);

    const Played &played(int index) const { return m_played[size_t(index)]; }
    int keyboardChannel() const { return m_keyboardChannel; }
    int keyboardPressureController() const { return m_keyboardPressure; }
    int keyboardTiltController() const { return m_keyboardTilt; }

    Players playingNote(int note) const { return m_byNote[size_t(note)]; }
    Players pressureOn(int controller) const { return m_byPressure[size_t(controller)]; }
    Players tiltOn(int controller) const { return m_byTilt[size_t(controller)]; }
    // Whether a controller number carries something of the keys', the bend pad's or the keyboard's.
    bool isMapped(int controller) const;

    // "Key 5", "Bend pad".
    static QString name(int index);
    // What it plays, for the musician: "E4 (64) on channel 1, pressure CC 68, tilt CC 69".
    QString describe(int index) const;
    // "CC 1", or the message sent in a controller number's place.
    QString keyboardPressureSource() const;
    QString keyboardTiltSource() const;

private:
    std::array<Played, playedCount> m_played;
    int m_keyboardChannel;
    int m_keyboardPressure;
    int m_keyboardTilt;
    std::array<Players, midiNumbers> m_byNote {};
    std::array<Players, midiNumbers> m_byPressure {};
    std::array<Players, midiNumbers> m_byTilt {};
};
