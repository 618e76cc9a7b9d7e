#include "commands.h"

#include "presetMessageReader.h"
#include "sysexEncode.h"

#include <cstdio>

// Checks a preset message and prints each transmitted key with the value it carries.
int runInspect(const QStringList &arguments)
{
    QCommandLineParser parser;
    if (!parseArguments(parser, QStringLiteral("inspect"), arguments, 1))
        return kUsageError;
    const QString path = parser.positionalArguments().first();
    QByteArray message;
    if (!readInput(path, message))
        return kFailed;

    const SysExEncode encoder;
    PresetMessageReader reader(encoder);
    const QString problem = reader.read(message);
    if (!problem.isEmpty())
        return fail(path + QStringLiteral(": ") + problem);

    QByteArray listing;
    for (int i = 0; i < encoder.presetKeys.size(); ++i)
        listing += encoder.presetKeys.at(i).toLatin1() + ' ' + QByteArray::number(reader.values().at(i)) + '\n';
    if (std::fwrite(listing.constData(), 1, size_t(listing.size()), stdout) != size_t(listing.size())
        || std::fflush(stdout) != 0)
        return fail(QStringLiteral("cannot write to standard output"));
    return 0;
}
