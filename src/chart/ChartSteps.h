// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartDrawing.h"

#include <QColor>
#include <vector>

// The steps of one chart drawing, in the order DrawChart runs them. Every medium (window,
// paper, bitmap) draws through these same steps; a ChartStyle says how the media differ.
struct ChartCanvas {
    QPainter& p;
    QSize surface;
    ChartLayout layout;
    const ChartData& data;
    const ViewSettings& settings;
    const ChartStyle& style;
    ChartScales scales;
    std::vector<TickMark> timeTicks;
    std::vector<TickMark> valueTicks;
    bool markersOn = false;
};

ChartCanvas MakeChartCanvas(QPainter& painter, QSize surface, const ChartData& data,
                            const ViewSettings& settings, const ChartStyle& style);

void DrawPlotBackground(ChartCanvas& c);
void DrawGrid(ChartCanvas& c);
void DrawPlotFrame(ChartCanvas& c);
void DrawTraceAndMarkers(ChartCanvas& c);
void DrawAlarmLines(ChartCanvas& c);
// Covers whatever the trace, markers or wide pens drew beyond the kept region.
void ClearOutsidePlot(ChartCanvas& c);
void DrawLegend(ChartCanvas& c);
void DrawTimeLabels(ChartCanvas& c);
// Value labels with their ticks, and the unit above them; only while some line is shown.
void DrawValueLabels(ChartCanvas& c);
// The logger's name, and on paper the period line under the time labels.
void DrawTitle(ChartCanvas& c);

// A frame of the given thickness along the surface's edges.
void FillFrame(QPainter& p, QSize size, int thickness, const QColor& colour);
