// SPDX-License-Identifier: GPL-3.0-or-later
// Full screen paints of the largest recording.
#include "LargestRecording.h"
#include "chart/ChartDrawing.h"
#include "chart/ChartPainter.h"
#include "chart/ViewSettings.h"
#include "document/DataLoggerDoc.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSamples = kLargestCount;

LoggerConfig Config() {
    return LargestRunConfig();
}
std::vector<std::int16_t> LongRun() {
    return LargestRunSamples();
}

// The image is made once and painted over on every iteration, so allocation is left out of the
// time; BM_FullPaintNewImage measures it in.
void BM_FullPaint(benchmark::State& state) {
    CDataLoggerDoc doc;
    doc.SetRecording(Config(), LongRun());
    const ViewSettings settings;
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        PaintChart(image, doc, settings);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

// The same with a new off-screen picture for every paint.
void BM_FullPaintNewImage(benchmark::State& state) {
    CDataLoggerDoc doc;
    doc.SetRecording(Config(), LongRun());
    const ViewSettings settings;
    for (auto _ : state) {
        // Allocated inside the loop, so its cost is part of every iteration.
        QImage image(1920, 1080, QImage::Format_RGB32);
        PaintChart(image, doc, settings);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullPaintNewImage)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

// The reference: one QPainter call per sample step.
void BM_FullPaintSegmentBySegment(benchmark::State& state) {
    // Bypasses the document: the chart data is built by hand over samples 1 to kSamples, with the
    // same scheme colours the settings give.
    const std::vector<std::int16_t> samples = LongRun();
    const LoggerConfig config = Config();
    const ChartData data{samples, {1, kSamples, 400, -100}, &config};
    const ViewSettings settings;
    ChartStyle style;
    style.colors = SchemeColors(settings);
    // Segments mode makes DrawChart issue one call per sample step, the slow path the other two
    // paints are measured against.
    style.traceMode = TraceMode::Segments;
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        // A new painter per iteration; its destruction at the end of the iteration ends painting
        // before the next one begins on the same image.
        QPainter p(&image);
        PrepareChartPainter(p);
        DrawChart(p, image.size(), data, settings, style);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullPaintSegmentBySegment)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

} // namespace
