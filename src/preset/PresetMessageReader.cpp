/*
 * Checks and decodes a preset SysEx message against the tables of a SysExEncode held by reference,
 * which must outlive the reader. read() runs four steps in a fixed order (frame, header, body,
 * values) and stops at the first problem. Only the body step fills m_values. read() empties it at
 * the start and again on any failure, so values() and presetOver() see either one whole successful
 * read or nothing. presetOver() turns those raw numbers back into preset values through the
 * encoder's conversions and the factory preset.
 */
#include "preset/PresetMessageReader.h"

#include "preset/FactoryPreset.h"
#include "preset/PresetSchema.h"
#include "preset/SysExEncode.h"

namespace {

// A wire chunk is chunkSize data bytes followed by one byte holding their high bits.
const int kWireChunk = SysExEncode::chunkSize + 1;

// The data bytes that whole chunks of wire bytes carry: the seven low parts of each chunk with
// their high bits put back from the chunk's last byte.
QByteArray unpack(const QByteArray &wire)
{
    QByteArray data;
    // Trailing bytes too few to fill a whole chunk are dropped. Bit i of the chunk's last byte
    // becomes bit 7 of data byte i: a high-bit byte of 05 sets bit 7 on data bytes 0 and 2.
    for (int chunk = 0; chunk + kWireChunk <= wire.size(); chunk += kWireChunk) {
        const int highBits = quint8(wire.at(chunk + SysExEncode::chunkSize));
        for (int i = 0; i < SysExEncode::chunkSize; ++i)
            data.append(char(wire.at(chunk + i) | (((highBits >> i) & 1) << 7)));
    }
    return data;
}

// A byte above 127 is a negative number where the key's domain has them (-1 for "off").
bool takesNegatives(const QString &key)
{
    const PresetSchema::Parameter *parameter = PresetSchema::instance().find(key);
    return parameter && parameter->domain.takesNumbers() && parameter->domain.minimum() < 0;
}

// The number a value of this width carries for the key.
int carriedNumber(const QString &key, int read, int width)
{
    // Only one-byte values are turned negative. For a key whose minimum is -1, a read of 255 gives
    // 255 - 256 = -1, while 100 stays 100. A two-byte value is never changed.
    return width == 1 && read > 127 && takesNegatives(key) ? read - 256 : read;
}

// Why a value read for a key is none the key may hold; empty when it is one.
QString valueProblem(const QString &key, int read, int width)
{
    const PresetSchema::Parameter *parameter = PresetSchema::instance().find(key);
    if (!parameter || parameter->domain.kind() == ParameterDomain::Kind::Text)
        return QString();
    const ParameterDomain &domain = parameter->domain;
    // A label's code is accepted before the range is checked, so a code outside the numeric range
    // still passes.
    for (const ParameterDomain::ValueLabel &label : domain.valueLabels()) {
        if (label.code == read)
            return QString();
    }
    const int number = carriedNumber(key, read, width);
    if (domain.takesNumbers() && number >= domain.minimum() && number <= domain.maximum())
        return QString();
    if (domain.kind() == ParameterDomain::Kind::Number)
        return QStringLiteral("%1 carries %2, outside its range %3 to %4")
            .arg(key)
            .arg(number)
            .arg(domain.minimum())
            .arg(domain.maximum());
    // For a key taking labels or numbers, the raw byte is reported, not the signed number.
    if (domain.takesNumbers())
        return QStringLiteral("%1 carries %2, neither the code of one of its values nor a number from %3 to %4")
            .arg(key)
            .arg(read)
            .arg(domain.minimum())
            .arg(domain.maximum());
    return QStringLiteral("%1 carries %2, the code of none of its values").arg(key).arg(read);
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString hex(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

} // namespace

PresetMessageReader::PresetMessageReader(const SysExEncode &encoder) : m_encoder(encoder) {}

QString PresetMessageReader::read(const QByteArray &message)
{
    m_values.clear();
    // The order matters: checkHeader and readBody index into the message without bounds checks,
    // and they rely on checkFrame having already fixed its length.
    QString problem = checkFrame(message);
    if (problem.isEmpty())
        problem = checkHeader(message);
    if (problem.isEmpty())
        problem = readBody(message);
    if (problem.isEmpty())
        problem = checkValues();
    // Clearing here means a message that fails only checkValues leaves no partial values behind.
    if (!problem.isEmpty())
        m_values.clear();
    return problem;
}

QString PresetMessageReader::checkFrame(const QByteArray &message) const
{
    if (message.size() < 2 || quint8(message.front()) != SysExEncode::sysexStart
        || quint8(message.back()) != SysExEncode::sysexStop)
        return QStringLiteral("not a SysEx message: it must begin with F0 and end with F7");
    // A fixed length makes every later offset known, so no step past this one has to guard against
    // a short message.
    if (message.size() != SysExEncode::presetMessageSize)
        return QStringLiteral("wrong length: %1 bytes, a preset message has %2")
            .arg(message.size())
            .arg(SysExEncode::presetMessageSize);
    // The first and last bytes (F0 and F7) are skipped; only the bytes between them must be 7-bit.
    for (int i = 1; i < message.size() - 1; ++i) {
        if (message.at(i) & 0x80)
            return QStringLiteral("byte %1 is %2: SysEx data bytes must be below 80")
                .arg(i)
                .arg(hex(quint8(message.at(i)), 2));
    }
    return QString();
}

QString PresetMessageReader::checkHeader(const QByteArray &message) const
{
    const QByteArray &expected = m_encoder.presetRawHeader;
    const QByteArray header = message.mid(1, expected.size());
    if (header != expected)
        return QStringLiteral("not an N-Plank preset message: header bytes %1, expected %2")
            .arg(hex(header), hex(expected));

    // The header line is the one wire chunk right after the raw header bytes.
    const QByteArray line = unpack(message.mid(1 + expected.size(), kWireChunk));
    const QByteArray &lineData = m_encoder.presetHeaderLine;
    // The CRC starts at FFFF and runs over the header line's data bytes. The carried CRC is the
    // two unpacked bytes after them, high byte first.
    int computed = 0xFFFF;
    for (char b : line.left(lineData.size()))
        computed = SysExEncode::crc_step(computed, quint8(b));
    const int carried = (quint8(line.at(lineData.size())) << 8) | quint8(line.at(lineData.size() + 1));
    // The CRC is checked before the line's content, so damage within the line is reported as a CRC
    // mismatch.
    if (carried != computed)
        return QStringLiteral("header line CRC mismatch: the message carries %1, its data gives %2")
            .arg(hex(carried, 4), hex(computed, 4));
    if (!line.startsWith(lineData))
        return QStringLiteral("not a preset message: header line %1, expected %2")
            .arg(hex(line.left(lineData.size())), hex(lineData));
    return QString();
}

QString PresetMessageReader::readBody(const QByteArray &message)
{
    // The body runs from after F0, the raw header and the header line chunk up to the byte before
    // F7.
    const int bodyStart = 1 + m_encoder.presetRawHeader.size() + kWireChunk;
    const QByteArray body = unpack(message.mid(bodyStart, message.size() - 1 - bodyStart));
    const QByteArray marker = QByteArray()
                              + char(SysExEncode::bodyMarker)
                              + char(SysExEncode::presetLengthHigh)
                              + char(SysExEncode::presetLengthLow);
    if (!body.startsWith(marker))
        return QStringLiteral("unexpected body marker and length %1, expected %2")
            .arg(hex(body.left(marker.size())), hex(marker));

    // The sum covers the byte after the length and every value, two-byte values with their
    // low byte only.
    int position = marker.size();
    int sum = quint8(body.at(position++));
    for (int width : m_encoder.presetKeyWidths) {
        int value = 0;
        // Multi-byte values are read high byte first.
        for (int i = 0; i < width; ++i)
            value = (value << 8) | quint8(body.at(position++));
        m_values.append(value);
        // Masking after each addition keeps only the low byte of each value. A sum of F0 plus the
        // value 0123 gives (F0 + 123) & FF = 13.
        sum = (sum + value) & 0xFF;
    }
    // The sum byte directly follows the last value.
    const int carried = quint8(body.at(position));
    if (carried != sum)
        return QStringLiteral("sum byte mismatch: the message carries %1, its values add up to %2")
            .arg(hex(carried, 2), hex(sum, 2));
    return QString();
}

// The first value that its key may not hold.
QString PresetMessageReader::checkValues() const
{
    for (int i = 0; i < m_values.size(); ++i) {
        const QString problem = valueProblem(m_encoder.presetKeys.at(i), m_values.at(i), m_encoder.presetKeyWidths.at(i));
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

QVariantMap PresetMessageReader::presetOver(const QVariantMap &base) const
{
    const QVariantMap defaults = FactoryPreset::values();
    QVariantMap preset = base;
    for (int i = 0; i < m_values.size(); ++i) {
        const QString &key = m_encoder.presetKeys.at(i);
        const int read = m_values.at(i);
        const bool wide = m_encoder.presetKeyWidths.at(i) == 2;
        const auto held = base.constFind(key);
        const QVariant *heldValue = held == base.constEnd() ? nullptr : &held.value();
        // The held value is masked to the field's width before being compared with what was read.
        // When they match, base's entry is kept unchanged in its own form.
        if (heldValue && (m_encoder.transmittedValue(heldValue) & (wide ? 0xFFFF : 0xFF)) == read)
            continue;
        QVariant value = m_encoder.valueFromCode(read, defaults.value(key).toString());
        // Only integer results are given a sign. A label stays as valueFromCode returned it.
        if (value.userType() == QMetaType::Int)
            value = carriedNumber(key, read, m_encoder.presetKeyWidths.at(i));
        preset.insert(key, value);
    }
    return preset;
}
