#include "commands.h"

#include "controllerLink.h"
#include "device/SysexManager.h"

namespace {

// One line per port: "* " marks the N-Plank's, then the direction and the name the port is
// listed under.
QByteArray listing(const char *direction, const QStringList &names)
{
    QByteArray lines;
    for (const QString &name : names)
        lines += (name == QLatin1String(SysexManager::controllerPortName) ? "* " : "  ") + QByteArray(direction)
                 + name.toUtf8() + '\n';
    return lines;
}

} // namespace

// Lists the MIDI ports as the editor sees them and marks the N-Plank's.
int runPorts(const QStringList &arguments)
{
    QCommandLineParser parser;
    if (!parseArguments(parser, QStringLiteral("ports"), arguments, 0))
        return kUsageError;
    ControllerLink link;
    QStringList inputs, outputs;
    if (!link.listPorts(inputs, outputs))
        return fail(link.problem(), link.exitCode());
    if (!printText(listing("in   ", inputs) + listing("out  ", outputs)))
        return kFailed;
    if (!outputs.contains(QLatin1String(SysexManager::controllerPortName)))
        return fail(QStringLiteral("no N-Plank connected"), kNoController);
    return 0;
}
