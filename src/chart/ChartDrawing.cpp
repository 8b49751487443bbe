// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartDrawing.h"

#include "chart/ChartSteps.h"

#include <QPainter>

// Every kind of smoothing is off, so lines and texts land on whole pixels; transparent background
// mode leaves the pixels behind text and patterned strokes untouched.
void PrepareChartPainter(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setBackgroundMode(Qt::TransparentMode);
}

void DrawEmptyChart(QPainter& painter, QSize surface) {
    const QColor white(255, 255, 255);
    painter.fillRect(QRect(QPoint(0, 0), surface), white);
    // A 10-pixel frame centred on the edge shows its inner half.
    FillFrame(painter, surface, 5, QColor(212, 208, 200));
    // This is drawn after the grey frame, so the outermost pixel ends up white again.
    FillFrame(painter, surface, 1, white);
}

ChartDrawResult DrawChart(QPainter& p, QSize surface, const ChartData& data,
                          const ViewSettings& settings, const ChartStyle& style) {
    ChartCanvas c = MakeChartCanvas(p, surface, data, settings, style);
    DrawPlotBackground(c);
    DrawGrid(c);
    DrawPlotFrame(c);
    DrawTraceAndMarkers(c);
    DrawAlarmLines(c);
    // Each step paints over the ones before it; the legend and the labels come after
    // ClearOutsidePlot, so whatever that step clears cannot take them with it.
    ClearOutsidePlot(c);
    DrawLegend(c);
    DrawTimeLabels(c);
    DrawValueLabels(c);
    DrawTitle(c);
    // The caller gets back the layout the chart was drawn with and whether markers were drawn.
    return {c.layout, c.markersOn};
}
