// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatisticsWindow.h"

#include "document/DataLoggerDoc.h"
#include "stats/RecordingStats.h"
#include "stats/StatsReport.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

StatisticsWindow::StatisticsWindow(const CDataLoggerDoc& doc, QWidget* parent)
    : QDialog(parent), m_doc(doc) {
    setWindowTitle(QStringLiteral("Статистика"));
    setModal(false);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A fixed-width font, so the characters of each line line up.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setAccessibleName(QStringLiteral("Статистика показанных значений"));
    m_text->setMinimumSize(560, 360);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* copy =
        buttons->addButton(QStringLiteral("&Копировать"), QDialogButtonBox::ActionRole);
    copy->setAccessibleName(QStringLiteral("Копировать"));
    QPushButton* close =
        buttons->addButton(QStringLiteral("&Закрыть"), QDialogButtonBox::RejectRole);
    close->setAccessibleName(QStringLiteral("Закрыть"));
    // Copies exactly the text shown.
    connect(copy, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(Text()); });
    // Closing only hides the window, so the object and its m_doc reference stay, and Refresh can
    // keep the text current for the next showing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    Refresh();
}

// The figures cover the samples from the document window's first to last index. When ComputeStats
// gives nothing the text stays empty; with no recording, a note is shown instead.
void StatisticsWindow::Refresh() {
    QString text;
    if (m_doc.HasRecording()) {
        const ChartWindow w = m_doc.Window();
        if (const auto stats = ComputeStats(m_doc.m_config, m_doc.Samples(), w.first, w.last))
            text = QString::fromStdString(StatsText(*stats, m_doc.m_config));
    } else {
        text = QStringLiteral("Нет записи: нужно не меньше двух значений.");
    }
    // The text is replaced only when it changed, because setPlainText resets the selection and
    // scroll position on every call.
    if (m_text->toPlainText() != text)
        m_text->setPlainText(text);
}

QString StatisticsWindow::Text() const {
    return m_text->toPlainText();
}
