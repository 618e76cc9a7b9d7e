// nplank-syx: the editor's command-line companion. Each command is one entry of kCommands.

#include "commands.h"

#include <QApplication>

#include <cstdio>

namespace {

struct Command
{
    const char *name;
    const char *usage;
    const char *description;
    int (*run)(const QStringList &arguments);
};

// Descriptions are indented by six spaces under their command's line.
const Command kCommands[] = {
    {"defaults", "defaults [-o OUT.json]",
     "Writes the factory-default preset file, as the editor ships it.", runDefaults},
    {"encode", "encode PRESET.json [-o OUT.syx]",
     "Writes the 561-byte preset message that the editor sends for the \"Preset\" member\n"
     "      of a preset file in the editor's format.",
     runEncode},
    {"inspect", "inspect MESSAGE.syx",
     "Checks a preset message (F0...F7 framing, length, header bytes, header line CRC,\n"
     "      sum byte), then lists each transmitted key with the value it carries, in\n"
     "      sending order. A message that fails a check gets one line saying what is wrong.",
     runInspect},
};

void printCommands(FILE *stream)
{
    std::fputs("usage: nplank-syx COMMAND [ARGUMENTS]\n", stream);
    for (const Command &command : kCommands)
        std::fprintf(stream, "  nplank-syx %s\n      %s\n", command.usage, command.description);
}

int usage()
{
    printCommands(stderr);
    return kUsageError;
}

int help()
{
    printCommands(stdout);
    std::fputs("\nWithout -o, the result goes to standard output; a file named with -o is replaced\n"
               "whole or not at all. Exit status: 0 on success, 1 when a file cannot be read,\n"
               "written or checked, 2 for a wrong command line.\n",
               stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Some of the core's classes are widgets; the companion never shows one and needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h"))
        return help();
    for (const Command &command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    }
    fail(QStringLiteral("unknown command '%1'").arg(name));
    return usage();
}
