#include "commands.h"

#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"

// The preset file the store writes from the factory defaults into an empty document.
int runDefaults(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(outputOption(QStringLiteral("OUT.json")));
    if (!parseArguments(parser, QStringLiteral("defaults"), arguments, 0))
        return kUsageError;
    const QVariantMap document{{PresetFile::presetMember, FactoryPreset::values()}};
    return writeOutput(parser, PresetFile::documentText(document), Content::Text) ? 0 : kFailed;
}
