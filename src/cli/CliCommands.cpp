// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliCommands.h"

#include "cli/ArchiveCommands.h"
#include "cli/CliExport.h"
#include "cli/CompareCommand.h"
#include "cli/ConsoleUi.h"
#include "cli/Doctor.h"
#include "cli/RecordingInfo.h"
#include "document/DataLoggerDoc.h"
#include "link/LoggerLink.h"
#include "link/UsbLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/FileErrorText.h"
#include "platform/IniFile.h"
#include "platform/SystemLanguage.h"
#include "platform/TerminalText.h"
#include "recording/RecordingFile.h"
#include "setup/HeldValues.h"
#include "setup/SetupPersistence.h"
#include "setup/SetupRules.h"

#include <cerrno>
#include <string_view>

// A configuration write that fails after the logger was opened says so in the link's words.
static_assert(std::string_view(kTextWriteFailed) == kSetupWriteFailedText);

int RunDownload(const DownloadCommand& cmd, UsbLibrary& usb, Pause& pause, CliStreams& io) {
    return RunDownload(cmd, usb, pause, io, LinkTimeouts{});
}

// Reads one run from the logger and stores it as a recording file. Progress and the link's
// messages go to the error stream, so the output stream holds only the final line. The exit code
// is kExitOk once the file is written, even if the after-save hook then returns a warning.
int RunDownload(const DownloadCommand& cmd, UsbLibrary& usb, Pause& pause, CliStreams& io,
                const LinkTimeouts& timeouts, const SavedRunHook& afterSaved) {
    // The link's messages go to the error stream as they happen, as the window shows them.
    ConsoleMessageBoxes boxes(io.err);
    ConsoleProgressWindow progress(io.err, io.errIsTerminal);
    CLoggerLinkDlg link(usb, boxes, pause, progress, timeouts);

    // Every failed exchange returns kExitFailed. Connection failures get the no-connection line. A
    // short run gets no extra line. Any other kind gets the read-failed line.
    const DownloadResult result = link.DownloadRun();
    if (!result.Ok()) {
        const ExchangeFailureKind kind = result.failure->kind;
        if (IsConnectionFailure(kind)) {
            io.err << kDownloadNoConnectionText << '\n';
        } else if (kind != ExchangeFailureKind::ShortData) {
            // The refusal of a short run already says that nothing was written.
            io.err << kDownloadReadFailedText << '\n';
        }
        return kExitFailed;
    }
    // Warnings are shown only for a run that was read in full, and before anything is written.
    link.ShowWarnings(result);

    // The printed path and the path passed to the hook are both RecordingPathFor's result, not
    // cmd.output as typed.
    const std::string path = RecordingPathFor(cmd.output);
    if (const FileWriteResult written = WriteRecordingFile(path, result.run); !written.Ok()) {
        io.err << TerminalText(FileWriteMessage(written, path)) << '\n';
        return kExitFailed;
    }
    io.out << "Передача " << result.run.config.recordedCount
           << " значений закончена: " << TerminalText(path) << '\n';
    // The hook gets the encoded bytes only after the file write succeeded. Its warning is printed
    // with the path filled in, but it does not change the exit code.
    if (afterSaved) {
        if (const auto warning = afterSaved(EncodeRecording(result.run), path)) {
            io.err << MessageLine(*warning, {path}) << '\n';
        }
    }
    return kExitOk;
}

// Forwards with default-constructed timeouts.
int RunConfigure(const ConfigureCommand& cmd, UsbLibrary& usb, Pause& pause, const Clock& clock,
                 const std::filesystem::path& settingsFile, CliStreams& io) {
    return RunConfigure(cmd, usb, pause, clock, settingsFile, io, LinkTimeouts{});
}

// Merges the command line into the remembered setup and checks the result. It then makes sure the
// logger holds no unsaved values, writes the setup block, and only then saves the settings file.
// Each check that fails returns kExitFailed before the logger is written.
int RunConfigure(const ConfigureCommand& cmd, UsbLibrary& usb, Pause& pause, const Clock& clock,
                 const std::filesystem::path& settingsFile, CliStreams& io,
                 const LinkTimeouts& timeouts) {
    IniFile ini(settingsFile);
    SetupSettings settings = LoadSetupSettings(ini);
    // The name is the one field always replaced, since the command always carries it.
    settings.loggerName = cmd.name;
    settings.sampleRate = cmd.sampleRate.value_or(settings.sampleRate);
    settings.samplePoint = cmd.samplePoint.value_or(settings.samplePoint);
    settings.startMode = cmd.startMode.value_or(settings.startMode);
    settings.tempUnit = cmd.tempUnit.value_or(settings.tempUnit);
    settings.tempLow = cmd.tempLow.value_or(settings.tempLow);
    settings.tempHigh = cmd.tempHigh.value_or(settings.tempHigh);
    if (cmd.ledAlarm) {
        // The settings keep the alarm as an int, so true becomes 1 and false becomes 0.
        settings.ledAlarm = *cmd.ledAlarm ? 1 : 0;
    }
    settings.flashCycle = cmd.flashCycle.value_or(settings.flashCycle);
    SetupState state = MakeSetupState(settings, clock.Now());

    // The setup range-tests a limit when it is typed and both when the unit is switched;
    // remembered limits that nobody touched pass as they are.
    const bool unitChanged = cmd.tempUnit.has_value();
    // For example, if only the unit is given, both stored limits are tested in the new unit, even
    // though neither was typed. If only a low limit is given, the high limit is not tested.
    const bool lowTyped = cmd.tempLow.has_value() || unitChanged;
    const bool highTyped = cmd.tempHigh.has_value() || unitChanged;
    if ((highTyped && !InUnitRange(IntegerValue(settings.tempHigh), state.config.tempUnit)) ||
        (lowTyped && !InUnitRange(IntegerValue(settings.tempLow), state.config.tempUnit))) {
        io.err << RangeWarning(state.config.tempUnit) << '\n';
        return kExitFailed;
    }
    // The settings file's path is passed so the message can name the file that holds the humidity
    // limits.
    if (const auto problem = HumidityLimitsProblem(state.settings, settingsFile.string())) {
        io.err << TerminalText(*problem) << '\n';
        return kExitFailed;
    }
    if (const auto warning = ValidateForWrite(state)) {
        io.err << *warning << '\n';
        return kExitFailed;
    }

    // The clock is read a second time here. The written block carries this later reading, not the
    // one used to build the state.
    const LoggerConfig block = CompleteBlock(state, clock.Now());
    ConsoleMessageBoxes boxes(io.err);
    NoProgressWindow noProgress;
    CLoggerLinkDlg link(usb, boxes, pause, noProgress, timeouts);
    // A setup empties the logger's memory: a run nobody downloaded goes only when asked to.
    if (!cmd.erase) {
        // This read only checks the logger. A failure that is not about the connection prints
        // nothing more, because the link has already reported it through the message boxes.
        const HeldRunResult look = link.ReadHeldRun();
        if (!look.Ok()) {
            if (IsConnectionFailure(look.failure->kind)) {
                io.err << kSetupNoConnectionText << '\n';
            }
            return kExitFailed;
        }
        // Any held value, even one, refuses the setup. With erase set, this whole read is skipped.
        if (const std::uint32_t values = look.held.Values(); values > 0) {
            io.err << HeldValuesRefusal(values) << '\n';
            return kExitFailed;
        }
    }
    if (const WriteSetupResult written = link.WriteSetup(block); !written.Ok()) {
        // A failed write was told in the link's own words, which are the status.
        if (IsConnectionFailure(written.failure->kind)) {
            io.err << kSetupNoConnectionText << '\n';
        }
        return kExitFailed;
    }

    // The logger is set up whatever happens to the settings file; a failure to remember is
    // reported but does not undo that.
    io.out << ConfirmationText(LastStartMode(block)) << '\n';
    // The confirmation is already printed, so a failure to save is reported with its own exit
    // code, apart from kExitFailed.
    if (!SaveSetupSettings(ini, state.settings)) {
        io.err << TerminalText(SettingsNotSavedText(settingsFile.string())) << '\n';
        return kExitSettingsNotSaved;
    }
    return kExitOk;
}

// Opens a recording for reading only. Any message box shown while opening counts as failure, even
// when the outcome is not Refused.
int RunInfo(const InfoCommand& cmd, CliStreams& io) {
    CDataLoggerDoc doc;
    std::error_code ec;
    // If the path cannot be made absolute, it is used as typed. Either way it is normalized before
    // it is shown or opened.
    std::filesystem::path full = std::filesystem::absolute(cmd.path, ec);
    if (ec) {
        full = cmd.path;
    }
    ConsoleMessageBoxes boxes(io.err, {full.lexically_normal().string()});
    if (doc.OpenRecordingFile(full.lexically_normal().string(), boxes) == OpenOutcome::Refused ||
        !boxes.LastText().empty()) {
        return kExitFailed;
    }
    // A file that opened cleanly can still hold fewer than two values, and then there is nothing
    // to describe.
    if (!doc.HasRecording()) {
        io.err << "Файл " << TerminalText(full.lexically_normal().string())
               << " не содержит записи: в нем меньше двух значений.\n";
        return kExitFailed;
    }
    // Warnings go to the error stream, so the text or JSON on the output stream stays
    // machine-readable.
    for (const std::string& warning : RecordingInfoWarnings(doc)) {
        io.err << warning << '\n';
    }
    io.out << (cmd.json ? RecordingInfoJson(doc) : RecordingInfoText(doc));
    return kExitOk;
}

namespace {

// An environment hook replaces the system's archive sources. Archive, compare and the hook run
// after each download all go through this function.
ArchiveSources SourcesOf(const CliEnvironment& env) {
    return env.archiveSources ? env.archiveSources() : ArchiveSourcesOfSystem();
}

// Commands that only touch files are dispatched first, so they never create the USB library. A
// parse error prints the refused argument and the help hint, and returns kExitBadArguments.
int RunCommand(const std::vector<std::string>& args, CliEnvironment& env) {
    const ParsedArgs parsed = ParseCliArgs(args);
    if (!parsed.command) {
        env.io.err << "termix-cli: " << TerminalText(parsed.error)
                   << "\nСправка: termix-cli --help\n";
        return kExitBadArguments;
    }
    if (std::holds_alternative<HelpCommand>(*parsed.command)) {
        env.io.out << UsageText();
        return kExitOk;
    }
    if (std::holds_alternative<VersionCommand>(*parsed.command)) {
        env.io.out << VersionText();
        return kExitOk;
    }
    if (const auto* info = std::get_if<InfoCommand>(&*parsed.command)) {
        return RunInfo(*info, env.io);
    }
    if (const auto* report = std::get_if<ReportCommand>(&*parsed.command)) {
        // If the environment supplies no language source, the system's language is used.
        return RunReport(*report, env.systemLanguage ? env.systemLanguage : SystemLanguageId,
                         env.io);
    }
    if (const auto* stats = std::get_if<StatsCommand>(&*parsed.command)) {
        return RunStats(*stats, env.io);
    }
    if (const auto* exported = std::get_if<ExportCommand>(&*parsed.command)) {
        return RunExport(*exported, env.settingsFile, env.io);
    }
    if (const auto* doctor = std::get_if<DoctorCommand>(&*parsed.command)) {
        return RunDoctor(*doctor, DoctorSourcesFromEnvironment(), env.io);
    }
    if (const auto* summary = std::get_if<SummaryCommand>(&*parsed.command)) {
        return RunSummary(*summary, env.clock, env.io);
    }
    if (const auto* archive = std::get_if<ArchiveCommand>(&*parsed.command)) {
        return RunArchive(*archive, SourcesOf(env), env.io);
    }
    if (const auto* compare = std::get_if<CompareCommand>(&*parsed.command)) {
        return RunCompare(*compare, SourcesOf(env), env.clock, env.io);
    }
    // A missing factory and a factory that returns null are treated the same way. The
    // no-connection line matches the command that was asked for.
    const std::unique_ptr<UsbLibrary> usb = env.makeUsb ? env.makeUsb() : nullptr;
    if (!usb) {
        env.io.err << (std::holds_alternative<DownloadCommand>(*parsed.command)
                           ? kDownloadNoConnectionText
                           : kSetupNoConnectionText)
                   << '\n';
        return kExitFailed;
    }
    if (const auto* download = std::get_if<DownloadCommand>(&*parsed.command)) {
        return RunDownload(*download, *usb, env.pause, env.io, LinkTimeouts{},
                           [&env](std::span<const std::uint8_t> bytes, const std::string& path) {
                               return ArchiveSavedDownload(SourcesOf(env), bytes, path);
                           });
    }
    // Every other alternative of the variant returned above, so only ConfigureCommand is left for
    // std::get.
    return RunConfigure(std::get<ConfigureCommand>(*parsed.command), *usb, env.pause, env.clock,
                        env.settingsFile, env.io);
}

} // namespace

// Runs the command, then checks that everything written to the output stream actually reached it.
int RunCli(const std::vector<std::string>& args, CliEnvironment& env) {
    const int code = RunCommand(args, env);
    // What was printed must have arrived: a full disk or /dev/full is a failure, not an empty
    // file and success. The failed write (or this flush) left its errno.
    env.io.out.flush();
    if (env.io.out.fail()) {
        // errno is read right away, before writing to the error stream can change it. When errno
        // is zero, the message carries no reason.
        const int error = errno;
        env.io.err << "termix-cli: стандартный вывод не записан"
                   << (error != 0 ? ": " + FileErrorReason(error) : std::string()) << '\n';
        // A command that had already failed keeps its own code. A successful one becomes
        // kExitFailed.
        return code == kExitOk ? kExitFailed : code;
    }
    return code;
}
