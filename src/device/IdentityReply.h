#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The controller's answer to the MIDI identity request: a Universal Non-Real-Time Identity Reply
// (7E, any device id, 06 02) that carries the N-Plank's manufacturer identifier, in 17 data bytes
// between F0 and F7, with the mode at data byte 8 and the version numbers at 14 to 16.
struct IdentityReply
{
    static constexpr int dataBytes = 17;
    static constexpr int applicationMode = 0;
    static constexpr int bootloaderMode = 1;

    int mode = applicationMode;
    QString version; // "major.minor.patch", decimal

    // The question it answers: the MIDI Universal Non-Real-Time Identity Request to every device
    // (device ID 7F), F0 7E 7F 06 01 F7.
    static QByteArray request();

    // The reply carried by the data bytes of a SysEx message (without F0 and F7), or nothing when
    // they are not the N-Plank's identity reply.
    static std::optional<IdentityReply> read(const unsigned char *data, int size);
};
