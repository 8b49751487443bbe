// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SignOffBlock.h"

#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>

// The metrics are bound to the paint device, so every width and the descent are measured in that
// device's pixels.
SignOffBlock::SignOffBlock(const QFont& font, const QPaintDevice* device, int rowHeight)
    : m_font(font), m_metrics(font, device), m_rowHeight(rowHeight) {}

void SignOffBlock::Draw(QPainter& painter, int left, int width, int y, int pen) const {
    const QString roles[] = {QStringLiteral("Составил:"), QStringLiteral("Проверил:")};
    const QString date = QStringLiteral("Дата:");
    const QString signature = QStringLiteral("Подпись:");
    // The gap is two spaces wide and separates each label from its line and each line from the
    // next label.
    const int gap = m_metrics.horizontalAdvance(u' ') * 2;
    // The role column is as wide as the wider of the two labels, so the lines of both rows start
    // at the same x.
    int roleWidth = 0;
    for (const QString& role : roles) {
        roleWidth = std::max(roleWidth, m_metrics.horizontalAdvance(role));
    }
    // Name half of what remains, date a fifth, signature the rest.
    const int fixed = roleWidth + m_metrics.horizontalAdvance(date) +
                      m_metrics.horizontalAdvance(signature) + 5 * gap;
    // When the labels and gaps alone exceed width, free is 0 and all three lines have zero length.
    const int free = std::max(0, width - fixed);
    // Example: free = 1000 gives a name line of 500, a date line of 200 and a signature line of
    // 300. The signature takes whatever integer division leaves over.
    const int nameLine = free / 2;
    const int dateLine = free / 5;
    const int signatureLine = free - nameLine - dateLine;
    painter.setFont(m_font);
    for (int row = 0; row < 2; ++row) {
        // Each row's text sits on a baseline one descent above the row's bottom. Row 0 ends at y +
        // rowHeight and row 1 at y + 2·rowHeight, which is Height().
        const int baseline = y + (row + 1) * m_rowHeight - m_metrics.descent();
        int x = left;
        // Shares x with the loop: each call draws a label and its line, then moves x past both
        // gaps.
        const auto field = [&](const QString& label, int labelWidth, int line) {
            // Labels use a plain black pen; only the writing lines take the pen width passed in.
            painter.setPen(Qt::black);
            painter.drawText(QPoint(x, baseline), label);
            x += labelWidth + gap;
            painter.setPen(QPen(Qt::black, pen));
            painter.drawLine(x, baseline, x + line, baseline);
            x += line + gap;
        };
        field(roles[row], roleWidth, nameLine);
        field(date, m_metrics.horizontalAdvance(date), dateLine);
        field(signature, m_metrics.horizontalAdvance(signature), signatureLine);
    }
}
