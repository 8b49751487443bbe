// SPDX-License-Identifier: GPL-3.0-or-later
// The archive window's table filled with 10,000 runs and sorted, as the window does after a
// reading (target: 300 ms), and a filter typed over them.
#include "archiveui/RunTableModel.h"

#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRuns = 10000;

// Runs made from their index alone, so every call gives the same list: 97 logger names and 65
// place combinations (13 and 5 share no factor). For i = 12 the date is year 2022 (10 + 12 % 15),
// month 04 (1 + 12 % 9), day 01 (1 + 84 % 28).
std::vector<ArchivedRun> ManyRuns() {
    std::vector<ArchivedRun> runs;
    runs.reserve(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        ArchivedRun run;
        run.id = i + 1;
        run.loggerName = "Камера " + std::to_string(i % 97);
        run.place = "Склад " + std::to_string(i % 13) + ", полка " + std::to_string(i % 5);
        const int day = 1 + (i * 7) % 28;
        // The month is always one digit (1 to 9), so a fixed "-0" pads it; only the day needs a
        // check for padding.
        const std::string date = "20" + std::to_string(10 + i % 15) + "-0" +
                                 std::to_string(1 + i % 9) + "-" + (day < 10 ? "0" : "") +
                                 std::to_string(day);
        run.firstSampleTime = date + " 08:00:00";
        run.lastSampleTime = date + " 20:00:00";
        // Counts run from 100 to 32766, within a logger's largest run.
        run.sampleCount = 100 + (i * 31) % 32667;
        run.min = 2.0 + (i % 17) * 0.1;
        run.max = 8.0 + (i % 23) * 0.1;
        run.mkt = 5.0 + (i % 11) * 0.1;
        run.excursionCount = i % 4;
        run.addedAtUtc = date + "T21:00:00Z";
        runs.push_back(std::move(run));
    }
    return runs;
}

// Each iteration times both the fill and the two sorts; sorting by Logger last leaves the table
// ordered by logger name, and the view with sorting enabled is what turns each sortByColumn into a
// model sort.
void BM_FillAndSortTenThousandRuns(benchmark::State& state) {
    const std::vector<ArchivedRun> runs = ManyRuns();
    RunTableModel model;
    QTableView view;
    view.setModel(&model);
    view.setSortingEnabled(true);
    for (auto _ : state) {
        model.SetRuns(runs);
        view.sortByColumn(static_cast<int>(RunColumn::Start), Qt::DescendingOrder);
        view.sortByColumn(static_cast<int>(RunColumn::Logger), Qt::AscendingOrder);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FillAndSortTenThousandRuns)->Unit(benchmark::kMillisecond)->Iterations(10);

// The sort is done once before timing, so each iteration times only applying the same filter to
// 10,000 already sorted runs; "полка 3" appears in the place of every fifth run (i % 5 == 3).
void BM_FilterTenThousandRuns(benchmark::State& state) {
    RunTableModel model;
    model.SetRuns(ManyRuns());
    model.sort(static_cast<int>(RunColumn::Start), Qt::DescendingOrder);
    for (auto _ : state) {
        model.SetFilter({QString::fromUtf8("полка 3"), std::string("2015-01-01"), std::nullopt});
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FilterTenThousandRuns)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
