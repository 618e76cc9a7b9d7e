#pragma once

#include "preset/PresetMessageReader.h"
#include "preset/SysExEncode.h"

#include <QByteArray>
#include <QVariantMap>

// The preset message the editor must send for a preset, built by the editor's own encoder.
inline QByteArray presetMessage(const QVariantMap &preset)
{
    SysExEncode encoder;
    QByteArray message;
    QObject::connect(&encoder, &SysExEncode::signalEncodedPreset,
                     [&message](unsigned char *data, int size) { message = QByteArray(reinterpret_cast<char *>(data), size); });
    encoder.slotSysExEncodePreset(preset);
    return message;
}

// The preset a message carries as the editor's import reads it, over a preset that holds nothing,
// so that each value's form comes from the message alone; empty when the message is refused.
inline QVariantMap presetIn(const QByteArray &message)
{
    const SysExEncode encoder;
    PresetMessageReader reader(encoder);
    if (!reader.read(message).isEmpty())
        return QVariantMap();
    return reader.presetOver(QVariantMap());
}

// What the editor's import reads back from the message for a preset.
inline QVariantMap readBack(const QVariantMap &preset)
{
    return presetIn(presetMessage(preset));
}
