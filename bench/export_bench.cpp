// SPDX-License-Identifier: GPL-3.0-or-later
// The exports of the largest recording: the text report (target: 30 ms for 32,767 rows), the
// CSV, both written line by line into the file, and the pictures termix-cli export writes.
#include "LargestRecording.h"
#include "chart/ViewSettings.h"
#include "document/DataLoggerDoc.h"
#include "export/ChartExport.h"
#include "export/CsvReport.h"
#include "export/TextReport.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void Largest(CDataLoggerDoc& doc) {
    doc.SetRecording(LargestRunConfig(), LargestRunSamples());
}

// The report's bytes in memory.
void BM_TextReportBytes(benchmark::State& state) {
    CDataLoggerDoc doc;
    Largest(doc);
    for (auto _ : state) {
        const std::string bytes = TextReport(doc, 1049);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_TextReportBytes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The whole of WriteTextReport: the bytes, the temporary file, fsync and rename.
void BM_WriteTextReport(benchmark::State& state) {
    CDataLoggerDoc doc;
    Largest(doc);
    const QTemporaryDir dir;
    const std::filesystem::path path = QDir(dir.path()).filePath("report.txt").toStdString();
    for (auto _ : state) {
        const FileWriteResult result = WriteTextReport(path, doc, 1049);
        if (!result.Ok())
            state.SkipWithError("the report could not be written");
    }
}
BENCHMARK(BM_WriteTextReport)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The whole of WriteCsvReport, as above.
void BM_WriteCsvReport(benchmark::State& state) {
    CDataLoggerDoc doc;
    Largest(doc);
    const QTemporaryDir dir;
    const std::filesystem::path path = QDir(dir.path()).filePath("samples.csv").toStdString();
    for (auto _ : state) {
        if (!WriteCsvReport(path, doc).file.Ok())
            state.SkipWithError("the CSV could not be written");
    }
}
BENCHMARK(BM_WriteCsvReport)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_RenderBitmap1920x1080(benchmark::State& state) {
    CDataLoggerDoc doc;
    Largest(doc);
    const ViewSettings settings;
    for (auto _ : state) {
        const QImage picture = RenderChartBitmap(doc, settings, {1920, 1080});
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_RenderBitmap1920x1080)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_PngBytes1920x1080(benchmark::State& state) {
    CDataLoggerDoc doc;
    Largest(doc);
    const QImage picture = RenderChartBitmap(doc, ViewSettings{}, {1920, 1080});
    for (auto _ : state) {
        const std::string png = PngFileBytes(picture);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_PngBytes1920x1080)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace
