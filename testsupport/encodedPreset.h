#pragma once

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
