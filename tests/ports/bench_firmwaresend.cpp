// How long a firmware block takes to reach a full-speed USB MIDI device through the port layer,
// against the least time the device's drain rate allows, and the editor's peak memory meanwhile:
// 256 KB of 256-byte messages, and messages of 8 KB, twice the kernel's buffer, which go out in
// pieces. A benchmark, run by hand: build/tests/bench_firmwaresend

#include "ports/MidiManager.h"
#include "simulatedController.h"
#include "testFirmware.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <thread>

namespace {

using KernelBuffer = VirtualSequencer::KernelBuffer;

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Starts a new peak: the kernel sets the high-water mark back to the present resident size.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void firmwareBlock(benchmark::State &state)
{
    const size_t firmwareBytes = size_t(state.range(0));
    const TestFirmware::Bytes firmware = TestFirmware::image(firmwareBytes, size_t(state.range(1)));
    for (auto _ : state) {
        SimulatedController::Options options;
        options.layout = SimulatedController::Layout::UsbCable;
        options.kernelBytesPerMs = KernelBuffer::kDefaultBytesPerMs;
        SimulatedController controller(options);
        controller.plugIn();
        MidiManager manager;
        manager.openOutputDevice("N-Plank");
        TestFirmware::Bytes block = firmware;

        resetPeakMemory();
        const long residentBefore = statusKb("VmRSS");
        const double start = KernelBuffer::nowMs();
        manager.outputSysEx("N-Plank", block.data(), int(block.size()));
        const KernelBuffer &buffer = *controller.kernelBuffer();
        while (buffer.acceptedBytes() + buffer.droppedBytes() < long(block.size()))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double lastByteLeftMs = buffer.emptyAtMs() - start;
        const double lowerBoundMs = double(block.size()) / KernelBuffer::kDefaultBytesPerMs;

        state.SetIterationTime(lastByteLeftMs / 1000.0);
        state.counters["last_byte_ms"] = lastByteLeftMs;
        state.counters["bound_ms"] = lowerBoundMs;
        state.counters["ratio"] = lastByteLeftMs / lowerBoundMs;
        state.counters["dropped_bytes"] = double(buffer.droppedBytes());
        state.counters["peak_rss_kB"] = double(statusKb("VmHWM"));
        state.counters["peak_growth_kB"] = double(statusKb("VmHWM") - residentBefore);
    }
}

}

BENCHMARK(firmwareBlock)
    ->ArgNames({"bytes", "message"})
    ->Args({256 * 1024, 256})
    ->Args({8 * 1024, 8 * 1024})
    ->Args({256 * 1024, 8 * 1024})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
