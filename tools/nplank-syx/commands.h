#pragma once

#include <QByteArray>
#include <QCommandLineParser>
#include <QStringList>

// Exit codes of the companion's commands.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// The commands: each takes the arguments after its name and returns the exit code.
int runDefaults(const QStringList &arguments);
int runEncode(const QStringList &arguments);
int runInspect(const QStringList &arguments);

// Helpers the commands share.

// Prints "nplank-syx: MESSAGE" as one line on standard error; returns kFailed.
int fail(const QString &message);

// Parses a command's arguments with the options already added to `parser`; on an error prints
// it and returns false. `positional` is how many plain arguments the command takes.
bool parseArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                    int positional);

// The -o option: where a command writes its result instead of standard output.
QCommandLineOption outputOption(const QString &valueName);

// Reads the whole file at `path`. On failure prints one line and returns false.
bool readInput(const QString &path, QByteArray &bytes);

enum class Content { Text, Binary };

// Writes `bytes` to the -o file, or to standard output without -o. A file is replaced whole or
// not at all. On failure prints one line and returns false.
bool writeOutput(const QCommandLineParser &parser, const QByteArray &bytes, Content content);
