// All Settings in the editor, timed: the window opened the first time (made, laid out, drawn) and
// again, each block's page shown the first time, all 25 keys' settings, and the memory that adds.
//
//     bench_allsettings [runs]     runs fresh editors (default 11) and gives the median of each
//     bench_allsettings once       one editor, one line of figures
//
// Without a display it draws offscreen; under xvfb-run with QT_QPA_PLATFORM=xcb, on an X server.

#include "allsettings/AllSettingsWindow.h"
#include "allsettings/KeysPage.h"
#include "preset/ResourceFolder.h"
#include "window/EditorMenus.h"
#include "window/InterfaceFont.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// An odd count, so the median is the single middle value at index runs / 2.
constexpr int kDefaultRuns = 11;
// Labels in the order that once prints its figures; main reads the numbers back by position.
const char *const kFigures[] = {"first opening ms", "again ms", "each block's first showing ms (largest)",
                                "all 25 keys ms", "memory at first opening KiB", "memory with everything made KiB"};
constexpr int kFigureCount = int(std::size(kFigures));

long residentKiB()
{
    // On Linux, the second field of /proc/self/statm is the resident set in pages, converted here
    // to KiB by the page size. When the file cannot be opened, the figure is 0.
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Until the window is on the screen and drawn.
void waitUntilDrawn(QWidget *window)
{
    // Spins the event loop until the platform window exists and is exposed, then paints
    // synchronously so the timing includes drawing.
    while (!window->windowHandle() || !window->windowHandle()->isExposed())
        QCoreApplication::processEvents();
    window->repaint();
    QCoreApplication::processEvents();
}

double elapsedMs(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

int once(int argc, char *argv[])
{
    // Offscreen is used only when no platform is set, so a run under xcb keeps it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    InterfaceFont::prepare();
    QApplication app(argc, argv);
    // A throwaway home for the resource folder and the settings, so each run starts with no
    // earlier preset or recent files.
    QTemporaryDir home;
    ResourceFolder::setOverride(home.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    MainWindow window;
    window.show();
    waitUntilDrawn(&window);

    // Measured after the main window is shown, so both memory figures count only what All Settings
    // adds.
    const long before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    window.menus()->allSettingsAction()->trigger();
    AllSettingsWindow *settings = window.allSettings();
    waitUntilDrawn(settings);
    const double first = elapsedMs(timer);
    const long atFirst = residentKiB() - before;

    // Closed and opened again: the second trigger times showing a window that has already been
    // made.
    settings->close();
    QCoreApplication::processEvents();
    timer.restart();
    window.menus()->allSettingsAction()->trigger();
    waitUntilDrawn(settings);
    const double again = elapsedMs(timer);

    double slowestBlock = 0;
    // Runs from block 1 and keeps only the largest time of any single block.
    for (int block = 1; block < PresetSchema::blockCount; ++block) {
        timer.restart();
        settings->showBlock(PresetSchema::Block(block));
        settings->repaint();
        slowestBlock = std::max(slowestBlock, elapsedMs(timer));
    }
    timer.restart();
    for (int key = 0; key < 25; ++key) {
        settings->showKey(key);
        settings->repaint();
    }
    const double allKeys = elapsedMs(timer);
    const long everything = residentKiB() - before;
    // One line of six numbers, in kFigures order, read back by main.
    std::printf("%.2f %.2f %.2f %.2f %ld %ld\n", first, again, slowestBlock, allKeys, atFirst, everything);
    return 0;
}

}

int main(int argc, char *argv[])
{
    // "once" runs the measurement in this process; any other first argument is taken as the run
    // count.
    if (argc > 1 && QByteArray(argv[1]) == "once")
        return once(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : kDefaultRuns;
    QVector<QVector<double>> figures(kFigureCount);
    for (int run = 0; run < runs; ++run) {
        // Each run is a fresh process, so every first opening is a real first. Errors are
        // forwarded, and standard output is kept for the figures.
        QProcess editor;
        editor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        editor.start(QCoreApplication::applicationFilePath(), {"once"});
        // A run that takes over 60 seconds or exits with a non-zero code stops the whole
        // benchmark.
        if (!editor.waitForFinished(60000) || editor.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", run + 1);
            return 1;
        }
        // A field missing from the line reads as 0 through value().
        const QList<QByteArray> line = editor.readAllStandardOutput().simplified().split(' ');
        for (int i = 0; i < kFigureCount; ++i)
            figures[i] << line.value(i).toDouble();
    }
    std::printf("median of %d runs:\n", runs);
    for (int i = 0; i < kFigureCount; ++i) {
        // With 11 runs, index 5 of the sorted figures is the median.
        std::sort(figures[i].begin(), figures[i].end());
        std::printf("  %-42s %10.2f\n", kFigures[i], figures[i].at(runs / 2));
    }
    return 0;
}
