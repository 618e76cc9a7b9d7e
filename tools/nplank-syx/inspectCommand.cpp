/*
 * Implements inspect. It reads the message under the firmware file size limit, checks it with
 * PresetMessageReader against the tables of a freshly built encoder, and prints one "key value"
 * line for each transmitted key.
 */
#include "commands.h"

#include "device/FirmwareFile.h"
#include "preset/PresetMessageReader.h"
#include "preset/SysExEncode.h"

// Checks a preset message and prints each transmitted key with the value it carries.
int runInspect(const QStringList &arguments)
{
    QCommandLineParser parser;
    if (!parseArguments(parser, QStringLiteral("inspect"), arguments, 1))
        return kUsageError;
    const QString path = parser.positionalArguments().first();
    QByteArray message;
    if (!readInput(path, FirmwareFile::maxSize, message))
        return kFailed;

    const SysExEncode encoder;
    // The reader keeps a reference to encoder, so both stay locals of this function.
    PresetMessageReader reader(encoder);
    const QString problem = reader.read(message);
    if (!problem.isEmpty())
        return fail(path + QStringLiteral(": ") + problem);

    QByteArray listing;
    // After a successful read, values() lines up index for index with presetKeys.
    for (int i = 0; i < encoder.presetKeys.size(); ++i)
        listing += encoder.presetKeys.at(i).toLatin1() + ' ' + QByteArray::number(reader.values().at(i)) + '\n';
    return printText(listing) ? 0 : kFailed;
}
