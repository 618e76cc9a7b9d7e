/*
 * Builds the controller's factory preset from tables. Each row names a parameter and gives its
 * value, and buildFactoryDefaults prefixes the names for each block: keyboard streams, CC streams,
 * keys, the bend pad, and CV outputs and inputs. Index-dependent rows are valued by the block's
 * index. values() builds the map once and hands out copies. completed and missingFrom compare a
 * preset's keys with that map: one fills the gaps with factory values, the other lists them.
 */
#include "preset/FactoryPreset.h"

#include <QString>

#include <climits>

namespace {

// One parameter of a block: an integer first + step * index, or a text.
struct Field
{
    const char *name;
    int first;
    int step;
    const char *text;

    // A text field gives its text whatever the index. A number gives first + step * index, so
    // Pressure_Control_Number (60, step 2) gives 60 for key 0 and 108 for key 24.
    QVariant value(int index) const
    {
        return text ? QVariant(QString::fromLatin1(text)) : QVariant(first + step * index);
    }
};

// step defaults to 0, so a number field has the same value in every block unless a step is given.
constexpr Field number(const char *name, int value, int step = 0)
{
    return {name, value, step, nullptr};
}

// A text field's first and step are never read.
constexpr Field text(const char *name, const char *value)
{
    return {name, 0, 0, value};
}

// Channels are 0-based (0 is MIDI channel 1); -1 means no value or off.
const Field kSingleKeys[] = {
    text("Preset_Name", "Default Preset"),
    number("Globals_Gain", 100),
    number("Globals_Off_Thresh", 5),
    number("Globals_On_Thresh", 10),
    number("Globals_Tilt_Sensitivity", 40),
    text("Globals_LED_Refresh_Style", "Normal"),
    number("Keyboard", 1),
    number("Keyboard_Global_USB_1_Channel", 0),
    number("Keyboard_Global_USB_2_Channel", 0),
    text("Keyboard_Global_Mode", "Off"),
    number("Keyboard_Global_Channel_Rotation_Active", 0),
    text("Keyboard_Global_Key_Selection_Criteria", "Latest"),
    number("Keyboard_Global_Velocity_Active", 1),
    number("Keyboard_Global_Pressure_Active", 1),
    number("Keyboard_Global_Tilt_Active", 1),
    number("Keyboard_Global_Channel_Pressure_Active", 1),
    number("Keyboard_Global_Pitch_Bend_Active", 1),
    number("Keyboard_Global_Pitch_Bend_Range", 1),
    number("Keyboard_Global_Poly_Aftertouch_Active", 1),
    number("Keyboard_Global_CC_Active", 1),
    number("Keyboard_Global_Transpose", 0),
    number("Keyboard_Global_Channel_Rotation_Offset", 0),
    number("Keyboard_Global_LED_Mode", 1),
    number("Keyboard_Global_LED_Remote_Channel", 0),
    number("Keyboard_Global_Polyphony_Number", 10),
    number("Keyboard_Global_Program_Change_A", -1),
    number("Keyboard_Global_Program_Change_B", -1),
    number("Keyboard_Global_Program_Change_C", -1),
    number("Keyboard_Global_Program_Change_D", -1),
    text("Controller_Global_MIDI_Output_Device", "USB 1"),
    text("CV_Out_Gate_MIDI_Input_Device", "All"),
    number("CV_Out_Gate_Channel", 0),
    text("CV_Pitch_Scaling_Scheme", "1 Volt/Octave"),
    number("CV_Gate_Articulation", 1),
    number("CV_Gate_S_Trig", 0),
};

// The shaping of a value stream, shared by the keyboard streams and the CV ports.
const Field kShapingFields[] = {
    number("Gain", 100),
    number("Offset", 0),
    number("Min", 0),
    number("Max", 127),
    text("Curve", "Linear"),
};

// A keyboard stream block has the shaping fields and the first `fields` of these.
const Field kStreamFields[] = {
    text("MIDI_Output_Device", "USB 1"),
    text("Source", "None"),
    number("Control_Number", 1),
};

// fields counts how many of kStreamFields the block takes from the front: 1 is the output device
// alone, and 2 adds Source.
struct StreamBlock
{
    const char *name;
    int fields;
};

const StreamBlock kNamedStreams[] = {
    {"Velocity", 1},
    {"Pitch_Bend", 2},
    {"Channel_Pressure", 2},
    {"Poly_Aftertouch", 2},
};

const int kCcStreams = 4; // Keyboard_CC_00 to Keyboard_CC_03, all on controller 1

// Key n (0 to 24) gets first + step * n. The bend pad carries on the keys' control numbering
// (as key 25 would), sits on note 127 and has no Toggle_ fields.
const int kKeys = 25;
// A value no table row uses, marking the key fields the bend pad lacks.
const int kNotOnBendPad = INT_MIN;

// For a number field, bendPad is the pad's own value rather than first + step * index. For a text
// field it is ignored and the text is used.
struct KeyField
{
    Field key;
    int bendPad;
};

// Note_Number gives 60 for key 0 and 84 for key 24, while the bend pad gets 127.
const KeyField kKeyFields[] = {
    {number("Channel", 0), 0},
    {number("Keyboard_Layer_Enable_Disable", 1), 1},
    {number("Controller_Layer_Enable_Disable", 0), 0},
    {text("Mode_Pressure_Note", "Normal"), 0},
    {number("Note_Number", 60, 1), 127},
    {number("Note_Velocity", -1), -1},
    {number("Pressure_Control_Number", 60, 2), 110},
    {number("Pressure_Return_Value", 0), 0},
    {number("Tilt_Control_Number", 61, 2), 111},
    {number("Tilt_Return_Value", 63), 63},
    {number("Toggle_Control_Number", 62), kNotOnBendPad},
    {number("Toggle_Value", 127), kNotOnBendPad},
    {number("Toggle_Return_Value", 127), kNotOnBendPad},
    {number("Toggle_On_Off", 0), kNotOnBendPad},
};

// CV outputs 1 to 3 have the shaping fields and these.
const int kCvOutputs = 3;
const Field kCvOutputFields[] = {
    text("MIDI_Input_Device", "All"),
    number("Channel", 0),
    text("MIDI_Input_Type", "Note CV Out"),
};

// CV inputs 1 and 2 have the shaping fields and these; input n sends controller 125 + n.
const int kCvInputs = 2;
// CC_Number steps with the index, so addFields is given the 1-based input number: input 1 gets 126
// and input 2 gets 127.
const Field kCvInputFields[] = {
    number("Channel", 0),
    number("CC_Number", 125, 1),
    text("MIDI_Output_Device", "USB 3"),
};

// Inserts prefix + name for the first `count` fields, valued for block `index`.
template <int N>
void addFields(QVariantMap &map, const QString &prefix, const Field (&fields)[N], int index = 0, int count = N)
{
    // count lets a stream block take only the leading fields; the default N takes all of them.
    for (int i = 0; i < count; ++i)
        map.insert(prefix + QLatin1String(fields[i].name), fields[i].value(index));
}

QVariantMap buildFactoryDefaults()
{
    QVariantMap map;
    // The single keys take no prefix and index 0, so each one keeps its first value.
    addFields(map, QString(), kSingleKeys);

    for (const StreamBlock &stream : kNamedStreams) {
        // Gives prefixes such as "Keyboard_Velocity_", which make "Keyboard_Velocity_Gain".
        const QString prefix = QStringLiteral("Keyboard_%1_").arg(QLatin1String(stream.name));
        addFields(map, prefix, kShapingFields);
        // Index 0 is enough because no stream field has a step; every named stream gets the same
        // values.
        addFields(map, prefix, kStreamFields, 0, stream.fields);
    }
    for (int cc = 0; cc < kCcStreams; ++cc) {
        // The CC number is padded to two digits, so cc 3 gives "Keyboard_CC_03_". CC streams take
        // all three stream fields.
        const QString prefix = QStringLiteral("Keyboard_CC_%1_").arg(cc, 2, 10, QLatin1Char('0'));
        addFields(map, prefix, kShapingFields);
        addFields(map, prefix, kStreamFields);
    }

    for (int key = 0; key < kKeys; ++key) {
        // Key numbers are not padded: key 7 gives "Controller_Key_7_".
        const QString prefix = QStringLiteral("Controller_Key_%1_").arg(key);
        // All fourteen key fields are valued by the key's 0-based index.
        for (const KeyField &field : kKeyFields)
            map.insert(prefix + QLatin1String(field.key.name), field.key.value(key));
    }
    for (const KeyField &field : kKeyFields) {
        // The four Toggle_ fields are skipped, so the pad gets ten keys.
        if (field.bendPad == kNotOnBendPad)
            continue;
        const QVariant value = field.key.text ? field.key.value(0) : QVariant(field.bendPad);
        // The pad's prefix is fixed at 00 because there is only one pad.
        map.insert(QStringLiteral("Controller_Bend_Pad_00_") + QLatin1String(field.key.name), value);
    }

    for (int output = 1; output <= kCvOutputs; ++output) {
        const QString prefix = QStringLiteral("CV_Out_CV_%1_").arg(output);
        addFields(map, prefix, kShapingFields);
        // No index is passed, so every CV output gets each field's first value.
        addFields(map, prefix, kCvOutputFields);
    }
    for (int input = 1; input <= kCvInputs; ++input) {
        const QString prefix = QStringLiteral("CV_In_CV_%1_").arg(input);
        addFields(map, prefix, kShapingFields);
        addFields(map, prefix, kCvInputFields, input);
    }
    return map;
}

} // namespace

QVariantMap FactoryPreset::values()
{
    // A function-local static is built once, on the first call, with initialisation that is
    // thread-safe in C++11 and later. Each call returns a copy, which Qt's implicit sharing makes
    // cheap until it is written.
    static const QVariantMap defaults = buildFactoryDefaults();
    return defaults;
}

QVariantMap FactoryPreset::completed(QVariantMap preset)
{
    // Only absent keys are added. A key that is present keeps its value whatever it is, even an
    // invalid QVariant.
    const QVariantMap defaults = values();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        if (!preset.contains(it.key()))
            preset.insert(it.key(), it.value());
    return preset;
}

QStringList FactoryPreset::missingFrom(const QVariantMap &preset)
{
    // QVariantMap iterates in key order, so the list comes out sorted by key.
    QStringList missing;
    const QVariantMap defaults = values();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        if (!preset.contains(it.key()))
            missing.append(it.key());
    return missing;
}
