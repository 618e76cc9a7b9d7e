#pragma once

#include "ports/Delivery.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QStringList>

// Exit codes of the companion's commands (their meanings are listed by --help).
constexpr int kFailed = 1;
constexpr int kUsageError = 2;
constexpr int kNoService = 3;
constexpr int kNoController = 4;
constexpr int kInBootloader = 5;
constexpr int kTimedOut = 6;
constexpr int kUpdateFailed = 7;

// How long the commands wait for the N-Plank unless --timeout says otherwise, in milliseconds.
constexpr int kDefaultTimeoutMs = 2000;

// The commands: each takes the arguments after its name and returns the exit code.
int runDefaults(const QStringList &arguments);
int runEncode(const QStringList &arguments);
int runInspect(const QStringList &arguments);
int runPorts(const QStringList &arguments);
int runIdentify(const QStringList &arguments);
int runSend(const QStringList &arguments);
int runUpdate(const QStringList &arguments);

// Helpers the commands share.

// Prints "nplank-syx: MESSAGE" as one line on standard error.
void note(const QString &message);
// The same for what stops a command; returns the exit code.
int fail(const QString &message, int exitCode = kFailed);

// Parses a command's arguments with the options already added to `parser`; on an error prints
// it and returns false. `positional` is how many plain arguments the command takes.
bool parseArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                    int positional);

// The -o option: where a command writes its result instead of standard output.
QCommandLineOption outputOption(const QString &valueName);

// parseArguments for the commands that wait for the N-Plank: adds their --timeout option and
// gives its value in milliseconds; a value that is not a whole number above 0 is an error.
bool parseWaitingArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                           int positional, int &timeoutMs);

// parseWaitingArguments for the commands that send to the N-Plank: adds their --rate option, and
// gives the pace of what they send, its wait for each piece bounded by the timeout. --rate sets
// the pace through the sequencer and the ceiling through the N-Plank's MIDI device; a value that
// is not a rate above 0 and up to a full-speed device's is an error.
bool parseSendingArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                           int positional, int &timeoutMs, DeliveryPace &pace);

// The input name that stands for standard input.
inline const QString standardInput = QStringLiteral("-");

// Reads the whole regular file at `path`, or standard input for standardInput, up to `limit`
// bytes: anything else (a folder, a pipe, a device) or anything larger is refused. On failure
// prints one line and returns false.
bool readInput(const QString &path, qint64 limit, QByteArray &bytes);

// The --strict option of the commands that read preset files.
QCommandLineOption strictOption();

// The preset message the editor sends for the preset file at `path`, read as the editor reads
// it: keys the file lacks are taken from the factory preset, and values outside what their keys
// can hold are brought in; each is said in one line on standard error. With `strict`, such a
// file is refused instead. On failure prints one line and returns false.
bool encodePresetFile(const QString &path, bool strict, QByteArray &message);

// Writes `text` to standard output; on failure prints one line and returns false.
bool printText(const QByteArray &text);

enum class Content { Text, Binary };

// Writes `bytes` to the -o file, or to standard output without -o. A regular file is replaced
// whole or not at all; a device node or FIFO is written into. On failure prints one line and
// returns false.
bool writeOutput(const QCommandLineParser &parser, const QByteArray &bytes, Content content);
