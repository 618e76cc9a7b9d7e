// Wall-clock figures of the preset store: the delay from the last edit to the send with the real
// 1 ms timer, the whole-file write and read of the factory preset, and the save after an edit.

#include "preset/PresetInterface.h"
#include "testFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// Edit, as the window does, then run the event loop until the preset goes out; reports the
// milliseconds from the edit to the send, and the ticks counted.
void BM_DelayedSendAfterLastEdit(benchmark::State &state)
{
    PresetInterface store;
    QEventLoop loop;
    QObject::connect(&store, &PresetInterface::signalSendEncodedJson, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        store.restartSendDelay();
        store.slotStoreJson(QStringLiteral("Keyboard_CC_00_Gain"), 90);
        loop.exec();
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["ticks"] = store.sendCounter;
}
BENCHMARK(BM_DelayedSendAfterLastEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteFactoryPreset(benchmark::State &state)
{
    PresetFolder folder;
    PresetInterface store;
    for (auto _ : state)
        store.slotWriteDefaultJson();
}
BENCHMARK(BM_WriteFactoryPreset)->Unit(benchmark::kMicrosecond);

// What the store does after each delayed send: save the edited preset over its own file.
void BM_SaveEditedPreset(benchmark::State &state)
{
    PresetFolder folder;
    PresetInterface store;
    store.slotWriteDefaultJson();
    int gain = 0;
    for (auto _ : state) {
        store.slotStoreJson(QStringLiteral("Keyboard_CC_00_Gain"), gain++ % 128);
        store.slotWriteJson();
    }
}
BENCHMARK(BM_SaveEditedPreset)->Unit(benchmark::kMicrosecond);

void BM_ReadFactoryPreset(benchmark::State &state)
{
    PresetFolder folder;
    PresetInterface store;
    store.slotWriteDefaultJson();
    for (auto _ : state)
        store.slotReadJson();
}
BENCHMARK(BM_ReadFactoryPreset)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    // The store's "JSON Found" on every read would swamp the table.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
