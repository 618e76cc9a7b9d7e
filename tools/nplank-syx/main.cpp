// nplank-syx: the editor's command-line companion. Each command is one entry of kCommands.

#include "commands.h"

#include <QApplication>

#include <cstdio>

namespace {

struct Command
{
    const char *name;
    const char *usage;
    int (*run)(const QStringList &arguments);
};

const Command kCommands[] = {
    {"defaults", "defaults [-o OUT.json]   write the factory-default preset file", runDefaults},
};

int usage()
{
    std::fputs("usage: nplank-syx COMMAND [ARGUMENTS]\n", stderr);
    for (const Command &command : kCommands)
        std::fprintf(stderr, "  nplank-syx %s\n", command.usage);
    return kUsageError;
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
    for (const Command &command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    }
    fail(QStringLiteral("unknown command '%1'").arg(name));
    return usage();
}
