#include "commands.h"

#include "controllerLink.h"
#include "device/DeliveryText.h"
#include "device/FirmwareFile.h"
#include "device/SysExBlock.h"

#include <QFileInfo>

namespace {

// What goes to the controller for a file.
struct Block
{
    QByteArray bytes;
    QString what; // for the report
    int messages = 1;
};

// The block to send for the file; on failure prints one line and gives the exit code.
bool readBlock(const QString &path, bool strict, Block &block, int &exitCode)
{
    exitCode = kFailed;
    const QString kind = QFileInfo(path).suffix().toLower();
    if (kind == QLatin1String("json")) {
        block.what = QStringLiteral("the preset in %1").arg(path);
        return encodePresetFile(path, strict, block.bytes);
    }
    if (kind != QLatin1String("syx")) {
        exitCode = fail(QStringLiteral("send: %1 is neither a preset file (.json) nor a SysEx file (.syx)").arg(path),
                        kUsageError);
        return false;
    }
    block.what = path;
    if (!readInput(path, FirmwareFile::maxSize, block.bytes))
        return false;
    const QString problem = SysExBlock::problem(block.bytes, &block.messages);
    if (!problem.isEmpty()) {
        fail(path + QStringLiteral(": ") + problem);
        return false;
    }
    return true;
}

// What is known of the send: through the MIDI device, that the N-Plank took every byte; through
// the sequencer, only that the bytes were handed over.
QString report(const Block &block, const DeliveryRoute &route)
{
    const QString what = QStringLiteral("%1 (%2 SysEx %3, %4 bytes)")
                             .arg(block.what, QString::number(block.messages),
                                  QLatin1String(block.messages == 1 ? "message" : "messages"),
                                  QString::number(block.bytes.size()));
    if (route.path == DeliveryRoute::Path::RawMidi)
        return QStringLiteral("the N-Plank took %1 %2\n").arg(what, DeliveryText::how(route));
    return QStringLiteral("handed %1 to the N-Plank %2, as %3; the sequencer does not tell whether the N-Plank took "
                          "every byte\n")
        .arg(what, DeliveryText::how(route), DeliveryText::why(route));
}

} // namespace

// Sends a preset file or a SysEx file to the N-Plank, once it has answered from its application.
int runSend(const QStringList &arguments)
{
    QCommandLineParser parser;
    int timeoutMs = 0;
    DeliveryPace pace;
    parser.addOption(strictOption());
    if (!parseSendingArguments(parser, QStringLiteral("send"), arguments, 1, timeoutMs, pace))
        return kUsageError;
    Block block;
    int exitCode = 0;
    if (!readBlock(parser.positionalArguments().first(), parser.isSet(QStringLiteral("strict")), block, exitCode))
        return exitCode;

    ControllerLink link;
    IdentityReply reply;
    DeliveryRoute route;
    if (!link.identify(reply, timeoutMs) || !link.runsItsApplication(reply) || !link.send(block.bytes, timeoutMs, pace, route))
        return fail(link.problem(), link.exitCode());
    return printText(report(block, route).toUtf8()) ? 0 : kFailed;
}
