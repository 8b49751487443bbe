// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartDrawing.h"

#include <QSize>

class CDataLoggerDoc;
class QPainter;

// The view's settings for drawing on paper or into the exported bitmap.
struct PrintSettings {
    int m_nPrintLineWidth = 10;
    int m_nPrintMarkerRadius = 15;
    bool m_bBitmapMode = false;
};

inline constexpr PrintSettings kPaperSettings{10, 15, false};
inline constexpr PrintSettings kBitmapSettings{2, 3, true};

// How paper and the bitmap differ from the screen: black frame, ticks and texts on white, no
// client border, the period line; on paper wide lines, no plot background and a kept region
// that holds wide lines and markers at the plot's edges whole.
ChartStyle PrintStyle(const ChartColors& scheme, const PrintSettings& print);

// The screen paint's twin for a page of the given size in device pixels (printer, preview,
// bitmap): draws the document's window, or nothing when there is no chart to draw.
void DrawChartForPrint(QPainter& painter, QSize page, const CDataLoggerDoc& doc,
                       const ViewSettings& settings, const PrintSettings& print);
