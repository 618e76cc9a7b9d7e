#include "commands.h"

#include "controllerLink.h"

namespace {

struct ModeName
{
    int mode;
    const char *name;
};
const ModeName kModeNames[] = {
    {IdentityReply::applicationMode, "application"},
    {IdentityReply::bootloaderMode, "bootloader"},
};

// A mode the editor does not know is given as its number.
QString modeName(int mode)
{
    for (const ModeName &known : kModeNames)
        if (known.mode == mode)
            return QLatin1String(known.name);
    return QString::number(mode);
}

} // namespace

// Asks the N-Plank for its identity and prints its firmware version and mode.
int runIdentify(const QStringList &arguments)
{
    QCommandLineParser parser;
    int timeoutMs = 0;
    if (!parseWaitingArguments(parser, QStringLiteral("identify"), arguments, 0, timeoutMs))
        return kUsageError;
    ControllerLink link;
    IdentityReply reply;
    if (!link.identify(reply, timeoutMs))
        return fail(link.problem(), link.exitCode());
    const QString text = QStringLiteral("firmware %1\nmode %2\n").arg(reply.version, modeName(reply.mode));
    if (!printText(text.toUtf8()))
        return kFailed;
    if (!link.runsItsApplication(reply))
        return fail(link.problem(), link.exitCode());
    return 0;
}
