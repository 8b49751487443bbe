// SPDX-License-Identifier: GPL-3.0-or-later
// The run archive on SQLite: adding 1,000 of the largest runs (target: 20 s in all) and a
// filtered list over 10,000 runs (target: well under the 50 ms a whole `archive list` has).
#include "LargestRecording.h"
#include "archive/Archive.h"
#include "recording/RecordingFile.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A folder of its own under the system's temporary folder, removed afterwards.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "termix-archive-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~BenchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    ArchiveLocation Archive() const {
        ArchiveLocation where;
        where.sqlitePath = (m_path / "archive.sqlite").string();
        return where;
    }

private:
    std::filesystem::path m_path;
};

ArchiveActor BenchActor() {
    return {"bench", "bench-host", {}};
}

// Run number i: its own logger name, day and first sample, so every run is new.
Recording NumberedRun(Recording run, int i) {
    SetLoggerName(run.config, "Камера " + std::to_string(i % 100));
    SetClockStamp(run.config, {2015 + i / 336, 1 + i / 28 % 12, 1 + i % 28, 10, 0, 0});
    run.samples[0] = static_cast<std::int16_t>(i % 30000);
    return run;
}

void BM_AddThousandLargestRuns(benchmark::State& state) {
    const Recording largest{LargestRunConfig(), LargestRunSamples()};
    for (auto _ : state) {
        state.PauseTiming();
        BenchFolder folder;
        std::vector<std::vector<std::uint8_t>> runs;
        for (int i = 0; i < 1000; ++i) {
            runs.push_back(EncodeRecording(NumberedRun(largest, i)));
        }
        state.ResumeTiming();
        auto archive =
            Archive::Open(folder.Archive(), BenchActor(), ArchiveOpenMode::CreateIfMissing);
        if (!archive.Ok()) {
            state.SkipWithError(archive.error->message.c_str());
            return;
        }
        for (const auto& bytes : runs) {
            if (!(*archive.value)->Add(bytes, "/runs/run.rec0").Ok()) {
                state.SkipWithError("an add failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_AddThousandLargestRuns)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// 10,000 runs of 200 samples, made once for the list benchmarks; nothing when it failed.
const BenchFolder* TenThousandRuns() {
    static const BenchFolder folder;
    static const bool filled = [] {
        auto archive =
            Archive::Open(folder.Archive(), BenchActor(), ArchiveOpenMode::CreateIfMissing);
        if (!archive.Ok()) {
            return false;
        }
        Recording small{LargestRunConfig(), std::vector<std::int16_t>(200, 40)};
        small.config.recordedCount = 200;
        for (int i = 0; i < 10000; ++i) {
            if (!(*archive.value)->Add(EncodeRecording(NumberedRun(small, i)), "/r").Ok()) {
                return false;
            }
        }
        return true;
    }();
    return filled ? &folder : nullptr;
}

RunFilter TypicalFilter() {
    RunFilter filter;
    filter.loggerContains = "камера 4";
    filter.from = "2016-01-01";
    return filter;
}

void BM_ListFilteredOfTenThousand(benchmark::State& state) {
    const BenchFolder* folder = TenThousandRuns();
    auto archive = folder ? Archive::Open(folder->Archive(), BenchActor())
                          : ArchiveResult<std::unique_ptr<Archive>>{};
    if (!folder || !archive.Ok()) {
        state.SkipWithError("no archive of 10,000 runs");
        return;
    }
    for (auto _ : state) {
        const auto listed = (*archive.value)->List(TypicalFilter());
        benchmark::DoNotOptimize(listed.value->size());
    }
}
BENCHMARK(BM_ListFilteredOfTenThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `archive list` does inside its process: open, then list.
void BM_OpenAndListFilteredOfTenThousand(benchmark::State& state) {
    const BenchFolder* folder = TenThousandRuns();
    if (!folder) {
        state.SkipWithError("no archive of 10,000 runs");
        return;
    }
    for (auto _ : state) {
        auto archive = Archive::Open(folder->Archive(), BenchActor());
        const auto listed = (*archive.value)->List(TypicalFilter());
        benchmark::DoNotOptimize(listed.value->size());
    }
}
BENCHMARK(BM_OpenAndListFilteredOfTenThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
