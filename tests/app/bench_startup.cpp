// Start-up of the editor beside a bare Qt widgets window of the same size built the same way:
// the whole process, from its start to the window shown and painted and the process gone, for
// each in turn, alternating, so that all meet the same machine. Reports the median of each and
// their ratios to the bare window. Between the two, the panel's form alone (its widgets, style
// sheets, images and fonts, without the editor's menus, dialogs, MIDI or preset) shows how much
// of the editor's start is the panel's own drawing.
//
//     bench_startup [runs (15)] [program]   the comparison, starting program (this one) for each
//     bench_startup editor|panel|bare  one start: shows the window, paints it once, and exits,
//                                      printing its time from main and its peak resident size

#include "temporaryHome.h"
#include "ui_MainWindow.h"
#include "window/InterfaceFont.h"
#include "window/MainWindow.h"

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

enum Kind { Editor, Panel, Bare, KindCount };
const char *const kKinds[KindCount] = {"editor", "panel", "bare"};
const char *const kDescriptions[KindCount] = {"editor", "panel form alone", "bare Qt window"};

std::unique_ptr<QMainWindow> makeWindow(Kind kind)
{
    if (kind == Editor)
        return std::make_unique<MainWindow>();
    auto window = std::make_unique<QMainWindow>();
    if (kind == Panel) {
        InterfaceFont::loadShipped();
        Ui_MainWindow form;
        form.setupUi(window.get());
    } else {
        window->setCentralWidget(new QLabel("N-Plank Editor"));
        window->resize(340, 563);
    }
    return window;
}

int startOnce(int argc, char *argv[], Kind kind)
{
    QElapsedTimer clock;
    clock.start();
    if (kind != Bare) {
        InterfaceFont::prepare();
        QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    }
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules("*.debug=false");
    TemporaryHome home;

    const std::unique_ptr<QMainWindow> window = makeWindow(kind);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return 1;
    window->grab();

    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s: shown after %.1f ms, peak resident %ld KiB\n", kDescriptions[kind],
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
    std::vector<double> times[KindCount];
    for (int run = 0; run < runs; ++run)
        for (int kind = 0; kind < KindCount; ++kind) {
            const double ms = wholeProcess(program, kKinds[kind]);
            if (ms < 0) {
                std::fprintf(stderr, "bench_startup: the %s run failed\n", kKinds[kind]);
                return 1;
            }
            times[kind].push_back(ms);
        }
    const double bare = median(times[Bare]);
    std::printf("whole process, median of %d alternated runs:\n", runs);
    for (int kind = 0; kind < KindCount; ++kind)
        std::printf("  %-17s %6.1f ms, ratio to the bare window %.2f\n", kDescriptions[kind], median(times[kind]),
                    median(times[kind]) / bare);
    return 0;
}

}

int main(int argc, char *argv[])
{
    for (int kind = 0; kind < KindCount; ++kind)
        if (argc > 1 && std::strcmp(argv[1], kKinds[kind]) == 0)
            return startOnce(argc, argv, Kind(kind));
    QCoreApplication app(argc, argv);
    const QString program = argc > 2 ? argv[2] : QCoreApplication::applicationFilePath();
    return compare(program, argc > 1 ? std::atoi(argv[1]) : 15);
}
