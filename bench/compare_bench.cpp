// SPDX-License-Identifier: GPL-3.0-or-later
// A mapping study at full screen: 30 of the largest runs on one chart.
#include "LargestRecording.h"
#include "compare/OverlayChart.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRuns = 30;

// Thirty loggers started a few minutes apart, each wandering on its own.
Study ThirtyRuns() {
    // The origin equals the clock stamp that LargestRunConfig sets, so a run with startSec 0
    // begins at the origin.
    Study study;
    study.origin = CivilDateTime{2015, 3, 5, 10, 0, 0};
    // One wander made once and copied into each run, instead of thirty separate generations.
    const std::vector<std::int16_t> base = LargestRunSamples();
    for (int i = 0; i < kRuns; ++i) {
        StudyRun run;
        run.loggerName = "Логгер " + std::to_string(i + 1);
        run.place = "Стеллаж " + std::to_string(i / 3 + 1) + ", полка " + std::to_string(i % 3 + 1);
        run.recording.config = LargestRunConfig();
        run.recording.samples = base;
        // Each run shifts the base by a constant from -20 to 19 and adds a ripple of 0 to 8. For i
        // = 0 the shift is -20 and the ripple k * 3 % 9 gives 0, 3, 6, 0. With the base kept in
        // -50..380, every value stays inside int16.
        for (std::size_t k = 0; k < base.size(); ++k)
            run.recording.samples[k] = static_cast<std::int16_t>(
                base[k] + (i * 7) % 40 - 20 + static_cast<int>((k * (i + 3)) % 9));
        // Starts 180 s apart, so the last run begins at 29 * 180 = 5220 s.
        run.startSec = i * 180;
        run.periodSec = 60;
        // endSec grows to the largest value over all runs.
        study.endSec = std::max(study.endSec, run.SampleSec(kLargestCount));
        study.runs.push_back(std::move(run));
    }
    study.limits = {StudyLimits::Source::Shared, 50, 350};
    return study;
}

void BM_OverlayPaint(benchmark::State& state) {
    const Study study = ThirtyRuns();
    // The same window numbers as BM_OverlayReduce, so both benchmarks cover the same span.
    const OverlayView view{{0, static_cast<int>(study.endSec), 450, -100}, {}};
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter is ended before the bits are read, so each iteration includes the whole
        // paint.
        QPainter painter(&image);
        DrawOverlayChart(painter, image.size(), study, view);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_OverlayPaint)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly();

// The reduction alone: every sample of the thirty runs to its pixel column.
void BM_OverlayReduce(benchmark::State& state) {
    const Study study = ThirtyRuns();
    const ChartWindow window{0, static_cast<int>(study.endSec), 450, -100};
    // The layout is computed once before timing, so only the reduction of each run is measured.
    const ChartLayout layout = ComputeOverlayLayout({1920, 1080}, study).plot;
    for (auto _ : state) {
        for (const StudyRun& run : study.runs)
            benchmark::DoNotOptimize(ReduceToColumns(layout, window, run).data());
    }
}
BENCHMARK(BM_OverlayReduce)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
