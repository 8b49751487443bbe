// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SaveAsDialog.h"
#include "platform/QtFileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

// The overwrite question is turned off here because the save-as command asks it about the
// completed name, which can differ from the one typed. Filters are listed in kSaveFileTypes order,
// so the filter at index i stands for type i + 1. start's type picks its filter (Text 1 → index
// 0). An out-of-range type gets an empty QString from value(), and no filter is picked. A relative
// start path, such as a bare name, leaves the dialog in its own folder. The chosen filter maps
// back the same way ("PDF Files(*.pdf)" at index 4 gives type 5); an unknown filter gives Text.
std::optional<SaveAsChoice> QtSaveAsDialog::AskSavePath(QWidget* parent,
                                                        const SaveAsChoice& start) {
    QFileDialog dialog(parent, QString::fromUtf8(kSaveDialogTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QStringList filters;
    for (const char* type : kSaveFileTypes)
        filters << QString::fromUtf8(type);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(static_cast<int>(start.type) - 1));
    const QFileInfo info(start.path);
    if (info.isAbsolute())
        dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());

    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    const auto type = static_cast<SaveFileType>(index >= 0 ? index + 1 : 1);
    return SaveAsChoice{dialog.selectedFiles().front(), type};
}
