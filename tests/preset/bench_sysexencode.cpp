// Time to build one preset message from the factory preset as the editor holds it after
// reading the preset file (numbers as doubles).
#include "preset/FactoryPreset.h"
#include "preset/PresetFile.h"
#include "preset/SysExEncode.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

static void encodePreset(benchmark::State &state)
{
    const QByteArray text = PresetFile::documentText({{"Preset", FactoryPreset::values()}});
    const QVariantMap preset = QJsonDocument::fromJson(text).toVariant().toMap().value("Preset").toMap();
    SysExEncode encoder;
    int size = 0;
    QObject::connect(&encoder, &SysExEncode::signalEncodedPreset,
                     [&size](unsigned char *, int length) { size = length; });
    for (auto _ : state) {
        encoder.slotSysExEncodePreset(preset);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(encodePreset);

int main(int argc, char **argv)
{
    // The encoder is a widget by descent; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
