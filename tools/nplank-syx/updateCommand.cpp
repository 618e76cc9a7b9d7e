#include "commands.h"

#include "device/DeliveryText.h"
#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "device/SysexManager.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using Stage = FirmwareUpdate::Stage;
using Failure = FirmwareUpdate::Failure;
using Limits = FirmwareUpdate::Limits;

// Progress is told in steps of this many percent.
constexpr int kProgressStep = 10;

struct FileProblemText
{
    FirmwareFile::Problem problem;
    const char *text; // %1: the path
};
const FileProblemText kFileProblemTexts[] = {
    {FirmwareFile::Problem::Missing, "%1 is missing"},
    {FirmwareFile::Problem::Unreadable, "%1 cannot be read: it is not a plain file, cannot be opened, or is far too large"},
    {FirmwareFile::Problem::Empty, "%1 is empty"},
    {FirmwareFile::Problem::NotSysEx, "%1 is not a SysEx file: it must hold complete F0...F7 messages and nothing else"},
};

struct StageText
{
    Stage stage;
    const char *text;
};
const StageText kStageTexts[] = {
    {Stage::EnteringBootloader, "restarting the N-Plank into its bootloader"},
    {Stage::SendingFirmware, "sending the firmware"},
    {Stage::RestartingWithNewFirmware, "restarting the N-Plank with the new firmware"},
};

struct FailureText
{
    Failure failure;
    const char *text;
    int Limits::*limit; // the limit the text names as %1, if any
};
const FailureText kFailureTexts[] = {
    {Failure::BootloaderNotReached, "the N-Plank did not answer from its bootloader within %1 ms", &Limits::restartMs},
    {Failure::Disconnected, "the N-Plank went away before it had taken the whole firmware", nullptr},
    {Failure::DeliveryStalled, "the N-Plank took no more of the firmware for %1 ms", &Limits::progressMs},
    {Failure::NewFirmwareNotStarted, "the N-Plank did not answer from its new firmware within %1 ms", &Limits::restartMs},
    {Failure::BackInBootloader, "the N-Plank restarted into its bootloader again: it did not take the firmware", nullptr},
};

// Tells what the update does, a line at a time, on standard error.
void tell(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

QString problemText(const QString &path, FirmwareFile::Problem problem)
{
    for (const FileProblemText &known : kFileProblemTexts)
        if (known.problem == problem)
            return QString::fromLatin1(known.text).arg(path);
    return path;
}

// Both files are read as the update reads them, before the N-Plank is asked anything.
bool usable(const QString &path)
{
    const FirmwareFile file = FirmwareFile::read(path);
    if (file.problem == FirmwareFile::Problem::None)
        return true;
    fail(problemText(path, file.problem));
    return false;
}

// With the way to try once more, slower, where that may help.
QString failureText(Failure failure, const Limits &limits, const FirmwareUpdate &update)
{
    QString text;
    for (const FailureText &known : kFailureTexts)
        if (known.failure == failure)
            text = known.limit ? QString::fromLatin1(known.text).arg(limits.*known.limit) : QLatin1String(known.text);
    if (FirmwareUpdate::offersRetry(failure) && update.lastRate() > 0)
        text += QStringLiteral("; to try again at half the rate, add --rate %1").arg(DeliveryText::rate(update.retryRate()));
    return text;
}

// The way the firmware goes, and why when it is the slower one.
QString routeText(const DeliveryRoute &route)
{
    if (route.path == DeliveryRoute::Path::RawMidi)
        return QStringLiteral("  ") + DeliveryText::how(route);
    return QStringLiteral("  %1, as %2").arg(DeliveryText::how(route), DeliveryText::why(route));
}

// Runs the event loop until done() holds or the time is up; true when done() holds.
bool waitFor(const std::function<bool()> &done, SysexManager &link, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto look = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&link, &SysexManager::signalConnected, &loop, look);
    QObject::connect(&link, &SysexManager::signalFWVersionNum, &loop, look);
    limit.start(timeoutMs);
    loop.exec();
    return done();
}

// Finds the N-Plank through the device link and has it answer the identity request: each version
// it reports from then on goes to `version`. On failure prints one line and gives the exit code.
bool findController(SysexManager &link, int timeoutMs, QString &version, int &exitCode)
{
    QObject::connect(&link, &SysexManager::signalFWVersionNum, [&version](const QString &reported) { version = reported; });
    // The device link looks at the ports now rather than at its first poll, up to a second later
    // (which asks the N-Plank for its identity once more), and asks the N-Plank it finds.
    link.slotMidiInputsChanged();
    link.slotMidiOutputsChanged();
    if (!link.isConnected())
        exitCode = fail(QStringLiteral("no N-Plank connected"), kNoController);
    else if (!waitFor([&] { return !version.isEmpty() || !link.isConnected(); }, link, timeoutMs))
        exitCode = fail(QStringLiteral("the N-Plank did not answer the identity request within %1 ms").arg(timeoutMs),
                        kTimedOut);
    else if (!link.isConnected())
        exitCode = fail(QStringLiteral("the N-Plank went away before it answered"), kNoController);
    else
        return true;
    return false;
}

// Runs the update to its end within those limits, telling its steps and progress; gives the exit
// code. `version` follows the N-Plank's answers (findController).
int followUpdate(SysexManager &link, const Limits &limits, const QString &bootloaderPath, const QString &firmwarePath,
                 const QString &version)
{
    QEventLoop loop;
    int exitCode = kUpdateFailed;
    int toldPercent = -kProgressStep;
    QObject::connect(&link, &SysexManager::signalFWUpdateStage, &loop, [](Stage stage) {
        for (const StageText &known : kStageTexts)
            if (known.stage == stage)
                tell(QLatin1String(known.text));
    });
    QObject::connect(&link, &SysexManager::signalFWUpdateRoute, &loop,
                     [](const DeliveryRoute &route) { tell(routeText(route)); });
    QObject::connect(&link, &SysexManager::signalFWUpdateProgress, &loop, [&](int percent) {
        if (percent < toldPercent + kProgressStep)
            return;
        toldPercent = percent - percent % kProgressStep;
        tell(QStringLiteral("  %1%").arg(toldPercent));
    });
    QObject::connect(&link, &SysexManager::signalFWUpdateFailed, &loop, [&](Failure failure) {
        exitCode = fail(QStringLiteral("the firmware update failed: ") + failureText(failure, limits, *link.firmwareUpdate),
                        kUpdateFailed);
        loop.quit();
    });
    QObject::connect(&link, &SysexManager::signalFirmwareFileUnusable, &loop,
                     [&](const QString &path, FirmwareFile::Problem problem) {
                         exitCode = fail(problemText(path, problem));
                         loop.quit();
                     });
    QObject::connect(&link, &SysexManager::signalFWUpdateComplete, &loop, [&] {
        const QString report = QStringLiteral("updated the N-Plank with %1 (%2 bytes): it runs firmware %3\n")
                                   .arg(firmwarePath, QString::number(QFileInfo(firmwarePath).size()), version);
        exitCode = printText(report.toUtf8()) ? 0 : kFailed;
        loop.quit();
    });
    link.firmwareUpdate->start(bootloaderPath, firmwarePath, link.isControllerInBootloader());
    if (link.isFwUpdateInProgress())
        loop.exec();
    return exitCode;
}

} // namespace

// Updates the N-Plank's firmware through the editor's device link: the same stages, limits and
// delivery as the editor's update, told on standard error as it goes.
int runUpdate(const QStringList &arguments)
{
    QCommandLineParser parser;
    int timeoutMs = 0;
    DeliveryPace pace;
    if (!parseSendingArguments(parser, QStringLiteral("update"), arguments, 2, timeoutMs, pace))
        return kUsageError;
    const QString bootloaderPath = parser.positionalArguments().at(0);
    const QString firmwarePath = parser.positionalArguments().at(1);
    if (!usable(bootloaderPath) || !usable(firmwarePath))
        return kFailed;

    SysexManager link;
    if (!link.isServiceAvailable())
        return fail(QStringLiteral("no MIDI service: the ALSA sequencer cannot be opened"), kNoService);
    Limits limits;
    if (parser.isSet(QStringLiteral("timeout")))
        limits = {timeoutMs, timeoutMs};
    link.firmwareUpdate->setLimits(limits);
    link.firmwareUpdate->setPacedRate(pace.sequencerBytesPerMs);
    link.firmwareUpdate->setCeiling(pace.rawMidiCeilingBytesPerMs);
    QString version;
    int exitCode = 0;
    if (!findController(link, timeoutMs, version, exitCode))
        return exitCode;
    tell(link.isControllerInBootloader() ? QStringLiteral("the N-Plank waits in its bootloader (firmware %1)").arg(version)
                                         : QStringLiteral("the N-Plank runs firmware %1").arg(version));
    return followUpdate(link, limits, bootloaderPath, firmwarePath, version);
}
