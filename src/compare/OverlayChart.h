// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartLayout.h"
#include "compare/Study.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <Qt>
#include <optional>
#include <string>
#include <vector>

class QPainter;

// Many runs on one chart. The plot rectangle is a ChartLayout, so the zoom band and the
// pointer mapping of the main chart (ApplyPendingZoom, MapToPlot) work on it unchanged, with
// seconds of the study's axis where the main chart has sample numbers.

// What is shown: the window of the axis and the runs the user hid from the legend.
struct OverlayView {
    ChartWindow window;
    std::vector<bool> hidden; // by run index; shorter means shown
};

// Colour-blind-safe colours, then the same colours with other dashes.
struct RunPen {
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    QList<qreal> dashes; // in pen widths, with Qt::CustomDashLine: Qt has too few styles

    bool operator==(const RunPen&) const = default;
};
RunPen RunPenOf(int runIndex);
// The run as its legend entry names it: "3. logger — place" (no place: "3. logger").
std::string RunLegendText(const Study& study, int runIndex);

// Where everything goes on a surface: the plot, and one legend entry per run in rows that
// never overlap (the legend grows downwards; the plot gives way).
struct OverlayLayout {
    ChartLayout plot;
    std::vector<QRect> legendEntries; // by run index: the swatch and its text
};
OverlayLayout ComputeOverlayLayout(QSize surface, const Study& study);
// The legend entry under a point, for hiding and showing a run.
std::optional<int> LegendEntryAt(const OverlayLayout& layout, QPoint point);

// The trace reduced to one vertical stroke per pixel column (lowest to highest pixel there)
// joined to the next column: every sample's pixel lies on it, whatever the sample count.
struct ColumnStroke {
    int x = 0;
    int yLow = 0; // smaller y: higher value
    int yHigh = 0;
    int yFirst = 0; // where the column's first and last sample lie, for the joins
    int yLast = 0;
};
std::vector<ColumnStroke> ReduceToColumns(const ChartLayout& layout, const ChartWindow& window,
                                          const StudyRun& run);

// Draws the chart on a white surface: plot, grid, time axis (the main chart's tick rules in
// seconds), value axis, limits, each shown run, the legend.
void DrawOverlayChart(QPainter& painter, QSize surface, const Study& study,
                      const OverlayView& view);
QImage RenderOverlayImage(const Study& study, const OverlayView& view, QSize size);
// The chart alone: PNG of RenderOverlayImage, and one landscape A4 vector PDF page.
std::string OverlayPngBytes(const Study& study, const OverlayView& view, QSize size);
std::string OverlayPdfBytes(const Study& study, const OverlayView& view);
