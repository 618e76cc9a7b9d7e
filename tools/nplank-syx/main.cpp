// nplank-syx: the editor's command-line companion. Each command is one entry of kCommands.

#include "commands.h"
#include "device/FirmwareFile.h"
#include "device/FirmwareUpdate.h"
#include "ports/MidiManager.h"
#include "ports/UsbMidiBuffer.h"
#include "preset/PresetFile.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// One row of kCommands. main matches name against the first argument, and printCommands prints
// usage and description.
struct Command
{
    const char *name;
    const char *usage;
    const char *description;
    // Gets the arguments after the command name and returns the process exit code.
    int (*run)(const QStringList &arguments);
};

// Descriptions are indented by six spaces under their command's line.
const Command kCommands[] = {
    {"defaults", "defaults [-o OUT.json]",
     "Writes the factory-default preset file, as the editor ships it.", runDefaults},
    {"encode", "encode PRESET.json [--strict] [-o OUT.syx]",
     "Writes the 561-byte preset message that the editor sends for the \"Preset\" member\n"
     "      of a preset file in the editor's format (- reads standard input), read as the\n"
     "      editor reads it: keys it lacks are taken from the factory preset, and values\n"
     "      its keys cannot take are brought to the nearest they take; both are told on\n"
     "      standard error. With --strict, such a file is refused instead.",
     runEncode},
    {"inspect", "inspect MESSAGE.syx",
     "Checks a preset message (F0...F7 framing, length, header bytes, header line CRC,\n"
     "      sum byte, each value against its key), then lists each transmitted key with the\n"
     "      value it carries, in sending order. A message that fails a check gets one line\n"
     "      saying what is wrong, and exit status 1. - reads the message from standard input.",
     runInspect},
    {"ports", "ports",
     "Lists the MIDI input and output ports under the names the editor sees them by and\n"
     "      marks the N-Plank's with *.",
     runPorts},
    {"identify", "identify [--timeout MS]",
     "Asks the N-Plank for its identity, as the editor does when it connects, and prints\n"
     "      its firmware version and its mode (application, or bootloader while it waits\n"
     "      for a firmware update).",
     runIdentify},
    {"send", "send FILE [--strict] [--timeout MS] [--rate BYTES_PER_MS]",
     "Sends a preset file (.json, encoded as encode does) or a SysEx file (.syx, whole)\n"
     "      to the N-Plank as the editor sends firmware, and reports how it went and what\n"
     "      is known of it. A SysEx file must hold complete F0...F7 messages. The N-Plank\n"
     "      is asked for its identity first; in its bootloader it gets nothing.",
     runSend},
    {"update", "update BOOTLOADER.syx FIRMWARE.syx [--timeout MS] [--rate BYTES_PER_MS]",
     "Updates the N-Plank's firmware as the editor does: sends the enter-bootloader\n"
     "      file, waits for the N-Plank to answer from its bootloader, sends the firmware\n"
     "      file, and waits for it to answer from the new firmware. An N-Plank already\n"
     "      waiting in its bootloader gets the firmware at once. Both files are checked\n"
     "      first; the steps and the share of the firmware sent are told on standard error.",
     runUpdate},
};

// One row of the exit status list that help prints.
struct ExitStatus
{
    int code;
    const char *meaning;
};
// The second line of the kUpdateFailed meaning starts with five spaces, which lines it up under
// the text after "  7  " for a one-digit code.
const ExitStatus kExitStatuses[] = {
    {0, "success"},
    {kFailed, "a file cannot be read, written or checked"},
    {kUsageError, "a wrong command line"},
    {kNoService, "no MIDI service (the ALSA sequencer cannot be opened)"},
    {kNoController, "no N-Plank connected, or it went away during a send"},
    {kInBootloader, "the N-Plank is in its bootloader, waiting for a firmware update"},
    {kTimedOut, "the N-Plank did not answer, or take a send, within the timeout"},
    {kUpdateFailed, "the firmware update failed once under way (the N-Plank did not return from a\n"
                    "     restart, came back in its bootloader, left, or stopped taking the firmware)"},
};

// Prints the two synopsis lines, then each command's usage and description in table order. The
// stream is a parameter so that usage can write to standard error and help to standard output.
void printCommands(FILE *stream)
{
    std::fputs("usage: nplank-syx COMMAND [ARGUMENTS]\n"
               "       nplank-syx --help | --version\n", stream);
    for (const Command &command : kCommands)
        std::fprintf(stream, "  nplank-syx %s\n      %s\n", command.usage, command.description);
}

// Returns kUsageError so callers can return its result as the exit code.
int usage()
{
    printCommands(stderr);
    return kUsageError;
}

// The printf arguments must match the specifiers in order: two long long sizes, two double paces,
// the default timeout and the two limits of a default-constructed FirmwareUpdate::Limits. The
// casts keep %lld correct whatever type the size constants have.
int help()
{
    printCommands(stdout);
    std::printf("\nInput files are read only when they are regular files, as the editor reads them:\n"
                "a preset file of at most %lld bytes, a SysEx file of at most %lld. Standard input\n"
                "(-) keeps the same limits.\n"
                "\n"
                "Without -o, the result goes to standard output. A regular file named with -o is\n"
                "replaced whole or not at all; a device node or FIFO named with -o is written into.\n"
                "\n"
                "send and update write to the N-Plank's MIDI device (its card's rawmidi output),\n"
                "which takes the bytes at the N-Plank's own pace. Where another program holds that\n"
                "device, they go through the MIDI sequencer, paced at %g bytes per millisecond,\n"
                "and the sequencer does not tell whether the N-Plank took every byte. --rate sets\n"
                "that pace, and a ceiling through the MIDI device (at most %g).\n"
                "\n"
                "--timeout MS bounds every wait for the N-Plank: for its answer to the identity\n"
                "request, for each pause in its taking a send, and for a paced send beyond the\n"
                "time it takes at its pace. Default: %d. For update it also bounds each restart\n"
                "of the N-Plank; without it, update keeps the editor's limits (%d and %d ms).\n"
                "\n"
                "Exit status:\n",
                static_cast<long long>(PresetFile::maxFileSize), static_cast<long long>(FirmwareFile::maxSize),
                UsbMidiBuffer::safeBytesPerMs, UsbMidiBuffer::drainBytesPerMs, kDefaultTimeoutMs,
                FirmwareUpdate::Limits().restartMs, FirmwareUpdate::Limits().progressMs);
    // Exit statuses are listed after the help text, in table order.
    for (const ExitStatus &status : kExitStatuses)
        std::printf("  %d  %s\n", status.code, status.meaning);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object must exist before arguments() is read and before any command runs an
    // event loop.
    QCoreApplication application(argc, argv);
    // The port layer's debug lines, and the device link's lines on an update, are for the editor's
    // developers: the companion says what happens in its own words. QT_LOGGING_RULES brings them back.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n"
                                                    "nplank.devicelink=false\n"
                                                    "nplank.firmwareupdate=false"));
    // The companion says in one line of its own when the MIDI service is missing; the sound
    // library's complaint at each attempt to open it would only repeat that.
    MidiManager::silenceLibraryErrors();

    // Drops the program name, so that the first element is the command name.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // With no arguments at all, the command list goes to standard error and the exit status is
    // kUsageError.
    if (arguments.isEmpty())
        return usage();
    // The command name is removed here, and parseArguments later puts it back in front as the
    // parser's program name.
    const QString name = arguments.takeFirst();
    // --help, -h and --version are recognised only in the command's place, as the first argument.
    if (name == QLatin1String("--help") || name == QLatin1String("-h"))
        return help();
    if (name == QLatin1String("--version")) {
        // The version macro is joined to the literal at compile time.
        std::puts("nplank-syx " NPLANK_VERSION);
        return 0;
    }
    // The first row whose name matches wins, and the exit code is whatever its run returns.
    for (const Command &command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(arguments);
    }
    // An unknown command gets one line naming it, followed by the command list on standard error.
    fail(QStringLiteral("unknown command '%1'").arg(name));
    return usage();
}
