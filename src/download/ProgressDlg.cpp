// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/ProgressDlg.h"

#include <QProgressBar>
#include <QVBoxLayout>

QPoint ProgressWindowPlace(const QRect& chart, QSize outer) {
    const int left = chart.left();
    const int right = chart.left() + chart.width();
    return {left + (right - left) / 2 - outer.width() / 2, chart.top() + outer.height()};
}

// A frameless tool window of the dialog that owns it: it stays above that dialog, takes no
// focus and has no caption; its own raised frame stands in for the dialog frame.
CProgressDlg::CProgressDlg(QWidget* owner, const QWidget* chart)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint), m_progress(new QProgressBar(this)),
      m_chart(chart) {
    setProperty("dialogId", kDialogId);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAccessibleName(QStringLiteral("Загрузка данных"));

    m_progress->setProperty("controlId", kProgressId);
    m_progress->setAccessibleName(QStringLiteral("Загрузка данных"));
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(338, 18);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_progress);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CProgressDlg::Create() {
    adjustSize();
    if (m_chart) {
        const QRect chart(m_chart->mapToGlobal(QPoint(0, 0)), m_chart->size());
        move(ProgressWindowPlace(chart, frameGeometry().size()));
    }
    show();
    m_progress->show();
    repaint();
}

void CProgressDlg::SetRange(int lo, int hi) {
    m_progress->setRange(lo, hi);
}

void CProgressDlg::SetPos(int pos) {
    m_progress->setValue(pos);
}

void CProgressDlg::Destroy() {
    hide();
}
