// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CompareCommand.h"

#include "cli/ArchiveCommands.h"
#include "cli/CliCommands.h"
#include "compare/StudyTable.h"
#include "export/ExportTarget.h"
#include "platform/AtomicFile.h"
#include "platform/TerminalText.h"

#include <optional>

namespace {

// The chart (PNG at 1920 x 1080) or the study report (PDF) as bytes; nothing, with the reason,
// where the drawing is not part of this program.
struct Drawn {
    std::optional<std::string> bytes;
    std::string refusal;
};

Drawn DrawStudy(CompareCommand::Format, const Study&, const ChartWindow&, const CivilDateTime&) {
    return {std::nullopt, "график и отчет исследования в этой сборке не рисуются; запишите .csv"};
}

// Every run read in the order given; the archive is opened only for runs that are in it.
std::vector<RunLoad> LoadRuns(const CompareCommand& cmd, const ArchiveSources& sources) {
    std::vector<std::int64_t> ids;
    for (const RunSource& source : cmd.sources) {
        if (const auto* archived = std::get_if<ArchiveRunSource>(&source)) {
            ids.push_back(archived->runId);
        }
    }
    std::vector<RunLoad> fromArchive = LoadArchiveRuns(ids, cmd.location, sources);
    std::vector<RunLoad> loads;
    std::size_t nextArchived = 0;
    for (const RunSource& source : cmd.sources) {
        if (const auto* file = std::get_if<FileRunSource>(&source)) {
            loads.push_back(LoadRunFile(file->path));
        } else {
            loads.push_back(std::move(fromArchive[nextArchived++]));
        }
    }
    return loads;
}

void Report(const RunFailure& failure, CliStreams& io) {
    const std::string text = failure.message.find(failure.label) == std::string::npos
                                 ? failure.label + ": " + failure.message
                                 : failure.message;
    io.err << "Не сравнивается: " << TerminalText(text) << '\n';
}

// An output that would take the place of a recording, one of the runs' or any other.
bool TargetRefused(const CompareCommand& cmd, CliStreams& io) {
    if (cmd.format == CompareCommand::Format::None) {
        return false;
    }
    for (const RunSource& source : cmd.sources) {
        const auto* file = std::get_if<FileRunSource>(&source);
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
    if (TargetRefused(cmd, io)) {
        return kExitBadArguments;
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
    StudyBuild build = MakeStudy(std::move(loaded), cmd.options);
    failures.insert(failures.end(), build.failures.begin(), build.failures.end());
    for (const RunFailure& failure : failures) {
        Report(failure, io);
    }
    const Study& study = build.study;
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
    const auto window = StudyWindowBetween(study, cmd.firstTime, cmd.lastTime);
    if (!window) {
        io.err << "В заданном промежутке времени нет ни одного значения записей.\n";
        return kExitBadArguments;
    }

    if (cmd.format != CompareCommand::Format::None) {
        std::string bytes;
        if (cmd.format == CompareCommand::Format::Csv) {
            bytes = StudyCsvBytes(study, *window);
        } else {
            Drawn drawn = DrawStudy(cmd.format, study, *window, clock.Now());
            if (!drawn.bytes) {
                io.err << "termix-cli: " << drawn.refusal << '\n';
                return kExitFailed;
            }
            bytes = std::move(*drawn.bytes);
        }
        if (const FileWriteResult written = WriteFileAtomically(cmd.output, bytes); !written.Ok()) {
            io.err << TerminalText(FileWriteMessage(written, cmd.output)) << '\n';
            return kExitFailed;
        }
    }
    if (cmd.json) {
        io.out << StudyTableJson(study, MakeStudyTable(study, *window));
    } else {
        io.out << "Сравнение записей (" << study.runs.size() << ") записано в "
               << TerminalText(cmd.output) << '\n';
    }
    return failures.empty() ? kExitOk : kExitFailed;
}
