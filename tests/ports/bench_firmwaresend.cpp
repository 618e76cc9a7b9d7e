// How long a firmware file takes to reach a USB MIDI device through the port layer, against the
// least time the device's own drain rate allows, what is lost on the way, and the editor's peak
// memory meanwhile: 64 KB and 256 KB of 256-byte blocks, through the device's rawmidi output and
// paced through the sequencer (another program holding the rawmidi device), at drain rates from a
// full-speed device's 48 bytes/ms down to 24, and behind a bootloader that pauses after each
// block. A benchmark, run by hand: build/tests/bench_firmwaresend

#include "ports/MidiManager.h"
#include "simulatedController.h"
#include "testFirmware.h"

#include <QCoreApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using KernelBuffer = VirtualSequencer::KernelBuffer;

constexpr int kBlockBytes = 256;
// The bootloader's pause after each block, for the runs that ask for one.
constexpr double kBlockPauseMs = 5;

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

// The blocks of a firmware file short of its last one, which the bootloader reads without
// restarting, so that every block it rejects is counted.
TestFirmware::Bytes firmwareBlocks(size_t bytes)
{
    TestFirmware::Bytes blocks = TestFirmware::image(bytes + kBlockBytes, kBlockBytes);
    blocks.resize(bytes);
    return blocks;
}

// Arguments: bytes, the device's drain rate in bytes/ms, 1 for the paced route, 1 for a
// bootloader that pauses after each block.
void firmwareFile(benchmark::State &state)
{
    const size_t bytes = size_t(state.range(0));
    const double drain = double(state.range(1));
    const bool paced = state.range(2) != 0;
    const bool pauses = state.range(3) != 0;
    const TestFirmware::Bytes firmware = firmwareBlocks(bytes);
    for (auto _ : state) {
        SimulatedController::Options options;
        options.layout = SimulatedController::Layout::UsbCable;
        options.mode = SimulatedController::Bootloader;
        options.kernelBytesPerMs = drain;
        options.bridged = paced;
        options.blockPauseMs = pauses ? kBlockPauseMs : 0;
        SimulatedController controller(options);
        controller.plugIn();
        MidiManager manager;
        manager.openOutputDevice("N-Plank");

        resetPeakMemory();
        const long residentBefore = statusKb("VmRSS");
        const double start = KernelBuffer::nowMs();
        const auto delivery = manager.deliverBlock("N-Plank", firmware.data(), int(firmware.size()), DeliveryPace());
        const KernelBuffer &buffer = *controller.kernelBuffer();
        while (manager.isDelivering("N-Plank") || buffer.acceptedBytes() + buffer.droppedBytes() < long(bytes))
            QTest::qWait(5);
        const double lastByteLeftMs = buffer.emptyAtMs() - start;
        // The device cannot take it faster than it drains, pauses included.
        const double boundMs = double(bytes) / drain + (pauses ? kBlockPauseMs * double(bytes / kBlockBytes) : 0);
        QTest::qWait(50); // for the bootloader to read what arrived last

        state.SetIterationTime(lastByteLeftMs / 1000.0);
        state.counters["paced_at"] = delivery->route.path == DeliveryRoute::Path::Sequencer ? delivery->route.bytesPerMs : 0;
        state.counters["last_byte_ms"] = lastByteLeftMs;
        state.counters["bound_ms"] = boundMs;
        state.counters["ratio"] = lastByteLeftMs / boundMs;
        state.counters["lost_bytes"] = double(buffer.droppedBytes());
        state.counters["broken_blocks"] = double(controller.rejectedFirmware());
        state.counters["peak_growth_kB"] = double(statusKb("VmHWM") - residentBefore);
    }
}

void routesAndRates(benchmark::internal::Benchmark *benchmark)
{
    for (int paced : {0, 1})
        for (long bytes : {64L * 1024, 256L * 1024}) {
            for (int drain : {48, 40, 32, 24})
                benchmark->Args({bytes, drain, paced, 0});
            benchmark->Args({bytes, 48, paced, 1});
        }
}

}

BENCHMARK(firmwareFile)
    ->ArgNames({"bytes", "drain", "paced", "pauses"})
    ->Apply(routesAndRates)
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
