// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/HeldRunQuestion.h"

#include "platform/AppTitle.h"
#include "setup/HeldValues.h"

#include <QMessageBox>
#include <QPushButton>

// Runs a modal box with three buttons whose pointers identify the answer after exec returns.
HeldRunAnswer QtHeldRunQuestion::Ask(QWidget* parent, std::uint32_t values) {
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromUtf8(kAppTitle));
    box.setIcon(QMessageBox::Question);
    box.setText(QString::fromStdString(HeldValuesQuestion(values)));
    QPushButton* download =
        box.addButton(QString::fromUtf8(kHeldValuesDownloadButton), QMessageBox::AcceptRole);
    QPushButton* erase =
        box.addButton(QString::fromUtf8(kHeldValuesEraseButton), QMessageBox::DestructiveRole);
    QPushButton* cancel =
        box.addButton(QString::fromUtf8(kHeldValuesCancelButton), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    // Blocks until a button is clicked; Esc clicks the cancel button.
    box.exec();
    if (box.clickedButton() == download)
        return HeldRunAnswer::DownloadFirst;
    if (box.clickedButton() == erase)
        return HeldRunAnswer::Erase;
    // Cancel, and any close that reports no clicked button, end up here.
    return HeldRunAnswer::Cancel;
}
