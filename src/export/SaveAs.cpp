#include "export/SaveAs.h"

#include "document/DataLoggerDoc.h"
#include "export/ChartExport.h"
#include "export/SaveAsDialog.h"
#include "export/TextReport.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBoxes.h"

#include <filesystem>

namespace {

// The completed path, once the user has agreed to replace what is there; empty when cancelled.
std::optional<std::pair<std::string, SaveFileType>> AskTarget(QWidget* owner,
                                                              const SaveAsServices& services) {
    SaveAsChoice start{QString::fromUtf8(kSaveInitialName), SaveFileType::Text};
    for (;;) {
        const std::optional<SaveAsChoice> choice = services.dialog->AskSavePath(owner, start);
        if (!choice)
            return std::nullopt;
        const std::string path = CompleteSavePath(choice->path.toStdString(), choice->type);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return std::make_pair(path, choice->type);
        const std::string name = std::filesystem::path(path).filename().string();
        if (services.boxes->Show(ReplaceQuestion(name), MessageIcon::Warning,
                                 MessageButtons::YesNo) == MessageAnswer::Yes)
            return std::make_pair(path, choice->type);
        // As the dialog itself would: back to the choice, not out of the command.
        start = *choice;
    }
}

} // namespace

void OnSaveAs(const CDataLoggerDoc& doc, const ViewSettings& settings, QWidget* owner,
              const SaveAsServices& services) {
    if (!doc.HasRecording())
        return;
    const auto target = AskTarget(owner, services);
    if (!target)
        return;
    const auto& [path, type] = *target;
    const FileWriteResult result =
        WritesBitmap(type)
            ? WriteBitmapFile(RenderChartBitmap(doc, settings, services.screenPixels), path)
            : WriteTextReport(path, doc, services.languageId());
    if (!result.Ok())
        services.boxes->Show(FileWriteMessage(result, path), MessageIcon::Warning,
                             MessageButtons::Ok);
}
