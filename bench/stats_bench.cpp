// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics of the largest recording, MKT and excursions included (target: 1 ms).
#include "LargestRecording.h"
#include "stats/RecordingStats.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StatsOfLargestRun(benchmark::State& state) {
    const LoggerConfig config = LargestRunConfig();
    const std::vector<std::int16_t> samples = LargestRunSamples();
    for (auto _ : state) {
        const auto stats = ComputeStats(config, samples, 1, kLargestCount);
        benchmark::DoNotOptimize(stats->mkt);
    }
}
BENCHMARK(BM_StatsOfLargestRun)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace
