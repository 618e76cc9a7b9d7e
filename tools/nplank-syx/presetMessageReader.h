#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class SysExEncode;

// Reads a preset message back, against the encoder's own tables: checks its framing, length,
// header, header line CRC and sum byte, and recovers the value carried for each transmitted key.
class PresetMessageReader
{
public:
    explicit PresetMessageReader(const SysExEncode &encoder);

    // Returns an empty text when the message passes every check, otherwise one line saying
    // what is wrong. After a successful read, values() holds one value per key of the
    // encoder's presetKeys, in sending order.
    QString read(const QByteArray &message);
    const QVector<int> &values() const { return m_values; }

private:
    QString checkFrame(const QByteArray &message) const;
    QString checkHeader(const QByteArray &message) const;
    QString readBody(const QByteArray &message);

    const SysExEncode &m_encoder;
    QVector<int> m_values;
};
