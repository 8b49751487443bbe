// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SaveAs.h"

#include "document/DataLoggerDoc.h"
#include "export/ChartExport.h"
#include "export/CsvReport.h"
#include "export/ExportTarget.h"
#include "export/SaveAsDialog.h"
#include "export/SummaryPdf.h"
#include "export/TextReport.h"
#include "platform/AtomicFile.h"
#include "platform/CivilTime.h"
#include "platform/MessageBoxes.h"

#include <filesystem>

namespace {

// The completed path, once the user has agreed to replace what is there; empty when cancelled.
// A recording is never offered for replacing: the refusal returns to the dialog.
std::optional<std::pair<std::string, SaveFileType>>
AskTarget(QWidget* owner, const std::string& recording, const SaveAsServices& services) {
    // The initial name goes under the start folder if one is set, else it stays bare. Text selects
    // the dialog's first filter.
    const QString name = QString::fromUtf8(kSaveInitialName);
    SaveAsChoice start{services.startFolder.isEmpty() ? name : services.startFolder + '/' + name,
                       SaveFileType::Text};
    // Ends only on cancel, on a free name that does not exist yet, or on a name the user agrees to
    // replace. Any other answer reopens the dialog.
    for (;;) {
        const std::optional<SaveAsChoice> choice = services.dialog->AskSavePath(owner, start);
        if (!choice)
            return std::nullopt;
        // Completed before any check, so the refusal and the replace question see the name that
        // would really be written: "run" chosen as PDF is checked as "run.pdf".
        const std::string path = CompleteSavePath(choice->path.toStdString(), choice->type);
        // Refused or not to be replaced: back to the choice, as the dialog itself would.
        start = *choice;
        // Every result other than Free, whatever its kind, shows the refusal text for it and asks
        // again.
        if (const ExportTarget target = CheckExportTarget(path, recording);
            target != ExportTarget::Free) {
            services.boxes->Show(ExportTargetRefusal(target, path, recording), MessageIcon::Warning,
                                 MessageButtons::Ok);
            continue;
        }
        // With the error_code overload, exists() reports false instead of throwing when the status
        // cannot be read. Such a path is then taken without the replace question.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return std::make_pair(path, choice->type);
        // The question shows only the file's name, without its folder.
        const std::string name = std::filesystem::path(path).filename().string();
        // A "No" falls out of the if and the loop opens the dialog again.
        if (services.boxes->Show(ReplaceQuestion(name), MessageIcon::Warning,
                                 MessageButtons::YesNo) == MessageAnswer::Yes)
            return std::make_pair(path, choice->type);
    }
}

// Chooses the writer for the type. Every branch hands back the writer's result unchanged, so
// OnSaveAs reports failures the same way.
FileWriteResult WriteChosenType(const std::string& path, SaveFileType type,
                                const CDataLoggerDoc& doc, const ViewSettings& settings,
                                const SaveAsServices& services) {
    switch (type) {
    case SaveFileType::Bitmap:
        // Bitmap and PNG render the same chart at the screen's pixel size; only the file encoder
        // differs.
        return WriteBitmapFile(RenderChartBitmap(doc, settings, services.screenPixels), path);
    case SaveFileType::Png:
        return WritePngFile(RenderChartBitmap(doc, settings, services.screenPixels), path);
    case SaveFileType::Pdf: {
        // The local clock lives to the end of this block, so the reference stays valid through the
        // write.
        const SystemClock systemClock;
        const Clock& clock = services.clock != nullptr ? *services.clock : systemClock;
        // The summary's source, with its hash and time of making, is taken at the moment of
        // writing.
        return WriteFileAtomically(path, SummaryPdfBytes(doc, SummarySourceOf(doc, clock.Now())));
    }
    case SaveFileType::Csv:
        return WriteCsvReport(path, doc).file; // the chart already shows "--" for such times
    case SaveFileType::Text:
    case SaveFileType::Excel:
    // Excel and All have no writer of their own: like Text they fall out of the switch into the
    // text report.
    case SaveFileType::All:
        break;
    }
    return WriteTextReport(path, doc, services.languageId());
}

} // namespace

// Maps each type to the label the archive's log uses. Text and All share the label returned after
// the switch.
std::string SavedExportFormat(SaveFileType type) {
    switch (type) {
    case SaveFileType::Bitmap:
        return "рисунок, BMP";
    case SaveFileType::Excel:
        return "отчет, XLS";
    case SaveFileType::Pdf:
        return "сводка, PDF";
    case SaveFileType::Csv:
        return "значения, CSV";
    case SaveFileType::Png:
        return "рисунок, PNG";
    case SaveFileType::Text:
    case SaveFileType::All:
        break;
    }
    return "отчет, текст";
}

std::optional<SavedExport> OnSaveAs(const CDataLoggerDoc& doc, const ViewSettings& settings,
                                    QWidget* owner, const SaveAsServices& services) {
    // Without a recording no dialog is shown at all.
    if (!doc.HasRecording())
        return std::nullopt;
    // The open document's path goes along so that the target check can refuse it.
    const auto target = AskTarget(owner, doc.PathName(), services);
    if (!target)
        return std::nullopt;
    const auto& [path, type] = *target;
    const FileWriteResult result = WriteChosenType(path, type, doc, settings, services);
    // On failure the warning names the completed path, and nothing is returned, so the caller has
    // nothing to log.
    if (!result.Ok()) {
        services.boxes->Show(FileWriteMessage(result, path), MessageIcon::Warning,
                             MessageButtons::Ok);
        return std::nullopt;
    }
    return SavedExport{path, type};
}
