#include "commands.h"

#include "preset/PresetFile.h"
#include "preset/PresetInterface.h"

// The preset file the store writes from the factory defaults into an empty document.
int runDefaults(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption(outputOption(QStringLiteral("OUT.json")));
    if (!parseArguments(parser, QStringLiteral("defaults"), arguments, 0))
        return kUsageError;
    const QVariantMap document{{PresetFile::presetMember, PresetInterface::factoryDefaults()}};
    return writeOutput(parser, PresetInterface::documentText(document), Content::Text) ? 0 : kFailed;
}
