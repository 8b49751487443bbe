// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QFontMetrics>

class QPainter;
class QPaintDevice;

// Who prepared a printed page and who checked it, each with a line to write the name, the date
// and the signature on.
class SignOffBlock {
public:
    SignOffBlock(const QFont& font, const QPaintDevice* device, int rowHeight);

    int Height() const { return 2 * m_rowHeight; }

    // From y down, across width from left; pen is the width of the writing lines.
    void Draw(QPainter& painter, int left, int width, int y, int pen) const;

private:
    QFont m_font;
    QFontMetrics m_metrics;
    int m_rowHeight;
};
