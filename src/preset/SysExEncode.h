#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// Turns a preset map into the controller's preset SysEx message. The controller takes 7-bit
// data only, so every seven data bytes travel as eight wire bytes (the seven low parts, then
// one byte holding their high bits); a line of data is protected by a CRC-16, and the preset
// body by an 8-bit sum of its values.
class SysExEncode : public QObject
{
    Q_OBJECT

public:
    explicit SysExEncode(QObject *parent = nullptr);

    // The byte layer. The two message builders drive it in a fixed order.
    void sysex_out(unsigned char b);
    void midi_buffer_put_core(unsigned char b);
    void midi_chunk_init();
    void midi_sx_encode_char(unsigned char b);
    void crc_byte(unsigned char b);
    void midi_sx_encode_crc_char(unsigned char b);
    void midi_sx_encode_crc_int(int v);
    void midi_sx_encode_int(int v);
    void midi_sx_flush();
    void send_sx_stop();
    void crc_init();
    void lineInit();
    void encode(unsigned char b);
    void encodeInt(int v);

    // One step of the CRC-16 (polynomial 0x1021, MSB first, no reflection, no final XOR) with
    // the data byte b; crc and the result are below 0x10000.
    static int crc_step(int crc, unsigned char b);

    // Encoder constants.
    static constexpr int chunkSize = 7;
    static constexpr unsigned char sysexStart = 0xF0;
    static constexpr unsigned char sysexStop = 0xF7;

    // Message constants. The body length is the 469 value bytes plus one.
    static constexpr int commandByte = 1;
    static constexpr unsigned char bodyMarker = 0xA1;
    static constexpr int presetLength = 470;
    static constexpr int presetLengthHigh = presetLength >> 8;
    static constexpr int presetLengthLow = presetLength & 0xFF;
    static constexpr int presetMessageSize = 561;

    // The MIDI manufacturer identifier: the first three of the header bytes.
    static QByteArray manufacturerId();

    // Manufacturer, product and format bytes that follow the start byte of the preset message.
    const QMap<QString, unsigned char> headerBytes;
    // The globals message carries another product byte and length value.
    static constexpr unsigned char globalsProduct = 0x19;
    static constexpr int globalsLength = 0x0122;
    // The raw bytes between the start byte and the header line: the headerBytes values in
    // sending order, with the message's product byte, then commandByte.
    const QByteArray presetRawHeader;
    const QByteArray globalsRawHeader;
    // Data bytes of each message's CRC-protected header line.
    const QByteArray presetHeaderLine;
    const QByteArray globalsHeaderLine;

    // The 457 transmitted keys in sending order, and the width in bytes of each one's value
    // (2 for the twelve gain fields, 1 for the others).
    const QStringList presetKeys;
    const QVector<int> presetKeyWidths;
    // Positions in presetKeys in the preset map's key order, so that one walk through the
    // map finds every transmitted value.
    const QVector<int> presetKeysInMapOrder;

    // The number the controller takes in place of each text value.
    const QHash<QString, unsigned char> valueCodes;
    // The kinds of setting a text value can name. "Expander" is both an output device and a CV
    // device, with the same code.
    enum class LabelGroup {
        KeyboardMode, KeySelection, Curve, OutputDevice, Source, CvDevice, CvOutputType,
        PitchScaling, LedRefreshStyle, Truth,
    };
    struct ValueLabel
    {
        QString text;
        int code;
    };
    // The labels of a group with their codes, in the order of their codes.
    static QVector<ValueLabel> labels(LabelGroup group);
    // The transmitted keys in sending order, as presetKeys holds them.
    static const QStringList &sendingOrder();
    // The width in bytes of a key's value in the preset message: 2 for the twelve gain fields,
    // 1 for the others.
    static int valueWidth(const QString &key);
    // What a transmitted code stands for where `sameGroupAs` is the kind of value a key holds:
    // the label of that code among the labels of sameGroupAs ("Linear" gives the curves), or the
    // code itself when sameGroupAs is no label or the group has no label with that code.
    QVariant valueFromCode(int code, const QString &sameGroupAs) const;
    // The number sent for a preset value (before it is cut to the key's width); null sends 0.
    int transmittedValue(const QVariant *value) const;

    // Encoder state; sysexBuffer holds the last message built until the next one starts.
    QByteArray sysexBuffer;
    unsigned char highBits = 0;
    unsigned char chunkCount = 0;
    int crc = 0;
    int checkSum = 0;

public slots:
    void slotSysExEncodePreset(QVariantMap preset);
    void slotSysExEncodeGlobal(QString global, QList<int> vals);

signals:
    // data points into sysexBuffer and stays valid until the next message is built.
    void signalEncodedPreset(unsigned char *data, int size);
    void signalEncodedGlobal(QString type, QByteArray bytes, QString port);

private:
    QByteArray rawHeader(unsigned char product) const;
    // Start byte, raw header and header line; the chunk is closed afterwards.
    void beginMessage(const QByteArray &header, const QByteArray &headerLine);
    // The sum byte, the fill bytes of the last chunk and the end byte.
    void finishMessage();
    void findPresetValues(const QVariantMap &preset);

    // For each transmitted key, its value in the preset being encoded, or null when missing.
    QVector<const QVariant *> presetValues;
};
