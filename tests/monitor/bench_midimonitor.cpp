// What the MIDI monitor costs: describing one message, a message passing the device link while
// the monitor is closed and while it lists, and the resident memory after floods of growing
// size (it must not grow with the flood). A benchmark, run by hand: build/tests/bench_midimonitor

#include "device/SysexManager.h"
#include "monitor/MidiMessageText.h"
#include "monitor/MidiMonitor.h"
#include "preset/PresetInterface.h"
#include "ui_midiMonitorForm.h"

#include <QApplication>
#include <QByteArray>
#include <QPlainTextEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

// What a controller sends most while it is played, and its identity reply.
const char *const kPlayed[] = {
    "90 3C 64", "A0 3C 57", "D0 57", "B0 01 40", "E0 00 60", "80 3C 40", "C0 05",
    "F0 7E 7F 06 02 00 01 5F 1A 00 00 00 00 00 00 01 00 00 F7",
};

std::vector<MidiMessage> played()
{
    std::vector<MidiMessage> messages;
    for (const char *hex : kPlayed) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        messages.emplace_back(bytes.constData(), bytes.size());
    }
    return messages;
}

// The resident memory now, in kB.
long residentKb()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

// The editor's window and device link, with the monitor open or not.
struct Monitored
{
    explicit Monitored(bool open)
    {
        monitor = new MidiMonitor(&link, &store, &editor);
        if (open)
            monitor->open();
    }

    QWidget editor;
    SysexManager link;
    PresetInterface store;
    MidiMonitor *monitor;
};

void describe(benchmark::State &state)
{
    const std::vector<MidiMessage> messages = played();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(MidiMessageText::describe(messages[i++ % messages.size()]));
}

// One message from the controller's port through the device link; range(0): the monitor open.
void throughTheLink(benchmark::State &state)
{
    Monitored monitored(state.range(0));
    const std::vector<MidiMessage> messages = played();
    const QString port = SysexManager::controllerPortName;
    // The channel messages only: an identity reply would set off the firmware check.
    const size_t channelMessages = messages.size() - 1;
    size_t i = 0;
    for (auto _ : state) {
        monitored.link.slotReceiveMidiInput(port, messages[i++ % channelMessages]);
        // The list is redrawn as often as the event loop lets its refresh come.
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
    }
}

// A flood of range(0) messages into the open monitor, drawn into the list as they come.
void flood(benchmark::State &state)
{
    const std::vector<MidiMessage> messages = played();
    const long count = state.range(0);
    for (auto _ : state) {
        Monitored monitored(true);
        QCoreApplication::processEvents();
        const long before = residentKb();
        for (long i = 0; i < count; ++i) {
            monitored.monitor->showMessage(messages[size_t(i) % messages.size()]);
            if (i % 1000 == 0)
                QCoreApplication::processEvents();
        }
        monitored.monitor->refresh();
        state.counters["resident_growth_kB"] = double(residentKb() - before);
        state.counters["lines"] = double(monitored.monitor->ui->messages->document()->blockCount());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}

BENCHMARK(describe);
BENCHMARK(throughTheLink)->ArgName("monitor_open")->Arg(0)->Arg(1);
BENCHMARK(flood)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
