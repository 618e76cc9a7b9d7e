/*
 * Reads a preset map into the notes, channels and controller numbers of the keys and the bend pad,
 * each value clamped by the preset schema. It indexes them by note and controller number as bit
 * sets of players, so one message finds every key it reaches at once. The keyboard's channel and
 * its pressure and tilt controllers are read alongside. The naming methods turn all of this into
 * text for the musician.
 */
#include "monitor/KeyMapping.h"

#include "monitor/MidiMessageText.h"
#include "preset/PresetSchema.h"

namespace {

using Played = KeyMapping::Played;

// The preset's keys for each key's fields: the key's own, or the bend pad's.
const char kKeyPrefix[] = "Controller_Key_%1_";
const char kBendPadPrefix[] = "Controller_Bend_Pad_00_";

// Ties a preset field's name suffix to the Played member it fills, so one loop reads all four
// fields for every key.
struct Field
{
    const char *name;
    int Played::*member;
};

const Field kFields[] = {
    {"Note_Number", &Played::note},
    {"Channel", &Played::channel},
    {"Pressure_Control_Number", &Played::pressureController},
    {"Tilt_Control_Number", &Played::tiltController},
};

const char kKeyboardChannel[] = "Keyboard_Global_USB_1_Channel";
const char kKeyboardPressure[] = "Keyboard_CC_00_Control_Number";
const char kKeyboardTilt[] = "Keyboard_CC_01_Control_Number";

int valueOf(const QVariantMap &preset, const QString &key)
{
    return PresetSchema::instance().clamped(key, preset.value(key)).toInt();
}

QString source(int controller, const char *otherwise)
{
    return controller == KeyMapping::notAController ? QString::fromLatin1(otherwise) : QStringLiteral("CC %1").arg(controller);
}

}

KeyMapping::KeyMapping()
    : KeyMapping(QVariantMap())
{
}

KeyMapping::KeyMapping(const QVariantMap &preset)
    : m_keyboardChannel(valueOf(preset, kKeyboardChannel))
    , m_keyboardPressure(valueOf(preset, kKeyboardPressure))
    , m_keyboardTilt(valueOf(preset, kKeyboardTilt))
{
    for (int index = 0; index < playedCount; ++index) {
        // Key 3's note, for example, is read from Controller_Key_3_Note_Number. The bend pad, at
        // index keyCount, has its own fixed prefix.
        const QString prefix = index == bendPad ? QString::fromLatin1(kBendPadPrefix)
                                                : QString::fromLatin1(kKeyPrefix).arg(index);
        Played &played = m_played[size_t(index)];
        for (const Field &field : kFields)
            played.*field.member = valueOf(preset, prefix + QLatin1String(field.name));
        // Index 2 sets bit 0b100. The bend pad's bit is the highest, so Players must hold at least
        // playedCount bits.
        const Players bit = Players(1) << index;
        m_byNote[size_t(played.note)] |= bit;
        m_byPressure[size_t(played.pressureController)] |= bit;
        m_byTilt[size_t(played.tiltController)] |= bit;
    }
}

bool KeyMapping::isMapped(int controller) const
{
    // Notes are not counted: only controller numbers that some key, the bend pad or a keyboard
    // stream uses.
    return m_byPressure[size_t(controller)] || m_byTilt[size_t(controller)] || controller == m_keyboardPressure
           || controller == m_keyboardTilt;
}

QString KeyMapping::name(int index)
{
    return index == bendPad ? QStringLiteral("Bend pad") : QStringLiteral("Key %1").arg(index + 1);
}

QString KeyMapping::describe(int index) const
{
    const Played &key = played(index);
    return QStringLiteral("%1 (%2) on channel %3, pressure CC %4, tilt CC %5")
        .arg(MidiMessageText::noteName(key.note))
        .arg(key.note)
        .arg(key.channel + 1)
        .arg(key.pressureController)
        .arg(key.tiltController);
}

QString KeyMapping::keyboardPressureSource() const
{
    return source(m_keyboardPressure, "channel pressure");
}

QString KeyMapping::keyboardTiltSource() const
{
    return source(m_keyboardTilt, "pitch bend");
}
