// SPDX-License-Identifier: GPL-3.0-or-later
// The one-page PDF summary of the largest recording (target: 300 ms for the whole termix-cli
// process), and its page alone in this process for comparison.
#include "LargestRecording.h"
#include "document/DataLoggerDoc.h"
#include "export/SummaryPdf.h"
#include "recording/RecordingFile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// termix-cli summary from start to exit, as a user's script runs it.
void BM_CliSummaryProcess(benchmark::State& state) {
    const QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("largest.rec0"));
    const QString pdf = dir.filePath(QStringLiteral("summary.pdf"));
    if (!WriteRecordingFile(recording.toStdString(), {LargestRunConfig(), LargestRunSamples()})
             .Ok()) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERMIX_CONFIG_DIR"), dir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(TERMIX_CLI_PATH),
                  {QStringLiteral("summary"), recording, QStringLiteral("-o"), pdf});
        if (!cli.waitForFinished(30000) || cli.exitCode() != 0) {
            state.SkipWithError("termix-cli summary failed");
            return;
        }
    }
}
BENCHMARK(BM_CliSummaryProcess)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// The page's bytes in memory: what the process spends beyond starting and reading.
void BM_SummaryPdfBytes(benchmark::State& state) {
    CDataLoggerDoc doc;
    doc.SetRecording(LargestRunConfig(), LargestRunSamples());
    const SummarySource source{
        "largest.rec0", std::string(64, '0'), {2026, 12, 1, 9, 30, 15}, {}, std::nullopt};
    for (auto _ : state) {
        const std::string bytes = SummaryPdfBytes(doc, source);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SummaryPdfBytes)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
