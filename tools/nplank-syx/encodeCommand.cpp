#include "commands.h"

#include "preset/PresetFile.h"
#include "preset/SysExEncode.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// The preset of a preset file, converted as the editor converts it when it reads the file.
bool readPreset(const QString &path, QVariantMap &preset)
{
    QByteArray text;
    if (!readInput(path, text))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        fail(QStringLiteral("%1 is not valid JSON: %2 at offset %3")
                 .arg(path, error.errorString(), QString::number(error.offset)));
        return false;
    }
    if (!document.isObject()) {
        fail(QStringLiteral("%1: the top level is not a JSON object").arg(path));
        return false;
    }
    if (!document.object().contains(PresetFile::presetMember)) {
        fail(QStringLiteral("%1 has no \"Preset\" member").arg(path));
        return false;
    }
    if (!document.object().value(PresetFile::presetMember).isObject()) {
        fail(QStringLiteral("%1: the \"Preset\" member is not an object").arg(path));
        return false;
    }
    preset = document.toVariant().toMap().value(PresetFile::presetMember).toMap();
    return true;
}

} // namespace

bool encodePresetFile(const QString &path, QByteArray &message)
{
    QVariantMap preset;
    if (!readPreset(path, preset))
        return false;
    SysExEncode encoder;
    encoder.slotSysExEncodePreset(preset);
    message = encoder.sysexBuffer;
    return true;
}

// The preset message the editor sends for a preset file.
int runEncode(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(outputOption(QStringLiteral("OUT.syx")));
    if (!parseArguments(parser, QStringLiteral("encode"), arguments, 1))
        return kUsageError;
    QByteArray message;
    if (!encodePresetFile(parser.positionalArguments().first(), message))
        return kFailed;
    return writeOutput(parser, message, Content::Binary) ? 0 : kFailed;
}
