// The whole editor under a flood from a simulated N-Plank, measured as the musician would feel
// it: the longest time the window's event loop could not turn (a 1 ms timer's longest gap), the
// process's peak resident memory, how many messages reached the window and how many were dropped;
// then what long SysEx messages write to the console, through the editor's own log filter.
//
//     bench_incomingflood [--unpaced] [messages] [sysex messages] [sysex bytes]
//                        (defaults: 1000000 mixed, a third of them identity replies; 200 of 65000)
//
// The flood comes at the most a full-speed USB MIDI device can send (16 messages a millisecond);
// --unpaced sends as fast as the simulated controller can, and then the virtual sequencer, which
// unlike the kernel's holds whatever its receiver has not read yet, adds its own backlog to the
// peak memory.

#include "app/RepeatedLogLines.h"
#include "device/SysexManager.h"
#include "simulatedController.h"
#include "temporaryHome.h"
#include "window/EditorMenus.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Messages per call into the controller's sending side, one call a millisecond when paced.
constexpr int kChunk = 16;

std::atomic<qint64> consoleBytes {0};

// Counts what would reach the console instead of writing it.
void countConsole(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    const qint64 category = context.category && qstrcmp(context.category, "default") ? qstrlen(context.category) + 2 : 0;
    consoleBytes += category + text.toUtf8().size() + 1;
}

// From /proc/self/status, in kB: "VmRSS" now, "VmHWM" the peak so far.
long statusKb(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Runs the event loop until the condition holds, looking every 10 ms; false after the time given.
template <typename Condition>
bool runUntil(Condition condition, qint64 timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (condition() || waited.elapsed() > timeoutMs)
            loop.quit();
    });
    look.start(10);
    if (!condition())
        loop.exec();
    return condition();
}

// The longest gap between two ticks of a 1 ms timer, while it runs.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            longestMs = std::max(longestMs, clock.nsecsElapsed() / 1e6);
            clock.restart();
        });
        clock.start();
        timer.start();
    }
    double longestMs = 0;

private:
    QTimer timer;
    QElapsedTimer clock;
};

SimulatedController::Bytes played(int i)
{
    switch (i % 2) {
    case 0:
        return {0x90, uint8_t(i % 128), 100};
    default:
        return {0xB0, 1, uint8_t(i % 128)};
    }
}

}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool paced = !arguments.removeAll("--unpaced");
    const int messages = std::max(3, arguments.value(0, "1000000").toInt());
    const int sysExCount = std::max(1, arguments.value(1, "200").toInt());
    const int sysExBytes = std::max(8, arguments.value(2, "65000").toInt());
    // The editor's own console: Qt's default output behind the filter it installs at start.
    qInstallMessageHandler(countConsole);
    RepeatedLogLines::install();

    TemporaryHome home;
    MainWindow window;
    window.show();
    SimulatedController::Options options;
    options.layout = SimulatedController::Layout::UsbCable;
    options.version = {1, 0, 0};
    SimulatedController controller(options);
    controller.plugIn();
    if (!runUntil([&] { return window.menus()->updateAction()->isEnabled() && controller.identityRequests() == 1; },
                  10000)) {
        std::fprintf(stderr, "the simulated controller was not found\n");
        return 1;
    }

    std::atomic<long> reached {0};
    QObject::connect(window.sysexManager(), &SysexManager::signalControllerMessage, &window, [&] { ++reached; });
    int versions = 0;
    QObject::connect(window.sysexManager(), &SysexManager::signalFWVersionNum, &window, [&] { ++versions; });

    // A third identity replies, two thirds what playing sends, from the controller's side at its
    // own pace while the window runs.
    const SimulatedController::Bytes reply = controller.identityReply();
    const long residentBefore = statusKb("VmRSS");
    std::atomic<bool> sent {false};
    QElapsedTimer flood;
    flood.start();
    StallMeter stalls;
    std::thread sender([&] {
        auto due = std::chrono::steady_clock::now();
        SimulatedController::Bytes chunk;
        for (int i = 0; i < messages; ++i) {
            const SimulatedController::Bytes message = i % 3 == 2 ? reply : played(i);
            chunk.insert(chunk.end(), message.begin(), message.end());
            if ((i + 1) % kChunk == 0 || i + 1 == messages) {
                controller.sendStream(chunk);
                chunk.clear();
                due += std::chrono::milliseconds(1);
                if (paced)
                    std::this_thread::sleep_until(due);
            }
        }
        sent = true;
    });
    // Until it was all sent and nothing more arrives for half a second.
    long seen = -1;
    QElapsedTimer quiet;
    quiet.start();
    runUntil(
        [&] {
            if (reached != seen) {
                seen = reached;
                quiet.restart();
            }
            return sent && quiet.elapsed() > 500;
        },
        600000);
    sender.join();
    const double floodSeconds = (flood.elapsed() - 500) / 1000.0;
    const int channelMessages = messages - messages / 3;
    std::printf("flood: %d messages (%d identity replies) in %.1f s, %s\n", messages, messages / 3, floodSeconds,
                paced ? "16 a millisecond" : "unpaced");
    // The replies the window asked for reach it as well.
    const long channelReached = long(reached) - versions;
    std::printf("  channel messages reaching the window: %ld of %d (%ld dropped)\n", channelReached, channelMessages,
                channelMessages - channelReached);
    std::printf("  identity replies taken: %d (one for each request)\n", versions);
    std::printf("  longest stall of the event loop: %.1f ms\n", stalls.longestMs);
    std::printf("  resident memory: %ld kB before, peak %ld kB, %ld kB after\n", residentBefore, statusKb("VmHWM"),
                statusKb("VmRSS"));

    // Long SysEx messages, each logged as it arrives.
    const qint64 consoleBefore = consoleBytes;
    SimulatedController::Bytes sysEx(size_t(sysExBytes), 0x11);
    sysEx.front() = 0xF0;
    sysEx.back() = 0xF7;
    const long reachedBefore = reached;
    for (int i = 0; i < sysExCount; ++i) {
        controller.sendMessage(sysEx);
        runUntil([&] { return reached > reachedBefore + i; }, 10000);
    }
    std::printf("%d SysEx messages of %d bytes: %ld reached the window, %lld bytes written to the console\n", sysExCount,
                sysExBytes, long(reached - reachedBefore), static_cast<long long>(consoleBytes - consoleBefore));
    return 0;
}
