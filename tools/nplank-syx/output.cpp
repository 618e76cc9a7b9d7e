#include "commands.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int fail(const QString &message)
{
    std::fprintf(stderr, "nplank-syx: %s\n", qPrintable(message));
    return kFailed;
}

bool parseArguments(QCommandLineParser &parser, const QString &command, const QStringList &arguments,
                    int positional)
{
    if (!parser.parse(QStringList{command} + arguments)) {
        fail(command + QStringLiteral(": ") + parser.errorText());
        return false;
    }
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

bool writeOutput(const QCommandLineParser &parser, const QByteArray &bytes, Content content)
{
    const QIODevice::OpenMode mode = content == Content::Text ? QIODevice::WriteOnly | QIODevice::Text
                                                              : QIODevice::WriteOnly;
    const QString path = parser.value(QStringLiteral("o"));
    if (path.isEmpty()) {
        QFile out;
        if (out.open(stdout, mode) && out.write(bytes) == bytes.size() && out.flush())
            return true;
        fail(QStringLiteral("cannot write to standard output: ") + out.errorString());
        return false;
    }
    const auto cannotWrite = [&path](const QString &reason) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, reason));
        return false;
    };
    QSaveFile out(path);
    if (!out.open(mode))
        return cannotWrite(out.errorString());
    // A short write (a full disk) reports no error of its own, but must not replace the file.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return cannotWrite(QStringLiteral("incomplete write"));
    }
    if (!out.commit())
        return cannotWrite(out.errorString());
    return true;
}
