// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/PrintDrawing.h"

#include "document/DataLoggerDoc.h"

#include <QPainter>

ChartStyle PrintStyle(const ChartColors& scheme, const PrintSettings& print) {
    ChartStyle style;
    style.colors = scheme;
    style.colors.m_clrAxis = {0, 0, 0};
    style.colors.m_clrText = {0, 0, 0};
    style.colors.m_clrWindow = {255, 255, 255};
    style.lineWidth = print.m_nPrintLineWidth;
    style.markerRadius = print.m_nPrintMarkerRadius;
    style.fillPlot = print.m_bBitmapMode;
    if (!print.m_bBitmapMode) {
        style.keepBefore = print.m_nPrintLineWidth;
        // A marker's outline is centred on its circle, so it reaches half the pen's width
        // beyond the radius: the kept region holds all of it, else a marker on the plot's
        // right or bottom edge loses its outer ring on paper.
        style.keepAfter = print.m_nPrintMarkerRadius + (print.m_nPrintLineWidth + 1) / 2;
    }
    style.clientBorder = false;
    style.periodLine = true;
    return style;
}

void DrawChartForPrint(QPainter& painter, QSize page, const CDataLoggerDoc& doc,
                       const ViewSettings& settings, const PrintSettings& print) {
    const ChartLayout layout = ComputeLayout(page.width(), page.height());
    if (!doc.HasRecording() || !HasRoomForChart(layout, doc.Count()) ||
        !IsDrawableWindow(doc.Window(), static_cast<int>(doc.Samples().size()))) {
        return;
    }
    PrepareChartPainter(painter);
    const ChartData data{doc.Samples(), doc.Window(), &doc.m_config};
    DrawChart(painter, page, data, settings, PrintStyle(SchemeColors(settings), print));
}
