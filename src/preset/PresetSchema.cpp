#include "preset/PresetSchema.h"

#include "preset/FactoryPreset.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

using Block = PresetSchema::Block;
using LabelGroup = SysExEncode::LabelGroup;

// The blocks and sections, by the key's leading words. The rest of the key names the field. A
// captured number is the section's index, shown this much higher.
struct SectionRule
{
    Block block;
    const char *prefix;
    const char *title;
    int shownIndexOffset;
};

const SectionRule kSectionRules[] = {
    {Block::Global, "^Preset_", "Preset", 0},
    {Block::Global, "^(?:Globals_|Keyboard_Global_|Controller_Global_|(?=Keyboard$))", "Global", 0},
    {Block::KeyboardStreams, "^Keyboard_Velocity_", "Velocity", 0},
    {Block::KeyboardStreams, "^Keyboard_Pitch_Bend_", "Pitch bend", 0},
    {Block::KeyboardStreams, "^Keyboard_Channel_Pressure_", "Channel pressure", 0},
    {Block::KeyboardStreams, "^Keyboard_Poly_Aftertouch_", "Poly aftertouch", 0},
    {Block::KeyboardStreams, "^Keyboard_CC_(\\d+)_", "CC stream %1", 1},
    {Block::Keys, "^Controller_Key_(\\d+)_", "Key %1", 1},
    {Block::BendPad, "^Controller_Bend_Pad_00_", "Bend pad", 0},
    {Block::CvInputs, "^CV_In_CV_(\\d+)_", "CV input %1", 0},
    {Block::CvOutputs, "^CV_Out_CV_(\\d+)_", "CV output %1", 0},
    {Block::GateAndPitch, "^CV_(?:Out_)?Gate_", "Gate", 0},
    {Block::GateAndPitch, "^CV_Pitch_", "Pitch", 0},
};

const char *const kBlockTitles[] = {
    "Global", "Keyboard streams", "Keys", "Bend pad", "CV inputs", "CV outputs", "Gate and pitch",
};

// What a key's values mean, and so which of them it may hold.
enum class Meaning {
    Byte,          // the full width of its field: 0 to 255, or 0 to 65535 for two bytes
    Range,         // the range given
    Channel,       // MIDI channel 1 to 16, stored 0 to 15
    NoteNumber,    // 0 to 127
    Labels,        // the labels of its value group
    LabelsOrRange, // the labels, or a number within the range given
    FreeText,
};

struct DomainRule
{
    const char *pattern; // a wildcard over the whole key
    Meaning meaning;
    int minimum;
    int maximum;
    LabelGroup group;
    const char *specialText; // shown for the minimum
    const char *remark;
};

constexpr DomainRule range(const char *pattern, int minimum, int maximum, const char *specialText = nullptr,
                           const char *remark = nullptr)
{
    return {pattern, Meaning::Range, minimum, maximum, LabelGroup::Truth, specialText, remark};
}

constexpr DomainRule labels(const char *pattern, LabelGroup group)
{
    return {pattern, Meaning::Labels, 0, 0, group, nullptr, nullptr};
}

constexpr DomainRule meaning(const char *pattern, Meaning meaning)
{
    return {pattern, meaning, 0, 0, LabelGroup::Truth, nullptr, nullptr};
}

// The first rule whose pattern matches a key gives its domain. MIDI numbers (notes, controllers,
// velocities, values, programs) are 0 to 127, with -1 where the editor stores "off" or another
// message in its place.
const DomainRule kDomainRules[] = {
    meaning("Preset_Name", Meaning::FreeText),
    meaning("*_Mode_Pressure_Note", Meaning::FreeText),
    // The panel's bend range keeps the bend pad's range in these two keys.
    {"Keyboard_Global_Key_Selection_Criteria", Meaning::LabelsOrRange, 0, 127, LabelGroup::KeySelection, nullptr,
     "The panel's Bend range keeps the bend pad's lowest value here, as a number."},
    range("Keyboard_Global_USB_2_Channel", 0, 127, nullptr,
          "The panel's Bend range keeps the bend pad's highest value here."),
    // A transpose goes both ways: the byte carries it as a signed number.
    range("Keyboard_Global_Transpose", -128, 127),
    labels("Keyboard_Global_Mode", LabelGroup::KeyboardMode),
    labels("Globals_LED_Refresh_Style", LabelGroup::LedRefreshStyle),
    labels("CV_Pitch_Scaling_Scheme", LabelGroup::PitchScaling),
    range("Keyboard_CC_00_Control_Number", -1, 127, "Chan Pres"),
    range("Keyboard_CC_01_Control_Number", -1, 127, "Bend"),
    range("Keyboard_Global_Program_Change_?", -1, 127, "off"),
    range("*_Note_Velocity", -1, 127, "off"),
    labels("CV_In_CV_*_MIDI_Output_Device", LabelGroup::CvDevice),
    labels("*_MIDI_Output_Device", LabelGroup::OutputDevice),
    labels("*_MIDI_Input_Device", LabelGroup::CvDevice),
    labels("*_MIDI_Input_Type", LabelGroup::CvOutputType),
    labels("*_Curve", LabelGroup::Curve),
    labels("*_Source", LabelGroup::Source),
    meaning("*_Channel", Meaning::Channel),
    meaning("*_Note_Number", Meaning::NoteNumber),
    range("*_Control_Number", 0, 127),
    range("*_CC_Number", 0, 127),
    range("*_Return_Value", 0, 127),
    range("*_Toggle_Value", 0, 127),
    meaning("*", Meaning::Byte),
};

constexpr int kMidiChannels = 16;
constexpr int kLargestMidiNumber = 127;

// The patterns of both tables, compiled once.
struct Rules
{
    QVector<QRegularExpression> sections;
    QVector<QRegularExpression> domains;

    Rules()
    {
        for (const SectionRule &rule : kSectionRules)
            sections.append(QRegularExpression(QLatin1String(rule.prefix)));
        for (const DomainRule &rule : kDomainRules)
            domains.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(QLatin1String(rule.pattern))));
    }
};

// Words joined by underscores, read as a phrase: the first word as it is, acronyms ("USB",
// "MIDI"), single letters and numbers as they are, every other word in lower case.
QString readableName(const QString &field)
{
    QStringList words = field.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    for (int i = 1; i < words.size(); ++i) {
        QString &word = words[i];
        const bool keep = word.size() == 1 || word == word.toUpper();
        if (!keep)
            word = word.toLower();
    }
    return words.join(QLatin1Char(' '));
}

void placeInSection(PresetSchema::Parameter &parameter, const Rules &rules)
{
    for (int i = 0; i < int(std::size(kSectionRules)); ++i) {
        const SectionRule &rule = kSectionRules[i];
        const QRegularExpressionMatch match = rules.sections.at(i).match(parameter.key);
        if (!match.hasMatch())
            continue;
        parameter.block = rule.block;
        const int index = match.lastCapturedIndex() >= 1 ? match.captured(1).toInt() : 0;
        // Room for the 25 keys within one rule's place.
        parameter.sectionIndex = i * 100 + index;
        parameter.section = QString::fromLatin1(rule.title);
        if (match.lastCapturedIndex() >= 1)
            parameter.section = parameter.section.arg(index + rule.shownIndexOffset);
        parameter.name = readableName(parameter.key.mid(match.capturedEnd()));
        return;
    }
    // Every key of the factory preset has a rule; another is shown as it is, under Global.
    parameter.block = Block::Global;
    parameter.sectionIndex = 0;
    parameter.section = QString::fromLatin1(kBlockTitles[0]);
    parameter.name = parameter.key;
}

void giveDomain(PresetSchema::Parameter &parameter, const QVariant &factory, const Rules &rules)
{
    int first = 0;
    while (!rules.domains.at(first).match(parameter.key).hasMatch())
        ++first;
    const DomainRule *rule = &kDomainRules[first];
    parameter.specialText = QString::fromLatin1(rule->specialText);
    parameter.remark = QString::fromLatin1(rule->remark);
    switch (rule->meaning) {
    case Meaning::Byte: {
        const int bits = 8 * SysExEncode::valueWidth(parameter.key);
        parameter.domain = ParameterDomain::numbers(0, (1 << bits) - 1, factory);
        break;
    }
    case Meaning::Range:
        parameter.domain = ParameterDomain::numbers(rule->minimum, rule->maximum, factory);
        break;
    case Meaning::Channel:
        parameter.domain = ParameterDomain::numbers(0, kMidiChannels - 1, factory);
        parameter.shownOffset = 1;
        break;
    case Meaning::NoteNumber:
        parameter.domain = ParameterDomain::numbers(0, kLargestMidiNumber, factory);
        parameter.noteNumber = true;
        break;
    case Meaning::Labels:
        parameter.domain = ParameterDomain::labels(SysExEncode::labels(rule->group), factory);
        break;
    case Meaning::LabelsOrRange:
        parameter.domain = ParameterDomain::labelsOrNumbers(SysExEncode::labels(rule->group), rule->minimum,
                                                            rule->maximum, factory);
        break;
    case Meaning::FreeText:
        parameter.domain = ParameterDomain::text(factory);
        break;
    }
}

PresetSchema::Parameter describe(const QString &key, const QVariant &factory, int sendingPosition,
                                 const Rules &rules)
{
    PresetSchema::Parameter parameter{key, Block::Global, QString(), 0, QString(),
                                      ParameterDomain::text(factory), sendingPosition >= 0,
                                      sendingPosition >= 0 ? SysExEncode::valueWidth(key) : 0,
                                      false, 0, QString(), QString()};
    placeInSection(parameter, rules);
    giveDomain(parameter, factory, rules);
    return parameter;
}

}

PresetSchema::PresetSchema()
{
    const QVariantMap factory = FactoryPreset::values();
    const QStringList &sent = SysExEncode::sendingOrder();
    const Rules rules;
    // Sending position, then the keys the message leaves out, in the preset's order.
    QVector<QPair<int, Parameter>> ordered;
    for (int i = 0; i < sent.size(); ++i)
        ordered.append({i, describe(sent.at(i), factory.value(sent.at(i)), i, rules)});
    int position = sent.size();
    for (auto it = factory.cbegin(); it != factory.cend(); ++it) {
        if (!sent.contains(it.key()))
            ordered.append({position++, describe(it.key(), it.value(), -1, rules)});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        const Parameter &x = a.second;
        const Parameter &y = b.second;
        if (x.block != y.block)
            return x.block < y.block;
        if (x.sectionIndex != y.sectionIndex)
            return x.sectionIndex < y.sectionIndex;
        return a.first < b.first;
    });
    for (const auto &entry : ordered) {
        m_positions.insert(entry.second.key, m_parameters.size());
        m_parameters.append(entry.second);
    }
}

const PresetSchema &PresetSchema::instance()
{
    static const PresetSchema schema;
    return schema;
}

const PresetSchema::Parameter *PresetSchema::find(const QString &key) const
{
    const auto position = m_positions.constFind(key);
    return position == m_positions.constEnd() ? nullptr : &m_parameters.at(*position);
}

QString PresetSchema::blockTitle(Block block)
{
    return QString::fromLatin1(kBlockTitles[int(block)]);
}

bool PresetSchema::contains(const QString &key, const QVariant &value) const
{
    const Parameter *parameter = find(key);
    return parameter && parameter->domain.contains(value);
}

QVariant PresetSchema::clamped(const QString &key, const QVariant &value) const
{
    const Parameter *parameter = find(key);
    return parameter ? parameter->domain.clamped(value) : value;
}

QVariantMap PresetSchema::withinDomains(QVariantMap preset, QStringList *changed) const
{
    for (auto it = preset.begin(); it != preset.end(); ++it) {
        const Parameter *parameter = find(it.key());
        if (!parameter || parameter->domain.contains(it.value()))
            continue;
        it.value() = parameter->domain.clamped(it.value());
        changed->append(it.key());
    }
    return preset;
}
