/*
 * Builds the controller's preset and globals SysEx messages in sysexBuffer and emits them. Each
 * builder first runs beginMessage, which writes the start byte, the raw header and a header line
 * followed by its own CRC. It then sends the body marker and two length bytes outside the sum and
 * CRC, restarts both, streams each value through encode or encodeInt, and ends with finishMessage.
 * Every data byte passes midi_sx_encode_char, which packs seven-byte chunks. The key order, widths
 * and map order come from the tables below, and findPresetValues matches a preset map against them
 * before the value loop.
 */
#include "preset/SysExEncode.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>

namespace {

// A named header byte: the name is its key in headerBytes, the value the one stored there.
struct HeaderByte
{
    const char *name;
    unsigned char value;
};

// In sending order. The first three bytes form a three-byte MIDI manufacturer identifier.
constexpr int kManufacturerIdBytes = 3;
// rawHeader takes the order from this array and each value except the product byte from
// headerBytes; manufacturerId reads the first kManufacturerIdBytes values straight from here.
const HeaderByte kHeaderBytes[] = {
    {"manufacturer_id1", 0x00}, {"manufacturer_id2", 0x01}, {"manufacturer_id3", 0x5F},
    {"manufacturer_id4", 0x7A}, {"product", 0x1A},          {"format", 0x00},
};

// The transmitted keys, as blocks of fields in the controller's order.
const char *const kGlobalKeys[] = {
    "Keyboard_Global_Program_Change_A",
    "Keyboard_Global_Program_Change_B",
    "Keyboard_Global_Program_Change_C",
    "Keyboard_Global_Program_Change_D",
    "Globals_Gain",
    "Globals_Off_Thresh",
    "Globals_On_Thresh",
    "Globals_Tilt_Sensitivity",
    "Keyboard_Global_Mode",
    "Keyboard_Global_Channel_Rotation_Active",
    "Keyboard_Global_USB_1_Channel",
    "Keyboard_Global_USB_2_Channel",
    "Keyboard_Global_Key_Selection_Criteria",
    "Keyboard_Global_Velocity_Active",
    "Keyboard_Global_Pressure_Active",
    "Keyboard_Global_Tilt_Active",
    "Keyboard_Global_Channel_Pressure_Active",
    "Keyboard_Global_Pitch_Bend_Active",
    "Keyboard_Global_Poly_Aftertouch_Active",
    "Keyboard_Global_CC_Active",
    "Keyboard_Global_Channel_Rotation_Offset",
    "Keyboard_Global_LED_Mode",
    "Keyboard_Global_LED_Remote_Channel",
    "Keyboard_Global_Polyphony_Number",
    "Globals_LED_Refresh_Style",
    "Keyboard_Global_Transpose",
};
const int kKeyboardCcBlocks = 3; // the fourth CC block stays in the editor
const char *const kStreamBlocks[] = {
    "Keyboard_Channel_Pressure_", "Keyboard_Pitch_Bend_", "Keyboard_Poly_Aftertouch_"};
// The velocity block has these fields without the last, Source.
const char *const kStreamFields[] = {
    "Curve", "Gain", "Max", "Min", "Offset", "MIDI_Output_Device", "Source"};
// Controller keys are numbered 0 to 24 without padding (Controller_Key_0_), unlike the two-digit
// keyboard CC blocks and the CV blocks counted from 1.
const int kControllerKeys = 25;
// The bend pad has the first nine of these fields.
const char *const kKeyFields[] = {
    "Controller_Layer_Enable_Disable", "Keyboard_Layer_Enable_Disable", "Note_Number",
    "Pressure_Control_Number", "Tilt_Control_Number", "Channel", "Note_Velocity",
    "Pressure_Return_Value", "Tilt_Return_Value", "Toggle_Control_Number", "Toggle_Value",
    "Toggle_Return_Value", "Toggle_On_Off"};
const int kBendPadFields = 9;
const int kCvInputs = 2;
const char *const kCvInFields[] = {
    "Channel", "Curve", "Gain", "Max", "Min", "Offset", "MIDI_Output_Device", "CC_Number"};
const int kCvOutputs = 3;
const char *const kCvOutFields[] = {
    "Channel", "Curve", "Gain", "Max", "Min", "Offset", "MIDI_Input_Device", "MIDI_Input_Type"};
const char *const kCvTailKeys[] = {
    "CV_Out_Gate_MIDI_Input_Device", "CV_Out_Gate_Channel", "CV_Pitch_Scaling_Scheme",
    "CV_Gate_Articulation", "CV_Gate_S_Trig"};

using LabelGroup = SysExEncode::LabelGroup;

struct Label
{
    const char *text;
    unsigned char code;
    LabelGroup group;
};

// One flat table: a label has the same code whatever key it comes from ("Expander" is both an
// output device and a CV device, 1 in both). The controller numbers "CC#000" to "CC#127" of the
// CV output types are added by rule.
const Label kLabels[] = {
    {"Off", 0, LabelGroup::KeyboardMode}, {"On", 1, LabelGroup::KeyboardMode},
    {"Legato", 2, LabelGroup::KeyboardMode},
    {"Latest", 0, LabelGroup::KeySelection}, {"Earliest", 1, LabelGroup::KeySelection},
    {"Highest", 2, LabelGroup::KeySelection}, {"Lowest", 3, LabelGroup::KeySelection},
    {"Linear", 0, LabelGroup::Curve}, {"Logarithmic", 1, LabelGroup::Curve}, {"Sine", 2, LabelGroup::Curve},
    {"Cosine", 3, LabelGroup::Curve}, {"Exponential", 4, LabelGroup::Curve}, {"Invert", 5, LabelGroup::Curve},
    {"Custom 1", 6, LabelGroup::Curve}, {"Custom 2", 7, LabelGroup::Curve},
    {"USB 1", 0, LabelGroup::OutputDevice}, {"Expander", 1, LabelGroup::OutputDevice},
    {"USB 1 + Expander", 2, LabelGroup::OutputDevice},
    {"None", 0, LabelGroup::Source}, {"Velocity", 1, LabelGroup::Source}, {"Key Pitch", 2, LabelGroup::Source},
    {"Key Number", 3, LabelGroup::Source}, {"Note On", 4, LabelGroup::Source}, {"Pressure", 5, LabelGroup::Source},
    {"Tilt", 6, LabelGroup::Source}, {"Bend Pad", 7, LabelGroup::Source},
    {"Expression Pedal", 8, LabelGroup::Source},
    {"Keyboard", 0, LabelGroup::CvDevice}, {"Expander", 1, LabelGroup::CvDevice}, {"USB 3", 2, LabelGroup::CvDevice},
    {"Keyboard + Expander", 3, LabelGroup::CvDevice}, {"Keyboard + USB 3", 4, LabelGroup::CvDevice},
    {"USB 3 + Expander", 5, LabelGroup::CvDevice}, {"All", 6, LabelGroup::CvDevice},
    {"Note CV Out", 128, LabelGroup::CvOutputType}, {"Velocity CV Out", 129, LabelGroup::CvOutputType},
    {"Channel Pressure CV Out", 130, LabelGroup::CvOutputType},
    {"Pitch Bend CV Out", 131, LabelGroup::CvOutputType},
    {"1 Volt/Octave", 0, LabelGroup::PitchScaling}, {"1.2 Volts/Octave", 1, LabelGroup::PitchScaling},
    {"Hz/Volt", 2, LabelGroup::PitchScaling},
    {"Normal", 0, LabelGroup::LedRefreshStyle}, {"Control Only", 2, LabelGroup::LedRefreshStyle},
    {"All Off", 1, LabelGroup::LedRefreshStyle},
    {"true", 1, LabelGroup::Truth}, {"false", 0, LabelGroup::Truth},
};
// CC#000 to CC#127: valueCodes, labels and valueFromCode each cover this range by rule.
const int kControllerNumbers = 128;

// Appends prefix plus field for the first count fields; the default takes the whole array, a
// smaller count a leading part, as the velocity block and the bend pad use.
template<int N>
void appendBlock(QStringList &keys, const QString &prefix, const char *const (&fields)[N],
                 int count = N)
{
    for (int i = 0; i < count; ++i)
        keys << prefix + QLatin1String(fields[i]);
}

QMap<QString, unsigned char> buildHeaderBytes()
{
    QMap<QString, unsigned char> bytes;
    for (const HeaderByte &header : kHeaderBytes)
        bytes.insert(QLatin1String(header.name), header.value);
    return bytes;
}

// Traced through the calls below: 26 globals, 24 keyboard CC, 21 stream, 6 velocity, 1 output
// device, 325 controller key, 9 bend pad, 16 CV in, 24 CV out and 5 tail keys, 457 in all, in
// sending order.
QStringList buildPresetKeys()
{
    QStringList keys;
    appendBlock(keys, QString(), kGlobalKeys);
    for (int nn = 0; nn < kKeyboardCcBlocks; ++nn) {
        // Two digits: block 0 gives Keyboard_CC_00_Control_Number, then its seven stream fields.
        const QString block = QString::asprintf("Keyboard_CC_%02d_", nn);
        keys << block + QLatin1String("Control_Number");
        appendBlock(keys, block, kStreamFields);
    }
    for (const char *block : kStreamBlocks)
        appendBlock(keys, QLatin1String(block), kStreamFields);
    appendBlock(keys, QStringLiteral("Keyboard_Velocity_"), kStreamFields,
                int(std::size(kStreamFields)) - 1);
    keys << QStringLiteral("Controller_Global_MIDI_Output_Device");
    for (int n = 0; n < kControllerKeys; ++n)
        appendBlock(keys, QStringLiteral("Controller_Key_%1_").arg(n), kKeyFields);
    appendBlock(keys, QStringLiteral("Controller_Bend_Pad_00_"), kKeyFields, kBendPadFields);
    for (int n = 1; n <= kCvInputs; ++n)
        appendBlock(keys, QStringLiteral("CV_In_CV_%1_").arg(n), kCvInFields);
    for (int n = 1; n <= kCvOutputs; ++n)
        appendBlock(keys, QStringLiteral("CV_Out_CV_%1_").arg(n), kCvOutFields);
    appendBlock(keys, QString(), kCvTailKeys);
    return keys;
}

QVector<int> buildPresetKeyWidths(const QStringList &keys)
{
    QVector<int> widths;
    widths.reserve(keys.size());
    for (const QString &key : keys)
        widths << SysExEncode::valueWidth(key);
    return widths;
}

// Indexes of keys sorted with QString's operator<, the order QMap keeps its keys in, which the
// merge in findPresetValues relies on; for keys b, a it gives 1, 0.
QVector<int> buildMapOrder(const QStringList &keys)
{
    QVector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
    return order;
}

// The controller numbers of the CV output types.
QString controllerNumberLabel(int number)
{
    // Zero-padded to three digits: 5 gives CC#005.
    return QString::asprintf("CC#%03d", number);
}

// A later insert overwrites an earlier one; both Expander entries carry 1, so the code is the same
// either way.
QHash<QString, unsigned char> buildValueCodes()
{
    QHash<QString, unsigned char> codes;
    for (const Label &label : kLabels)
        codes.insert(QString::fromUtf8(label.text), label.code);
    for (int number = 0; number < kControllerNumbers; ++number)
        codes.insert(controllerNumberLabel(number), static_cast<unsigned char>(number));
    return codes;
}

// A label's group: the first it is listed in, so "Expander" is an output device. A label outside
// the table is a controller number.
LabelGroup groupOf(const QString &text)
{
    for (const Label &label : kLabels) {
        if (text == QLatin1String(label.text))
            return label.group;
    }
    return LabelGroup::CvOutputType;
}

} // namespace

// The initializers rely on the members' declaration order: the raw headers read headerBytes, and
// the widths, map order and size of presetValues read presetKeys. The header lines take an
// explicit length of 4 because they begin with a zero byte, where a length taken from the text
// would stop.
SysExEncode::SysExEncode(QObject *parent)
    : QObject(parent),
      headerBytes(buildHeaderBytes()),
      presetRawHeader(rawHeader(headerBytes.value(QStringLiteral("product")))),
      globalsRawHeader(rawHeader(globalsProduct)),
      presetHeaderLine("\x00\x02\x22\x20", 4),
      globalsHeaderLine("\x00\x02\x50\x00", 4),
      presetKeys(sendingOrder()),
      presetKeyWidths(buildPresetKeyWidths(presetKeys)),
      presetKeysInMapOrder(buildMapOrder(presetKeys)),
      valueCodes(buildValueCodes()),
      presetValues(presetKeys.size())
{
    // resize(0) keeps a reserved buffer, so building a message allocates nothing.
    sysexBuffer.reserve(presetMessageSize);
}

const QStringList &SysExEncode::sendingOrder()
{
    // Built on the first call only and shared by every SysExEncode.
    static const QStringList keys = buildPresetKeys();
    return keys;
}

// The gain fields of the keyboard and CV blocks are 16-bit values; the global gain is one byte.
int SysExEncode::valueWidth(const QString &key)
{
    // Keyboard_Velocity_Gain and CV_In_CV_1_Gain give 2, Globals_Gain 1; any other key containing
    // Gain would also give 2.
    return key.contains(QLatin1String("Gain")) && key != QLatin1String("Globals_Gain") ? 2 : 1;
}

QVector<SysExEncode::ValueLabel> SysExEncode::labels(LabelGroup group)
{
    QVector<ValueLabel> found;
    for (const Label &label : kLabels) {
        if (label.group == group)
            found.append({QString::fromUtf8(label.text), label.code});
    }
    if (group == LabelGroup::CvOutputType) {
        for (int number = 0; number < kControllerNumbers; ++number)
            found.append({controllerNumberLabel(number), number});
    }
    // Sorted by code with ties in table order: the CV output types list CC#000 to CC#127 before
    // codes 128 to 131, and the LED refresh styles come as Normal, All Off, Control Only.
    std::stable_sort(found.begin(), found.end(),
                     [](const ValueLabel &a, const ValueLabel &b) { return a.code < b.code; });
    return found;
}

QByteArray SysExEncode::manufacturerId()
{
    QByteArray bytes;
    for (int i = 0; i < kManufacturerIdBytes; ++i)
        bytes.append(char(kHeaderBytes[i].value));
    return bytes;
}

// Seven bytes: the six header bytes in table order with product replaced by the given byte, then
// commandByte; the preset and globals headers differ only in that byte.
QByteArray SysExEncode::rawHeader(unsigned char product) const
{
    QByteArray bytes;
    for (const HeaderByte &header : kHeaderBytes) {
        const bool isProduct = qstrcmp(header.name, "product") == 0;
        bytes.append(char(isProduct ? product : headerBytes.value(QLatin1String(header.name))));
    }
    bytes.append(char(commandByte));
    return bytes;
}

// The only place bytes enter sysexBuffer.
void SysExEncode::sysex_out(unsigned char b)
{
    sysexBuffer.append(char(b));
}

void SysExEncode::midi_buffer_put_core(unsigned char b)
{
    sysex_out(b);
}

void SysExEncode::midi_chunk_init()
{
    // Resets both so the next byte opens a fresh chunk.
    highBits = 0;
    chunkCount = 0;
}

void SysExEncode::midi_sx_encode_char(unsigned char b)
{
    // The new high bit enters at bit 7 and lands at bit 6; after seven bytes the first byte's
    // bit sits at bit 0.
    highBits = static_cast<unsigned char>(((b & 0x80) | highBits) >> 1);
    sysex_out(b & 0x7F);
    // highBits is not cleared after a chunk: seven further shifts push every earlier bit out, so
    // each high-bit byte holds only its own chunk's bits and stays below 0x80.
    if (++chunkCount == chunkSize) {
        chunkCount = 0;
        sysex_out(highBits);
    }
}

// A byte step without a table. Traced: crc_step(0xFFFF, 0x00) takes x = 0xFF, folds it to 0xF0 and
// returns 0xFF00 ^ 0xF0 ^ 0x1E00 = 0xE1F0.
int SysExEncode::crc_step(int crc, unsigned char b)
{
    int x = ((crc >> 8) ^ b) & 0xFF;
    x ^= x >> 4;
    return ((crc << 8) & 0xFFFF) ^ x ^ ((x << 5) & 0xFFFF) ^ ((x & 0x0F) << 12);
}

void SysExEncode::crc_byte(unsigned char b)
{
    crc = crc_step(crc, b);
}

// The CRC takes the full 8-bit byte before it is split, so it covers the data, not the wire bytes.
void SysExEncode::midi_sx_encode_crc_char(unsigned char b)
{
    crc_byte(b);
    midi_sx_encode_char(b);
}

void SysExEncode::midi_sx_encode_crc_int(int v)
{
    // High byte first, low 16 bits only: 0x0122 goes as 0x01, then 0x22.
    midi_sx_encode_crc_char(static_cast<unsigned char>((v >> 8) & 0xFF));
    midi_sx_encode_crc_char(static_cast<unsigned char>(v & 0xFF));
}

void SysExEncode::midi_sx_encode_int(int v)
{
    midi_sx_encode_crc_int(v);
}

// After the preset body's 474 data bytes the count stands at 5, so two zeros close the last chunk;
// checkSum is left as it is.
void SysExEncode::midi_sx_flush()
{
    // Zero fill bytes, covered by the CRC, until the open chunk is complete.
    while (chunkCount != 0)
        midi_sx_encode_crc_char(0);
}

void SysExEncode::send_sx_stop()
{
    sysex_out(sysexStop);
}

void SysExEncode::crc_init()
{
    crc = 0xFFFF;
}

void SysExEncode::lineInit()
{
    // beginMessage calls this once per message, so the header line starts with a fresh CRC and an
    // empty chunk.
    crc_init();
    midi_chunk_init();
}

void SysExEncode::encode(unsigned char b)
{
    // checkSum takes only the bytes passed here: the marker, length bytes, header line, fill and
    // the sum itself stay out.
    midi_sx_encode_crc_char(b);
    checkSum = (checkSum + b) & 0xFF;
}

void SysExEncode::encodeInt(int v)
{
    midi_sx_encode_crc_int(v);
    // Only the low byte counts: adding it alone gives the same sum and cannot overflow.
    checkSum = (checkSum + (v & 0xFF)) & 0xFF;
}

// A merge of two sorted sequences: the map's keys and the transmitted keys in the same order.
// Cheaper than one map lookup per transmitted key.
void SysExEncode::findPresetValues(const QVariantMap &preset)
{
    // Every slot is cleared first so that a key missing from this preset reads null and sends 0
    // instead of keeping a pointer into an earlier map.
    std::fill(presetValues.begin(), presetValues.end(), nullptr);
    auto entry = preset.constBegin();
    auto position = presetKeysInMapOrder.constBegin();
    // Both sides ascend in the same order, so the smaller side advances and a key found on both is
    // paired; each step moves at least one iterator, and keys only in the map are skipped.
    while (entry != preset.constEnd() && position != presetKeysInMapOrder.constEnd()) {
        const QString &key = presetKeys.at(*position);
        if (entry.key() == key) {
            presetValues[*position] = &entry.value();
            ++entry;
            ++position;
        } else if (entry.key() < key) {
            ++entry;
        } else {
            ++position;
        }
    }
}

int SysExEncode::transmittedValue(const QVariant *value) const
{
    if (!value)
        return 0;
    // Texts are looked up, never parsed: "64" is an unknown label and sends 0.
    if (value->userType() == QMetaType::QString)
        return valueCodes.value(*static_cast<const QString *>(value->constData()), 0);
    // Numbers read from a preset file are not ints; doubles round, bools give 0 or 1, a value
    // without a number 0. A double beyond int's range stops at its end: converting it as it is
    // would be undefined.
    if (value->userType() == QMetaType::Double || value->userType() == QMetaType::Float) {
        const double number = value->toDouble();
        if (std::isnan(number))
            return 0;
        // 2.5 gives 3 (std::round goes away from zero), -2.5 gives -3, 1e12 gives INT_MAX; the
        // caller then keeps only the low one or two bytes.
        return int(std::round(qBound(double(std::numeric_limits<int>::min()), number, double(std::numeric_limits<int>::max()))));
    }
    // Ints, bools and the other types go through QVariant::toInt; a value that does not convert
    // gives 0.
    return value->toInt();
}

QVariant SysExEncode::valueFromCode(int code, const QString &sameGroupAs) const
{
    // Labels and CC# texts pass; anything else returns the bare code. For CC#005, groupOf finds no
    // table entry and yields CvOutputType, so code 130 gives Channel Pressure CV Out and code 5
    // gives CC#005.
    if (!valueCodes.contains(sameGroupAs))
        return code;
    // Expander yields OutputDevice, so with it code 3 comes back as the number 3, not a CV device
    // label.
    const LabelGroup group = groupOf(sameGroupAs);
    for (const Label &label : kLabels) {
        if (label.group == group && label.code == code)
            return QString::fromUtf8(label.text);
    }
    if (group == LabelGroup::CvOutputType && code < kControllerNumbers)
        return controllerNumberLabel(code);
    return code;
}

void SysExEncode::beginMessage(const QByteArray &header, const QByteArray &headerLine)
{
    sysexBuffer.resize(0);
    sysex_out(sysexStart);
    // Sent raw: no chunk packing and no CRC.
    for (char b : header)
        sysex_out(static_cast<unsigned char>(b));
    lineInit();
    for (char b : headerLine)
        midi_sx_encode_crc_char(static_cast<unsigned char>(b));
    // crc is passed by value, so the two bytes carry the CRC of the header-line bytes, even though
    // sending them updates crc again. Four bytes plus two, and the flush adds one zero to fill the
    // chunk: eight wire bytes.
    midi_sx_encode_crc_int(crc);
    midi_sx_flush();
}

void SysExEncode::finishMessage()
{
    // The sum goes through the CRC but is not added to itself.
    midi_sx_encode_crc_char(static_cast<unsigned char>(checkSum));
    midi_sx_flush();
    send_sx_stop();
}

void SysExEncode::slotSysExEncodePreset(QVariantMap preset)
{
    beginMessage(presetRawHeader, presetHeaderLine);
    // The marker and length bytes are packed into the chunk but stay outside the CRC and the sum;
    // crc_init below starts the body's CRC after them.
    midi_sx_encode_char(bodyMarker);
    midi_sx_encode_char(presetLengthHigh);
    midi_sx_encode_char(presetLengthLow);
    checkSum = 0;
    crc_init();
    // This zero is the extra byte in presetLength: 469 value bytes plus one.
    encode(0);
    findPresetValues(preset);
    for (int i = 0; i < presetKeys.size(); ++i) {
        // Index i names the same key in presetKeys, presetKeyWidths and presetValues. A one-byte
        // value keeps its low 8 bits, so 300 goes as 44; a two-byte value keeps its low 16.
        const int value = transmittedValue(presetValues.at(i));
        if (presetKeyWidths.at(i) == 2)
            encodeInt(value);
        else
            encode(static_cast<unsigned char>(value));
    }
    finishMessage();
    emit signalEncodedPreset(reinterpret_cast<unsigned char *>(sysexBuffer.data()),
                             sysexBuffer.size());
}

void SysExEncode::slotSysExEncodeGlobal(QString, QList<int> vals)
{
    qDebug() << "size of globals" << vals.size();
    beginMessage(globalsRawHeader, globalsHeaderLine);
    // Built like the preset body, but without the leading zero byte.
    midi_sx_encode_char(bodyMarker);
    midi_sx_encode_char(globalsLength >> 8);
    midi_sx_encode_char(globalsLength & 0xFF);
    checkSum = 0;
    crc_init();
    // The last three values are 16-bit.
    const int firstWide = vals.size() - 3;
    // With fewer than three values firstWide is negative, and every value goes out as two bytes.
    for (int j = 0; j < vals.size(); ++j) {
        if (j >= firstWide)
            encodeInt(vals.at(j));
        else
            encode(static_cast<unsigned char>(vals.at(j)));
    }
    finishMessage();
    emit signalEncodedGlobal(QStringLiteral("Write Globals"), sysexBuffer,
                             QStringLiteral("Zintrel Port 1"));
}
