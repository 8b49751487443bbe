// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/SaveFileDialog.h"
#include "platform/QtFileDialogs.h"

#include <QFileDialog>

QString QtSaveFileDialog::AskSavePath(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Сохранить"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Tervo Files (*.rec0)"), QStringLiteral("All Files (*.*)")});
    // The caller adds ".rec0" by its own rule; the dialog adds nothing.
    dialog.setDefaultSuffix(QString());
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}
