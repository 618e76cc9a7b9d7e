#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// One complete MIDI message as the port layer hands it on: its bytes, status byte first. A SysEx
// message holds everything from its F0 to its F7. Copies share the bytes, so a queued signal
// carries it from the MIDI service's receiving thread at the cost of a reference count.
//
// The readers keep the names of the MIDI library's message type, which the port layer converts
// from.
class MidiMessage
{
public:
    MidiMessage() = default;
    // Copies the bytes.
    MidiMessage(const void *data, int size) : bytes(static_cast<const char *>(data), size) {}

    const unsigned char *getRawData() const { return reinterpret_cast<const unsigned char *>(bytes.constData()); }
    int getRawDataSize() const { return bytes.size(); }

    bool isSysEx() const { return !bytes.isEmpty() && getRawData()[0] == 0xF0; }
    // A SysEx message's bytes between its F0 and its F7; none for any other message.
    const unsigned char *getSysExData() const { return isSysEx() ? getRawData() + 1 : nullptr; }
    int getSysExDataSize() const { return isSysEx() ? qMax(0, bytes.size() - 2) : 0; }

    // Enough of a SysEx message to tell its kind by its header.
    static constexpr int headerBytes = 8;

    // Its first count bytes in hex, upper case and spaced, with " …" when more follow: enough to
    // tell a message by its start, however long it is.
    QString leadingHex(int count) const
    {
        QString text = QString::fromLatin1(bytes.left(count).toHex(' ').toUpper());
        if (bytes.size() > count)
            text += QString::fromUtf8(" …");
        return text;
    }

private:
    QByteArray bytes;
};

// Registered under this name by the port layer, before any connection is made.
Q_DECLARE_METATYPE(MidiMessage)
