// What the MIDI monitor's Keys view costs while a simulated N-Plank plays at a steady rate: the
// time from a message leaving the controller, and from its arrival in the GUI thread, to the
// frame that shows it; the share of one core the editor's threads use (the simulated
// controller's and the sender's not counted, from /proc/self/task/*/schedstat); and the resident
// memory it gains; and the longest pause between two messages arriving in the GUI thread, which
// tells the machine's own hiccups (another program taking the cores) from the view's. Each rate
// is run with the monitor closed, then with its Keys view shown.
// Run by hand, offscreen:
//
//     build/tests/bench_keysview [seconds per case (10)] [messages per second...(1000 10000)]
//
// A key is held; every other message is a pitch bend carrying its sequence number, so the value
// the Pitch bend meter paints tells which bends a frame shows (it and every one before it), and
// every other one a new pressure for the key held, which is drawn again.

#include "device/SysexManager.h"
#include "monitor/KeysView.h"
#include "monitor/LevelMeter.h"
#include "monitor/MidiMonitor.h"
#include "preset/PresetInterface.h"
#include "editorFixture.h"
#include "testFiles.h"
#include "ui_midiMonitorForm.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 10000;
constexpr int kSettleMs = 500;
constexpr int kBendValues = 16384;
const char kSenderThread[] = "bench-sender";

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

long residentKb()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

// Nanoseconds on a CPU of this process's threads, but the simulated controller's and the sender's.
qint64 editorCpuNanoseconds()
{
    qint64 total = 0;
    const QDir tasks("/proc/self/task");
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray name = readFile(tasks.filePath(task + "/comm")).trimmed();
        if (name == SimulatedController::threadName || name == kSenderThread)
            continue;
        total += readFile(tasks.filePath(task + "/schedstat")).split(' ').value(0).toLongLong();
    }
    return total;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// Records when each frame painted the Pitch bend meter, and the value it showed.
class FrameClock : public QObject
{
public:
    struct Frame
    {
        Clock::time_point when;
        int bend;
    };
    std::vector<Frame> frames;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (const auto value = static_cast<LevelMeter *>(watched)->value())
                frames.push_back({Clock::now(), *value});
        }
        return false;
    }
};

struct Result
{
    long sent = 0;
    long arrived = 0;
    long frames = 0;
    std::vector<double> fromSending; // ms, a value per message shown
    std::vector<double> fromArrival;
    double cpuPercent = 0;
    // Between two bends arriving in the GUI thread: the machine's own hiccups, which no frame can hide.
    double longestPauseMs = 0;
    long residentGrowthKb = 0;
};

Result run(SysexManager &link, SimulatedController &controller, MidiMonitor &monitor, bool keysShown, int rate, int seconds)
{
    if (keysShown) {
        monitor.open();
        monitor.ui->showKeys->setChecked(true);
    } else {
        monitor.close();
    }
    // Shown and settled: the first showing lays out and loads what it draws with.
    controller.sendMessage({0x90, 0x3C, 0x64});
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(kSettleMs);
    QSignalSpy settled(&settle, &QTimer::timeout);
    settled.wait(kWaitMs);

    const long count = long(rate) * seconds / 2; // bends, as many pressures
    std::vector<Clock::time_point> sentAt(static_cast<size_t>(count));
    std::vector<Clock::time_point> arrivedAt(static_cast<size_t>(count));
    long arrived = 0;
    const auto arrival = QObject::connect(&link, &SysexManager::signalControllerMessage, &link,
                                          [&](const MidiMessage &message) {
                                              if ((message.getRawData()[0] & 0xF0) == 0xE0 && arrived < count)
                                                  arrivedAt[size_t(arrived++)] = Clock::now();
                                          });
    FrameClock frameClock;
    LevelMeter *bendMeter = monitor.ui->keys->meter(KeysView::PitchBend);
    bendMeter->installEventFilter(&frameClock);

    const long residentBefore = residentKb();
    const qint64 cpuBefore = editorCpuNanoseconds();
    const Clock::time_point start = Clock::now();
    std::atomic<bool> done {false};
    std::thread sender([&] {
        pthread_setname_np(pthread_self(), kSenderThread);
        for (long i = 0; i < 2 * count; ++i) {
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(i * 1000000000L / rate));
            const long n = i / 2;
            if (i % 2) {
                controller.sendMessage({0xA0, 0x3C, uint8_t(n % 128)});
                continue;
            }
            const int bend = int(n % kBendValues);
            sentAt[size_t(n)] = Clock::now();
            controller.sendMessage({0xE0, uint8_t(bend & 0x7F), uint8_t(bend >> 7)});
        }
        done = true;
    });
    // Runs the editor's event loop until everything sent has arrived and been shown.
    QTimer until;
    QEventLoop loop;
    QObject::connect(&until, &QTimer::timeout, &loop, [&] {
        if (done && arrived >= count && msBetween(start, Clock::now()) > seconds * 1000.0 + 200)
            loop.quit();
    });
    until.start(50);
    loop.exec();
    sender.join();
    const double elapsedMs = msBetween(start, Clock::now());
    Result result;
    result.cpuPercent = 100.0 * double(editorCpuNanoseconds() - cpuBefore) / (elapsedMs * 1e6);
    result.residentGrowthKb = residentKb() - residentBefore;
    result.sent = 2 * count;
    result.arrived = 2 * arrived;
    QObject::disconnect(arrival);
    bendMeter->removeEventFilter(&frameClock);

    for (long i = 1; i < arrived; ++i)
        result.longestPauseMs = std::max(result.longestPauseMs, msBetween(arrivedAt[size_t(i - 1)], arrivedAt[size_t(i)]));
    // A frame shows the newest bend that had come, and so every one before it that no frame had.
    long shown = 0;
    for (const FrameClock::Frame &frame : frameClock.frames) {
        const long last = shown - 1;
        const long newest = last + ((frame.bend + KeysState::bendCentre - last) % kBendValues + kBendValues) % kBendValues;
        if (newest < shown || newest >= count)
            continue;
        ++result.frames;
        for (long i = shown; i <= newest; ++i) {
            result.fromSending.push_back(msBetween(sentAt[size_t(i)], frame.when));
            result.fromArrival.push_back(msBetween(arrivedAt[size_t(i)], frame.when));
        }
        shown = newest + 1;
    }
    return result;
}

}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 10;
    QList<int> rates;
    for (int i = 2; i < argc; ++i)
        rates << QString(argv[i]).toInt();
    if (rates.isEmpty())
        rates = {1000, 10000};

    QWidget editor;
    SysexManager link;
    PresetInterface store;
    auto *monitor = new MidiMonitor(&link, &store, &editor);
    QSignalSpy version(&link, &SysexManager::signalFWVersionNum);
    const auto controller = std::make_unique<SimulatedController>(EditorFixture::usbController());
    if (!controller->plugIn() || !version.wait(kWaitMs)) {
        std::fprintf(stderr, "the simulated N-Plank did not answer\n");
        return 1;
    }

    double load[3] = {};
    getloadavg(load, 3);
    std::printf("%d s per case; load average %.2f on %ld cores\n", seconds, load[0], sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-7s %-6s %7s %7s %6s  %-27s %-27s %6s %6s %8s\n", "rate/s", "keys", "sent", "arrived", "frames",
                "sent to frame p50/p99/max", "arrived to frame p50/p99/max", "pause", "cpu %", "RSS +kB");
    for (int rate : rates) {
        for (bool keysShown : {false, true}) {
            const Result r = run(link, *controller, *monitor, keysShown, rate, seconds);
            char sending[64] = "-";
            char arriving[64] = "-";
            if (keysShown) {
                std::snprintf(sending, sizeof sending, "%.1f / %.1f / %.1f ms", percentile(r.fromSending, 0.5),
                              percentile(r.fromSending, 0.99), percentile(r.fromSending, 1.0));
                std::snprintf(arriving, sizeof arriving, "%.1f / %.1f / %.1f ms", percentile(r.fromArrival, 0.5),
                              percentile(r.fromArrival, 0.99), percentile(r.fromArrival, 1.0));
            }
            std::printf("%-7d %-6s %7ld %7ld %6ld  %-27s %-27s %6.0f %6.2f %8ld\n", rate, keysShown ? "shown" : "closed",
                        r.sent, r.arrived, r.frames, sending, arriving, r.longestPauseMs, r.cpuPercent, r.residentGrowthKb);
            std::fflush(stdout);
        }
    }
    return 0;
}
