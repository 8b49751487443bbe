// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OpenFileDialog.h"
#include "platform/QtFileDialogs.h"

#include <QFileDialog>

// Only an existing file can be picked. A cancelled dialog, or one that returns no selection, gives
// an empty string, which callers take as a cancel; otherwise the first selected file is the
// answer.
QString QtOpenFileDialog::AskOpenPath(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Открыть"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("Tervo Files (*.rec0)"), QStringLiteral("All Files (*.*)")});
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}
