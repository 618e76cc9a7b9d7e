#pragma once

#include "fileFaults.h"

#include <QProcess>
#include <QTemporaryDir>

// Runs of the command-line companion nplank-syx; a test that includes this defines NPLANK_SYX
// as the program's path.

struct Run
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// The environment of a run: no display and no platform chosen for the companion.
inline QProcessEnvironment companionEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    return environment;
}

// Runs the companion in that environment, its standard input read from a file when one is
// named. The runtime folder of a user session is given, since Qt notes its absence on standard
// error.
inline Run runCompanion(const QStringList &arguments, FileSizeLimit *limitWhileStarting = nullptr,
                        const QString &program = QStringLiteral(NPLANK_SYX),
                        QProcessEnvironment environment = companionEnvironment(),
                        const QString &standardInput = QString())
{
    QTemporaryDir runtimeFolder;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!standardInput.isEmpty())
        process.setStandardInputFile(standardInput);
    process.start(program, arguments);
    const bool started = process.waitForStarted();
    delete limitWhileStarting;
    if (!started || !process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, process.readAllStandardError() + process.errorString().toUtf8()};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}
