// SPDX-License-Identifier: GPL-3.0-or-later
#include "compareui/CompareDialogs.h"
#include "platform/QtFileDialogs.h"

#include <QFileDialog>

namespace {

// Title and filter for each kind of output, kept as UTF-8 literals and decoded with fromUtf8.
struct SaveKind {
    const char* title;
    const char* filter;
};

SaveKind KindOf(CompareOutput output) {
    switch (output) {
    case CompareOutput::Png:
        return {"Сохранить график как PNG", "PNG (*.png)"};
    case CompareOutput::Pdf:
        return {"Сохранить график как PDF", "PDF (*.pdf)"};
    case CompareOutput::Csv:
        return {"Сохранить значения как CSV", "CSV (*.csv)"};
    case CompareOutput::Report:
        return {"Сохранить отчёт исследования", "PDF (*.pdf)"};
    }
    // Reached only for a value outside the listed enumerators.
    return {"Сохранить", "All Files (*.*)"};
}

} // namespace

QString QtCompareSaveDialog::AskSavePath(QWidget* parent, CompareOutput output) {
    const SaveKind kind = KindOf(output);
    QFileDialog dialog(parent, QString::fromUtf8(kind.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "All Files" lets the user type any name despite the kind's filter.
    dialog.setNameFilters({QString::fromUtf8(kind.filter), QStringLiteral("All Files (*.*)")});
    // The window adds the extension by its own rule and asks about a file it would replace.
    dialog.setDefaultSuffix(QString());
    PrepareFileDialog(dialog);
    // An empty string means cancelled or nothing chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QStringList QtCompareFilesDialog::AskOpenPaths(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Сравнить записи"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Several existing files may be picked; on cancel the list is empty.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(
        {QStringLiteral("Tervo Files (*.rec0)"), QStringLiteral("All Files (*.*)")});
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
