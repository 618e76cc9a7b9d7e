// Wall-clock figure of the whole editor: the time from the last edit in the window to the
// preset message arriving at a simulated N-Plank, over many edits. The quiet period is 501 ticks
// of the 1 ms send timer, so about 501 ms is the floor; the spread shows how far the timer runs
// late. Prints the median and the 99th percentile.
//
//     bench_editorlatency [edits]     (default 200)

#include "preset/PresetInterface.h"
#include "simulatedController.h"
#include "temporaryHome.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "windowChecks.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the event loop until the condition holds; false after ten seconds.
template <typename Condition>
bool runUntil(Condition condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(100);
    }
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.at(size_t(fraction * double(values.size() - 1)));
}

}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules("*.debug=false");
    const int edits = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    TemporaryHome home;
    MainWindow window;
    window.show();
    SimulatedController::Options options;
    options.version = {1, 0, 0};
    SimulatedController controller(options);
    controller.plugIn();
    if (!runUntil([&] { return window.menus()->updateAction()->isEnabled() && controller.identityRequests() == 1; })) {
        std::fprintf(stderr, "the simulated controller was not found\n");
        return 1;
    }

    std::vector<double> milliseconds;
    for (int edit = 0; edit < edits; ++edit) {
        const size_t before = controller.presets().size();
        QElapsedTimer clock;
        clock.start();
        // The window starts on channel 1, so every edit changes the value.
        window.form()->midi_channel->setValue(edit % 2 ? 2 : 3);
        if (!runUntil([&] { return controller.presets().size() > before; })) {
            std::fprintf(stderr, "edit %d never reached the controller\n", edit);
            return 1;
        }
        milliseconds.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("edits: %d\nlast edit to preset at the controller: median %.1f ms, 99th percentile %.1f ms, max %.1f ms\n",
                edits, percentile(milliseconds, 0.5), percentile(milliseconds, 0.99), percentile(milliseconds, 1.0));
    return 0;
}
