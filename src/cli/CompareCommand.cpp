// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CompareCommand.h"

#include "cli/ArchiveCommands.h"
#include "cli/CliCommands.h"
#include "cli/PaintingApplication.h"
#include "compare/OverlayChart.h"
#include "compare/StudyReport.h"
#include "compare/StudyTable.h"
#include "export/ExportTarget.h"
#include "platform/AtomicFile.h"
#include "platform/TerminalText.h"

#include <QSize>
#include <filesystem>
#include <optional>

namespace {

// The size the window's PNG is saved at too, so that both write the same bytes.
constexpr QSize kPngSize(1920, 1080);

// The chart (PNG) or the study report (PDF) as bytes; empty when the picture cannot be made.
std::string DrawStudy(CompareCommand::Format format, const Study& study, const ChartWindow& window,
                      const CivilDateTime& now) {
    // The view is the window alone, with its second member left at its default.
    const OverlayView view{window, {}};
    if (format == CompareCommand::Format::Png) {
        return OverlayPngBytes(study, view, kPngSize);
    }
    // Every format other than Png gets the PDF report here. The caller draws only for Png and Pdf.
    return StudyReportPdfBytes(study, view, StudyReportSource{now});
}

// Every run read in the order given; the archive is opened only for runs that are in it.
std::vector<RunLoad> LoadRuns(const CompareCommand& cmd, const ArchiveSources& sources) {
    // All archive numbers are gathered first, so the archive is asked once. An empty list means no
    // archive runs are wanted.
    std::vector<std::int64_t> ids;
    for (const RunSource& source : cmd.sources) {
        if (const auto* archived = std::get_if<ArchiveRunSource>(&source)) {
            ids.push_back(archived->runId);
        }
    }
    // The loop below takes one result from this list for each archive source, in command order.
    std::vector<RunLoad> fromArchive = LoadArchiveRuns(ids, cmd.location, sources);
    std::vector<RunLoad> loads;
    std::size_t nextArchived = 0;
    // Results are merged back into the order typed. For A.rec0, archive:3, B.rec0, archive:7, the
    // ids are {3, 7} and the loads come out as A, 3, B, 7.
    for (const RunSource& source : cmd.sources) {
        if (const auto* file = std::get_if<FileRunSource>(&source)) {
            loads.push_back(LoadRunFile(file->path));
        } else {
            loads.push_back(std::move(fromArchive[nextArchived++]));
        }
    }
    return loads;
}

// The archived runs that made it into the study, by number.
std::vector<std::int64_t> ArchivedRunsIn(const Study& study) {
    std::vector<std::int64_t> ids;
    for (const StudyRun& run : study.runs) {
        // Each label is read again as a source; only labels that parse as archive:N are counted,
        // and file runs are skipped.
        const auto source = ParseRunSource(run.label);
        if (const auto* archived = source ? std::get_if<ArchiveRunSource>(&*source) : nullptr) {
            ids.push_back(archived->runId);
        }
    }
    return ids;
}

// How the archive's log names the output: its full path and what it is.
std::string ExportDetail(const CompareCommand& cmd) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(cmd.output, ec);
    // When the path cannot be made absolute, the output name as typed is logged instead.
    const std::string path = ec ? cmd.output : full.lexically_normal().string();
    switch (cmd.format) {
    case CompareCommand::Format::Png:
        return path + " (сравнение, PNG)";
    case CompareCommand::Format::Pdf:
        return path + " (отчет исследования, PDF)";
    case CompareCommand::Format::Csv:
    // Csv and None both fall through to the CSV text. RunCompare only logs when a file was
    // written, so None does not arrive here from there.
    case CompareCommand::Format::None:
        break;
    }
    return path + " (сравнение, CSV)";
}

void Report(const RunFailure& failure, CliStreams& io) {
    // The label is added only when the message does not already contain it. So "a.rec0: damaged"
    // is printed once, not as "a.rec0: a.rec0: damaged".
    const std::string text = failure.message.find(failure.label) == std::string::npos
                                 ? failure.label + ": " + failure.message
                                 : failure.message;
    io.err << "Не сравнивается: " << TerminalText(text) << '\n';
}

// An output that would take the place of a recording, one of the runs' or any other.
bool TargetRefused(const CompareCommand& cmd, CliStreams& io) {
    // With --json alone nothing is written, so there is no target to check.
    if (cmd.format == CompareCommand::Format::None) {
        return false;
    }
    for (const RunSource& source : cmd.sources) {
        const auto* file = std::get_if<FileRunSource>(&source);
        // An archive source is checked against an empty path, so the output is still tested
        // against recordings in general.
        const ExportTarget target = CheckExportTarget(cmd.output, file ? file->path : "");
        if (target != ExportTarget::Free) {
            io.err << ExportTargetRefusal(target, TerminalText(cmd.output),
                                          TerminalText(file ? file->path : ""))
                   << '\n';
            return true;
        }
    }
    return false;
}

} // namespace

int RunCompare(const CompareCommand& cmd, const ArchiveSources& sources, const Clock& clock,
               CliStreams& io) {
    // The refusal comes before any run is read or the archive is opened.
    if (TargetRefused(cmd, io)) {
        return kExitBadArguments;
    }
    // Before the archive is opened: that would make a plain application, and fonts want more.
    std::optional<PaintingApplication> painting;
    // Only PNG and PDF draw. The optional keeps the painting object alive until the function
    // returns.
    if (cmd.format == CompareCommand::Format::Png || cmd.format == CompareCommand::Format::Pdf) {
        painting.emplace();
    }
    std::vector<LoadedRun> loaded;
    std::vector<RunFailure> failures;
    for (RunLoad& load : LoadRuns(cmd, sources)) {
        if (auto* run = std::get_if<LoadedRun>(&load)) {
            loaded.push_back(std::move(*run));
        } else {
            failures.push_back(std::get<RunFailure>(std::move(load)));
        }
    }
    // MakeStudy may drop more runs. Its failures are added after the loading failures, and all of
    // them are reported together.
    StudyBuild build = MakeStudy(std::move(loaded), cmd.options);
    failures.insert(failures.end(), build.failures.begin(), build.failures.end());
    for (const RunFailure& failure : failures) {
        Report(failure, io);
    }
    const Study& study = build.study;
    // Fewer than two runs left means exit 1 with no file written, even when more than two were
    // named.
    if (static_cast<int>(study.runs.size()) < kMinStudyRuns) {
        io.err << "Сравнивать нечего: нужно не меньше двух записей, а прочитано "
               << study.runs.size() << ". Ничего не записано.\n";
        return kExitFailed;
    }
    for (const std::string& note : build.notes) {
        io.err << TerminalText(note) << '\n';
    }
    if (const std::string note = LimitsNoteText(study.limits); !note.empty()) {
        io.err << note << '\n';
    }
    // A window holding no value of the study is a fault of the arguments (exit 2), and nothing is
    // written.
    const auto window = StudyWindowBetween(study, cmd.firstTime, cmd.lastTime);
    if (!window) {
        io.err << "В заданном промежутке времени нет ни одного значения записей.\n";
        return kExitBadArguments;
    }

    // With nothing written there is nothing to log, so the outcome counts as noted.
    bool noted = true;
    if (cmd.format != CompareCommand::Format::None) {
        std::string bytes;
        if (cmd.format == CompareCommand::Format::Csv) {
            bytes = StudyCsvBytes(study, *window);
        } else {
            bytes = DrawStudy(cmd.format, study, *window, clock.Now());
            // An empty result is the only sign that drawing failed; no partial file is written.
            if (bytes.empty()) {
                io.err << "termix-cli: не хватило памяти на рисунок; ничего не записано.\n";
                return kExitFailed;
            }
        }
        if (const FileWriteResult written = WriteFileAtomically(cmd.output, bytes); !written.Ok()) {
            io.err << TerminalText(FileWriteMessage(written, cmd.output)) << '\n';
            return kExitFailed;
        }
        // The archive is noted only after the file exists. When the note cannot be logged, the
        // exit becomes 1 but the written file stays.
        if (const auto unnoted = NoteArchivedExport(ArchivedRunsIn(study), ExportDetail(cmd),
                                                    cmd.location, sources)) {
            io.err << *unnoted << '\n';
            noted = false;
        }
    }
    // --json prints the table for the same window in place of the success line.
    if (cmd.json) {
        io.out << StudyTableJson(study, MakeStudyTable(study, *window));
    } else {
        io.out << "Сравнение записей (" << study.runs.size() << ") записано в "
               << TerminalText(cmd.output) << '\n';
    }
    // The exit is 1 when any run was left out or the export went unlogged, even though the file
    // was written.
    return failures.empty() && noted ? kExitOk : kExitFailed;
}
