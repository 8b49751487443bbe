// SPDX-License-Identifier: GPL-3.0-or-later
// From starting the program with the largest recording to the end of its first full paint:
// application, main window and view built, the file opened, the window shown and painted.
#include "LargestRecording.h"
#include "app/CommandLine.h"
#include "app/DataLoggerApp.h"
#include "app/OpenFileDialog.h"
#include "chart/DataLoggerView.h"
#include "platform/MessageBoxes.h"
#include "recording/RecordingFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Counts every message and answers Ok at once, so start-up never waits on a box; the count is
// checked after the loop.
class SilentBoxes final : public MessageBoxes {
public:
    MessageAnswer Show(const std::string&, MessageIcon, MessageButtons) override {
        ++shown;
        return MessageAnswer::Ok;
    }
    int shown = 0;
};

class NoOpenDialog final : public OpenFileDialog {
public:
    // An empty path, so no file is picked from a dialog.
    QString AskOpenPath(QWidget*) override { return {}; }
};

// Returns an empty string when writing fails; the caller checks for that.
std::string WriteLargestRecording(const QString& folder) {
    const Recording recording{LargestRunConfig(), LargestRunSamples()};
    const std::string path = QDir(folder).filePath(QStringLiteral("largest.rec0")).toStdString();
    if (!WriteRecordingFile(path, recording).Ok())
        return {};
    return path;
}

void BM_StartToFirstFullPaint(benchmark::State& state) {
    QTemporaryDir folder;
    // Written once before timing, so each iteration starts from the same file.
    const std::string file = WriteLargestRecording(folder.path());
    if (file.empty()) {
        state.SkipWithError("cannot write the recording");
        return;
    }
    SilentBoxes boxes;
    NoOpenDialog dialog;
    CommandLine commandLine;
    commandLine.file = QString::fromStdString(file);
    // Each iteration builds a fresh environment and application, so every start is measured from
    // nothing.
    for (auto _ : state) {
        AppEnvironment env;
        env.messageBoxes = &boxes;
        env.openDialog = &dialog;
        env.screenSize = QSize(1920, 1080);
        // Both settings files point into the temporary folder.
        env.settingsFile =
            QDir(folder.path()).filePath(QStringLiteral("loggerconfig.ini")).toStdString();
        const QString recent = QDir(folder.path()).filePath(QStringLiteral("recent.conf"));
        // The lambda keeps its own copy of the path and makes a new QSettings on each call.
        env.userSettings = [recent] {
            return std::make_unique<QSettings>(recent, QSettings::IniFormat);
        };
        auto app = std::make_unique<CDataLoggerApp>(std::move(env));
        if (!app->InitInstance(commandLine)) {
            state.SkipWithError("start-up failed");
            break;
        }
        // Events are processed in slices of at most 5 ms until the view reports its first full
        // paint, which ends the timed part.
        while (app->View()->FullPaintCount() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Teardown is left out of the time; the extra processEvents drains what the reset leaves
        // queued before the next start.
        state.PauseTiming();
        app.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Any message shown means the start did not go as measured.
    if (boxes.shown != 0)
        state.SkipWithError("a message was shown");
}
// Real time with at least 2 s of runs, since a start waits on the event loop rather than on the
// CPU alone.
BENCHMARK(BM_StartToFirstFullPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
