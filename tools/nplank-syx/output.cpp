/*
 * Holds the helpers that the commands share. note and fail print one line on standard error.
 * parseArguments and its waiting and sending variants add options and check the argument count and
 * values. printText and writeOutput write results to standard output or to the target of -o: a
 * device node or FIFO is written in place, and a regular file is replaced through QSaveFile, so a
 * failed write leaves the old file as it was.
 */
#include "commands.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <cstdio>

namespace {

bool writeStandardOutput(const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile out;
    // Success needs the open, a write of every byte and the flush; the first step that fails skips
    // the rest and gives the error text.
    if (out.open(stdout, mode) && out.write(bytes) == bytes.size() && out.flush())
        return true;
    fail(QStringLiteral("cannot write to standard output: ") + out.errorString());
    return false;
}

// A device node, FIFO or socket (after symbolic links): something to write into, never to
// replace. Renaming a temporary file over it would put a regular file in its place.
bool isSpecialFile(const QString &path)
{
    // stat follows symbolic links. A path that does not exist fails stat and counts as not
    // special, so writeOutput creates it through QSaveFile.
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISREG(info.st_mode)
           && !S_ISDIR(info.st_mode);
}

} // namespace

// Every message that the commands print on standard error goes through here with the "nplank-syx:
// " prefix.
void note(const QString &message)
{
    std::fprintf(stderr, "nplank-syx: %s\n", qPrintable(message));
}

// Returns the exit code it is given, so a caller can write return fail(...).
int fail(const QString &message, int exitCode)
{
    note(message);
    return exitCode;
}

bool parseArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                    int positional)
{
    // The command name goes first because the parser takes the first element as the program name
    // and never as a positional argument.
    if (!parser.parse(QStringList{command} + arguments)) {
        fail(command + QStringLiteral(": ") + parser.errorText());
        return false;
    }
    // The count must match exactly: inspect with zero or two files fails here.
    if (parser.positionalArguments().size() != positional) {
        fail(command + QStringLiteral(": expected %1 argument(s), got %2")
                           .arg(positional)
                           .arg(parser.positionalArguments().size()));
        return false;
    }
    return true;
}

QCommandLineOption outputOption(const QString &valueName)
{
    return QCommandLineOption(QStringLiteral("o"), QStringLiteral("Output file"), valueName);
}

bool parseWaitingArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                           int positional, int &timeoutMs)
{
    // Given a default, the option always yields a value, even when the user leaves out --timeout.
    parser.addOption(QCommandLineOption(QStringLiteral("timeout"), QStringLiteral("How long to wait for the N-Plank"),
                                        QStringLiteral("MS"), QString::number(kDefaultTimeoutMs)));
    if (!parseArguments(parser, command, arguments, positional))
        return false;
    const QString text = parser.value(QStringLiteral("timeout"));
    bool ok = false;
    // toInt fails on text like "5s" and on overflow. A value of 0 or below is refused as well, so
    // "0" fails.
    timeoutMs = text.toInt(&ok);
    if (ok && timeoutMs > 0)
        return true;
    fail(QStringLiteral("--timeout takes a number of milliseconds above 0, not '%1'").arg(text));
    return false;
}

bool parseSendingArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                           int positional, int &timeoutMs, DeliveryPace &pace)
{
    const QString rate = QStringLiteral("rate");
    parser.addOption(QCommandLineOption(rate, QStringLiteral("The pace of a send through the sequencer"),
                                        QStringLiteral("BYTES_PER_MS")));
    if (!parseWaitingArguments(parser, command, arguments, positional, timeoutMs))
        return false;
    // The timeout becomes the wait for each piece whether or not --rate is given.
    pace.pieceWaitMs = timeoutMs;
    if (!parser.isSet(rate))
        return true;
    const QString text = parser.value(rate);
    bool ok = false;
    const double bytesPerMs = text.toDouble(&ok);
    // One --rate value sets both the sequencer pace and the ceiling through the MIDI device;
    // isPace decides the accepted range.
    if (ok && UsbMidiBuffer::isPace(bytesPerMs)) {
        pace.sequencerBytesPerMs = pace.rawMidiCeilingBytesPerMs = bytesPerMs;
        return true;
    }
    fail(QStringLiteral("--rate takes a number of bytes per millisecond above 0 and up to %1, not '%2'")
             .arg(UsbMidiBuffer::drainBytesPerMs)
             .arg(text));
    return false;
}

bool printText(const QByteArray &text)
{
    return writeStandardOutput(text, QIODevice::WriteOnly | QIODevice::Text);
}

bool writeOutput(const QCommandLineParser &parser, const QByteArray &bytes, Content content)
{
    const QIODevice::OpenMode mode = content == Content::Text ? QIODevice::WriteOnly | QIODevice::Text
                                                              : QIODevice::WriteOnly;
    const QString path = parser.value(QStringLiteral("o"));
    // Without -o the value is empty and the result goes to standard output.
    if (path.isEmpty())
        return writeStandardOutput(bytes, mode);
    const auto cannotWrite = [&path](const QString &reason) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, reason));
        return false;
    };
    // A special file is opened and written in place, since renaming a temporary file over it would
    // replace the node.
    if (isSpecialFile(path)) {
        QFile out(path);
        if (!out.open(mode))
            return cannotWrite(out.errorString());
        if (out.write(bytes) != bytes.size() || !out.flush())
            return cannotWrite(out.errorString());
        return true;
    }
    QSaveFile out(path);
    if (!out.open(mode))
        return cannotWrite(out.errorString());
    // A short write (a full disk) reports no error of its own, but must not replace the file.
    if (out.write(bytes) != bytes.size()) {
        // Cancelling discards the temporary file, so the target keeps its old content.
        out.cancelWriting();
        return cannotWrite(QStringLiteral("incomplete write"));
    }
    // commit puts the temporary file in the target's place only now; if it fails, the old file
    // remains.
    if (!out.commit())
        return cannotWrite(out.errorString());
    return true;
}
