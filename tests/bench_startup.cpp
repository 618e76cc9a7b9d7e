// Start-up time and peak memory of the editor window beside a bare Qt widgets window built the
// same way: from the start of main to the window shown and painted, and the process's peak
// resident size at that point.
//
//     bench_startup editor|bare

#include "interfaceFont.h"
#include "mainwindow.h"
#include "temporaryHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    const bool editor = argc > 1 && std::strcmp(argv[1], "editor") == 0;
    if (editor)
        InterfaceFont::prepare();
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
