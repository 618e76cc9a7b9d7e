// Start-up of the editor beside a bare Qt widgets window of the same size built the same way:
// the whole process, from its start to the window shown and painted and the process gone, for
// each in turn, alternating, so that both meet the same machine. Reports the median of each and
// their ratio.
//
//     bench_startup [runs (15)] [program]   the comparison, starting program (this one) for each
//     bench_startup editor|bare        one start: shows the window, paints it once, and exits,
//                                      printing its time from main and its peak resident size

#include "interfaceFont.h"
#include "mainwindow.h"
#include "temporaryHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char *const kKinds[] = {"editor", "bare"};

int startOnce(int argc, char *argv[], bool editor)
{
    QElapsedTimer clock;
    clock.start();
    if (editor) {
        InterfaceFont::prepare();
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    }
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules("*.debug=false");
    TemporaryHome home;

    std::unique_ptr<QMainWindow> window;
    if (editor) {
        window = std::make_unique<MainWindow>();
    } else {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(new QLabel("N-Plank Editor"));
        window->resize(340, 563);
    }
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    window->grab();

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: shown after %.1f ms, peak resident %ld KiB\n", editor ? "editor" : "bare Qt window",
                double(clock.nsecsElapsed()) / 1e6, usage.ru_maxrss);
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from the start of the process to its end.
double wholeProcess(const QString &program, const char *kind)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {kind});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

int compare(const QString &program, int runs)
{
    std::vector<double> times[2];
    for (int run = 0; run < runs; ++run)
        for (int kind = 0; kind < 2; ++kind) {
            const double ms = wholeProcess(program, kKinds[kind]);
            if (ms < 0) {
                std::fprintf(stderr, "bench_startup: the %s run failed\n", kKinds[kind]);
                return 1;
            }
            times[kind].push_back(ms);
        }
    const double editor = median(times[0]);
    const double bare = median(times[1]);
    std::printf("whole process, median of %d alternated runs: editor %.1f ms, bare Qt window %.1f ms, ratio %.2f\n",
                runs, editor, bare, editor / bare);
    return 0;
}

}

int main(int argc, char *argv[])
{
    for (const char *kind : kKinds)
        if (argc > 1 && std::strcmp(argv[1], kind) == 0)
            return startOnce(argc, argv, kind == kKinds[0]);
    QCoreApplication app(argc, argv);
    const QString program = argc > 2 ? argv[2] : QCoreApplication::applicationFilePath();
    return compare(program, argc > 1 ? std::atoi(argv[1]) : 15);
}
