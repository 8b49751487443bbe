// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/MessageDlg.h"

#include "setup/SetupRules.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The text is chosen once, here, from ConfirmationText: a lastStartMode of 1 gives the
// start-by-button text and any other value gives the started text. Message() returns the same
// string that the label shows.
CMessageDlg::CMessageDlg(int lastStartMode, QWidget* parent)
    : QDialog(parent), m_strMessage(QString::fromUtf8(ConfirmationText(lastStartMode))) {
    setProperty("dialogId", kMessageDialogId);
    setWindowTitle(QStringLiteral("Сообщение"));

    auto* text = new QLabel(m_strMessage, this);
    text->setProperty("controlId", 1092);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setProperty("controlId", 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    // The minimum width is forty average characters, so the wrapped message is not squeezed into a
    // narrow column.
    setMinimumWidth(fontMetrics().averageCharWidth() * 40);
    ok->setFocus();
}
