/*
 * Turns a preset file into the preset message the editor would send for it. readPreset checks the
 * JSON and takes out the "Preset" object. encodePresetFile then brings each value into its key's
 * domain, fills in the keys the file lacks from the factory preset (or refuses the file under
 * --strict) and encodes the result. runEncode parses the command line and writes the bytes.
 * encodePresetFile and strictOption also serve send, so a .json file sent there is encoded the
 * same way.
 */
#include "commands.h"

#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/PresetSchema.h"
#include "preset/SysExEncode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// The preset of a preset file, converted as the editor converts it when it reads the file.
bool readPreset(const QString &path, QVariantMap &preset)
{
    QByteArray text;
    // The file is held to the preset file limit, and readInput has already printed its own line
    // when it fails.
    if (!readInput(path, PresetFile::maxFileSize, text))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // error.offset is the byte offset in the text where parsing stopped.
    if (error.error != QJsonParseError::NoError) {
        fail(QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                 .arg(path, error.errorString(), QString::number(error.offset)));
        return false;
    }
    if (!document.isObject()) {
        fail(QStringLiteral("%1: the top level is not a JSON object").arg(path));
        return false;
    }
    // A member that is absent and a member that is not an object are checked separately, so each
    // gets its own line.
    if (!document.object().contains(PresetFile::presetMember)) {
        fail(QStringLiteral("%1 has no \"Preset\" member").arg(path));
        return false;
    }
    if (!document.object().value(PresetFile::presetMember).isObject()) {
        fail(QStringLiteral("%1: the \"Preset\" member is not an object").arg(path));
        return false;
    }
    // The checks above guarantee that the member exists and is an object, so toMap here yields the
    // preset's keys rather than an empty map.
    preset = document.toVariant().toMap().value(PresetFile::presetMember).toMap();
    return true;
}

// "3 keys: A, B, C"
QString keysText(const QStringList &keys)
{
    // The first arg fills %1 with the count; the second fills %2 and %3 together. One key gives "1
    // key: A", with no plural s.
    return QStringLiteral("%1 key%2: %3").arg(keys.size()).arg(keys.size() == 1 ? "" : "s", keys.join(QStringLiteral(", ")));
}

} // namespace

// Shared by encode and send, which both read its isSet through the name "strict".
QCommandLineOption strictOption()
{
    return QCommandLineOption(QStringLiteral("strict"),
                              QStringLiteral("Refuse a preset file that lacks keys or holds values out of range"));
}

// As PresetFile reads a preset for the editor: brought into the keys' domains, then completed.
bool encodePresetFile(const QString &path, bool strict, QByteArray &message)
{
    QVariantMap preset;
    if (!readPreset(path, preset))
        return false;
    QStringList outOfRange;
    // Clamping records each key whose value had to be moved in outOfRange, and the missing keys
    // are then looked for in the clamped preset.
    preset = PresetSchema::instance().withinDomains(preset, &outOfRange);
    const QStringList missing = FactoryPreset::missingFrom(preset);
    // Under --strict only one line is printed: when keys are both missing and out of range, the
    // missing keys are named.
    if (strict && (!missing.isEmpty() || !outOfRange.isEmpty())) {
        fail(missing.isEmpty()
                 ? QStringLiteral("%1 holds values its keys cannot take, in %2").arg(path, keysText(outOfRange))
                 : QStringLiteral("%1 is not a complete preset: it lacks %2").arg(path, keysText(missing)));
        return false;
    }
    // Without --strict, either note or both may be printed and the conversion still goes on.
    if (!missing.isEmpty())
        note(QStringLiteral("%1 lacks %2; taken from the factory preset").arg(path, keysText(missing)));
    if (!outOfRange.isEmpty())
        note(QStringLiteral("%1 holds values out of range, brought to the nearest each key takes, in %2")
                 .arg(path, keysText(outOfRange)));
    SysExEncode encoder;
    // completed fills in every missing key with its factory value before the encoder builds the
    // message into sysexBuffer.
    encoder.slotSysExEncodePreset(FactoryPreset::completed(preset));
    message = encoder.sysexBuffer;
    return true;
}

// The preset message the editor sends for a preset file.
int runEncode(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(outputOption(QStringLiteral("OUT.syx")));
    parser.addOption(strictOption());
    if (!parseArguments(parser, QStringLiteral("encode"), arguments, 1))
        return kUsageError;
    QByteArray message;
    if (!encodePresetFile(parser.positionalArguments().first(), parser.isSet(QStringLiteral("strict")), message))
        return kFailed;
    return writeOutput(parser, message, Content::Binary) ? 0 : kFailed;
}
