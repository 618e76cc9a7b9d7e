#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <QVector>

class SysExEncode;

// Reads a preset message back, against the encoder's own tables: checks its framing, length,
// header, header line CRC and sum byte, recovers the value carried for each transmitted key, and
// checks each value against its key: a label's code must be one of its value group's, a number
// must lie within the key's range. The sum covers only the low byte of a two-byte value, so the
// value checks are what finds a message damaged elsewhere or made by hand.
class PresetMessageReader
{
public:
    explicit PresetMessageReader(const SysExEncode &encoder);

    // Returns an empty text when the message passes every check, otherwise one line saying
    // what is wrong. After a successful read, values() holds one value per key of the
    // encoder's presetKeys, in sending order.
    QString read(const QByteArray &message);
    const QVector<int> &values() const { return m_values; }
    // After a successful read, the preset the message carries, over `base`, a whole preset:
    // each transmitted key gets the value read for it, every other key keeps base's value. A
    // value that base already sends as read keeps base's form (a text, a number stored in a
    // text key); otherwise a text key gets the label of its factory default's kind, and a
    // one-byte number above 127 is negative where the key's domain has negative numbers (the
    // editor's "off" is -1).
    QVariantMap presetOver(const QVariantMap &base) const;

private:
    QString checkFrame(const QByteArray &message) const;
    QString checkHeader(const QByteArray &message) const;
    QString readBody(const QByteArray &message);
    QString checkValues() const;

    const SysExEncode &m_encoder;
    QVector<int> m_values;
};
