// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliExport.h"

#include "chart/ViewSettings.h"
#include "cli/ConsoleUi.h"
#include "cli/PaintingApplication.h"
#include "cli/RecordingInfo.h"
#include "document/DataLoggerDoc.h"
#include "export/ChartExport.h"
#include "export/CsvReport.h"
#include "export/ExportTarget.h"
#include "export/SummaryPdf.h"
#include "export/TextReport.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/TerminalText.h"
#include "stats/RecordingStats.h"
#include "stats/StatsReport.h"

#include <memory>

namespace {

// Opens the recording as the program does; false after telling why.
bool OpenRecording(const std::string& path, CDataLoggerDoc& doc, CliStreams& io) {
    // When the path cannot be made absolute, the path as typed is used instead, so the messages
    // still name the file.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) {
        full = path;
    }
    // lexically_normal drops "." and ".." segments without touching the disk, so "dir/./a.rec0" is
    // named as ".../dir/a.rec0". That same name is the one path the message boxes escape whole.
    const std::string name = full.lexically_normal().string();
    ConsoleMessageBoxes boxes(io.err, {name});
    // A box shown while opening makes the open fail even when the outcome is not Refused. Any
    // warning raised during opening therefore stops the command after it has been printed.
    if (doc.OpenRecordingFile(name, boxes) == OpenOutcome::Refused || !boxes.LastText().empty()) {
        return false;
    }
    if (!doc.HasRecording()) {
        io.err << "Файл " << TerminalText(name)
               << " не содержит записи: в нем меньше двух значений.\n";
        return false;
    }
    return true;
}

// Narrows the document's window to the range, keeping the whole run's temperature axis, as
// a zoom to those samples would show them. False after telling why.
bool ApplyRange(const SampleRange& range, int minimumSamples, CDataLoggerDoc& doc, CliStreams& io) {
    const ChartWindow whole = doc.Window();
    // Sample numbers start at 1 and both ends are included. An absent first end means 1 and an
    // absent last end means the last sample. For example, with 100 samples and only a first end of
    // 10, the range is 10..100.
    const int first = range.first.value_or(1);
    const int last = range.last.value_or(doc.Count());
    // With 50 samples, a range of 40..60 is refused here, and so is 30..20. No window is changed
    // before these checks pass.
    if (first > doc.Count() || last > doc.Count() || first > last) {
        io.err << "Значения " << first << "..." << last << " вне записи: в ней " << doc.Count()
               << " значений.\n";
        return false;
    }
    // Report and stats pass a minimum of 1, while export and summary pass 2. So 5..5 gives one
    // sample: that is enough for a report but is refused for a chart.
    if (last - first + 1 < minimumSamples) {
        io.err << "Для графика нужно не меньше двух значений, а выбрано " << last - first + 1
               << ".\n";
        return false;
    }
    // A range equal to the current window pushes no zoom. Otherwise the zoom keeps the window's
    // top and bottom, so the temperature axis stays as it is for the whole run.
    if (first != whole.first || last != whole.last) {
        doc.PushZoom(first, last, whole.top, whole.bottom);
    }
    return true;
}

// The recording opened and narrowed to the range, and for an export (output given) its target
// checked: kExitOk, else the exit code after telling why. A range outside the recording and a
// target that is a recording are errors of the command line.
int OpenForCommand(const std::string& path, const SampleRange& range, int minimumSamples,
                   const std::string* output, CDataLoggerDoc& doc, CliStreams& io) {
    // Each failure maps to its own exit code: a recording that does not open gives 1, and a bad
    // range or a refused target gives 2.
    if (!OpenRecording(path, doc, io)) {
        return kExitFailed;
    }
    if (!ApplyRange(range, minimumSamples, doc, io)) {
        return kExitBadArguments;
    }
    // Stats passes no output, because it writes no file and has no target to check.
    if (output != nullptr) {
        // The output is compared with the recording being read. Anything but Free is refused
        // before a byte is written.
        if (const ExportTarget target = CheckExportTarget(*output, path);
            target != ExportTarget::Free) {
            io.err << ExportTargetRefusal(target, TerminalText(*output), TerminalText(path))
                   << '\n';
            return kExitBadArguments;
        }
    }
    return kExitOk;
}

void WarnOfInvertedLimits(const CDataLoggerDoc& doc, CliStreams& io) {
    // The warning is only printed; the command goes on and its exit code does not change.
    if (const auto warning = InvertedLimitsWarning(doc.m_config)) {
        io.err << *warning << '\n';
    }
}

constexpr const char* kCsvTimesUnknownWarning =
    "Внимание: время значений не вычисляется (время начала записи не является датой или "
    "выходит за 9999 год); их ячейки time оставлены пустыми.";

// On failure the write's own message is printed, escaped for the terminal. The caller receives the
// same Ok() result.
bool Written(const FileWriteResult& result, const std::string& path, CliStreams& io) {
    if (!result.Ok()) {
        io.err << TerminalText(FileWriteMessage(result, path)) << '\n';
    }
    return result.Ok();
}

} // namespace

int RunReport(const ReportCommand& cmd, const std::function<int()>& systemLanguage,
              CliStreams& io) {
    CDataLoggerDoc doc;
    if (const int code = OpenForCommand(cmd.path, cmd.range, 1, &cmd.output, doc, io);
        code != kExitOk) {
        return code;
    }
    CsvWriteResult result;
    // The CSV writer sets result.times itself. For the text report only the file result is filled,
    // and the language is asked of the system only when the command names none.
    if (cmd.csv) {
        result = WriteCsvReport(cmd.output, doc);
    } else {
        result.file =
            WriteTextReport(cmd.output, doc, cmd.languageId ? *cmd.languageId : systemLanguage());
    }
    if (!Written(result.file, cmd.output, io)) {
        return kExitFailed;
    }
    // The warning follows a successful write, so the exit code stays 0.
    if (result.times == CsvTimes::SomeUnknown) {
        io.err << kCsvTimesUnknownWarning << '\n';
    }
    // The window now holds the applied range, so a run of 100 samples with no range is reported as
    // "1...100".
    const ChartWindow window = doc.Window();
    io.out << "Отчет о значениях " << window.first << "..." << window.last << " записан в "
           << TerminalText(cmd.output) << '\n';
    return kExitOk;
}

int RunExport(const ExportCommand& cmd, const std::filesystem::path& settingsFile, CliStreams& io) {
    CDataLoggerDoc doc;
    if (const int code = OpenForCommand(cmd.path, cmd.range, 2, &cmd.output, doc, io);
        code != kExitOk) {
        return code;
    }
    // The settings file is only read. A scheme given on the command line changes the in-memory
    // copy and nothing else.
    ViewSettings settings = ReadViewSettings(IniFile(settingsFile));
    if (cmd.scheme) {
        settings.m_nScheme = static_cast<std::uint8_t>(*cmd.scheme);
    }

    // The painting object lives until the function returns, so it outlasts every drawing below.
    const PaintingApplication painting;
    FileWriteResult result;
    if (cmd.format == ExportFormat::Pdf) {
        // The PDF is drawn without the command's width and height; only the bitmap formats use
        // them.
        result = WriteFileAtomically(cmd.output, ChartPdfBytes(doc, settings));
    } else {
        const QImage picture = RenderChartBitmap(doc, settings, QSize(cmd.width, cmd.height));
        result = cmd.format == ExportFormat::Bmp ? WriteBitmapFile(picture, cmd.output)
                                                 : WritePngFile(picture, cmd.output);
    }
    if (!Written(result, cmd.output, io)) {
        return kExitFailed;
    }
    io.out << "График записан в " << TerminalText(cmd.output) << '\n';
    return kExitOk;
}

int RunStats(const StatsCommand& cmd, CliStreams& io) {
    CDataLoggerDoc doc;
    if (const int code = OpenForCommand(cmd.path, cmd.range, 1, nullptr, doc, io);
        code != kExitOk) {
        return code;
    }
    WarnOfInvertedLimits(doc, io);
    const ChartWindow w = doc.Window();
    // When no activation energy is given, kDefaultActivationEnergy is used, both for the figures
    // and for the text.
    const double energy = cmd.activationEnergy.value_or(kDefaultActivationEnergy);
    const auto stats = ComputeStats(doc.m_config, doc.Samples(), w.first, w.last, energy);
    // No figures means exit 1, and nothing more is printed here.
    if (!stats) {
        return kExitFailed;
    }
    io.out << (cmd.json ? StatsJson(*stats) : StatsText(*stats, doc.m_config, energy));
    return kExitOk;
}

int RunSummary(const SummaryCommand& cmd, const Clock& clock, CliStreams& io) {
    CDataLoggerDoc doc;
    if (const int code = OpenForCommand(cmd.path, cmd.range, 2, &cmd.output, doc, io);
        code != kExitOk) {
        return code;
    }
    WarnOfInvertedLimits(doc, io);
    const PaintingApplication painting;
    // The clock's time at this moment goes into the summary's source. Unlike export, this command
    // reads no display settings.
    const std::string pdf = SummaryPdfBytes(doc, SummarySourceOf(doc, clock.Now()));
    if (!Written(WriteFileAtomically(cmd.output, pdf), cmd.output, io)) {
        return kExitFailed;
    }
    io.out << "Сводка записана в " << TerminalText(cmd.output) << '\n';
    return kExitOk;
}
