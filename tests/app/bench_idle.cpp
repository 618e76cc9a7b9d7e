// The idle cost of the editor: the share of one core its process uses while nothing happens,
// from the kernel's accounting of the process's own threads (/proc/<pid>/task/*/schedstat), in
// three cases: no MIDI service, a service without the controller, the controller attached.
// The shipped editor runs offscreen from a scratch folder; the service and the controller are the
// simulated ones, loaded with LD_PRELOAD, and the simulated devices' own threads are not counted.
// Without a service the editor meets the machine's own libasound: on a machine with a sequencer
// that case measures the service instead.
//
//     bench_idle [seconds per case (60)] [editor] [simulated service library]

#include "simulatedController.h"
#include "testFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kSettleMs = 3000; // start-up is not idle

struct Case
{
    const char *name;
    bool service;
    QStringList environment;
};

const Case kCases[] = {
    {"no MIDI service", false, {}},
    {"service, no controller", true, {"NPLANK_SIM_OTHER=Keystation"}},
    {"controller attached", true, {"NPLANK_SIM_LAYOUT=usb", "NPLANK_SIM_VERSION=1.0.0"}},
};

// Nanoseconds on a CPU, all threads of the editor that are alive now.
qint64 cpuNanoseconds(qint64 pid)
{
    qint64 total = 0;
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (readFile(tasks.filePath(task + "/comm")).trimmed() == SimulatedController::threadName)
            continue;
        total += readFile(tasks.filePath(task + "/schedstat")).split(' ').value(0).toLongLong();
    }
    return total;
}

double idleShare(const Case &c, const QString &editor, const QString &preload, int seconds)
{
    QTemporaryDir work;
    QDir(work.path()).mkpath("app/bin");
    QDir(work.path()).mkpath("app/Resources/presets");
    const QString program = work.filePath("app/bin/nplank-editor");
    QFile::copy(editor, program);

    QProcess process;
    QStringList environment = QProcess::systemEnvironment();
    environment << "QT_QPA_PLATFORM=offscreen" << "HOME=" + work.path() << "XDG_CONFIG_HOME=" + work.filePath(".config");
    if (c.service)
        environment << "LD_PRELOAD=" + preload;
    process.setEnvironment(environment + c.environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, QStringList());
    if (!process.waitForStarted())
        return -1;
    QThread::msleep(kSettleMs);
    const qint64 before = cpuNanoseconds(process.processId());
    QThread::sleep(seconds);
    const qint64 after = cpuNanoseconds(process.processId());
    const bool ran = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    return ran ? 100.0 * double(after - before) / (seconds * 1e9) : -1;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 60;
    const QString editor = argc > 2 ? argv[2] : NPLANK_EDITOR;
    const QString preload = argc > 3 ? argv[3] : NPLANK_SIMULATED_MIDI;
    if (QFile::exists("/dev/snd/seq"))
        std::printf("this machine has a MIDI service: the first case measures it\n");
    for (const Case &c : kCases)
        std::printf("%-24s %.3f%% of one core over %d s\n", c.name, idleShare(c, editor, preload, seconds), seconds);
    return 0;
}
