// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/OverlayChart.h"
#include "recording/LoggerConfig.h"

#include <algorithm>
#include <array>

namespace {

// Okabe and Ito's colours, which stay apart for every common kind of colour blindness.
constexpr std::array<std::array<int, 3>, 8> kPalette{{
    {0, 114, 178},   // blue
    {213, 94, 0},    // vermilion
    {0, 158, 115},   // bluish green
    {204, 121, 167}, // reddish purple
    {86, 180, 233},  // sky blue
    {230, 159, 0},   // orange
    {0, 0, 0},       // black
    {240, 228, 66},  // yellow
}};

// Eight line styles: Qt's five, then three patterns of our own. None is the limits' dash.
RunPen StyleOf(int styleIndex, const QColor& colour) {
    switch (styleIndex) {
    case 0:
        return {colour, Qt::SolidLine, {}};
    case 1:
        return {colour, Qt::DashLine, {}};
    case 2:
        return {colour, Qt::DotLine, {}};
    case 3:
        return {colour, Qt::DashDotLine, {}};
    case 4:
        return {colour, Qt::DashDotDotLine, {}};
    case 5:
        return {colour, Qt::CustomDashLine, {10, 3}};
    case 6:
        return {colour, Qt::CustomDashLine, {10, 3, 3, 3}};
    default:
        return {colour, Qt::CustomDashLine, {1, 5}};
    }
}

// The legend's grid: columns of equal width, rows of one text cell and a gap.
struct LegendGrid {
    int cell = 1;
    int rowHeight = 1;
    int columns = 1;
    int rows = 0;
};

int RowHeight(int cell) {
    return cell + std::max(1, cell / 3);
}

// Room enough for a logger's name and a short place at full size; narrower columns elide.
int EntryWidth(int cell) {
    return 18 * cell;
}

int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// The largest text, up to the axis labels', whose rows take at most two fifths of the height;
// where even the smallest readable text takes more, up to half the height in more and narrower
// columns, whose texts are cut short.
LegendGrid FitLegend(int width, int height, int labelHeight, int entries) {
    LegendGrid g;
    if (entries <= 0) {
        g.rows = 0;
        return g;
    }
    const int room = std::max(1, width - 2 * (width / 24));
    const int maxHeight = std::max(1, (height * 2) / 5);
    const int smallest = std::min(labelHeight, 10);
    for (int cell = std::max(1, labelHeight); cell >= smallest; --cell) {
        g.cell = cell;
        g.rowHeight = RowHeight(cell);
        g.columns = std::clamp(room / EntryWidth(cell), 1, entries);
        g.rows = CeilDiv(entries, g.columns);
        if (g.rows * g.rowHeight <= maxHeight) {
            return g;
        }
    }
    const int fittingRows = std::max(1, height / 2 / g.rowHeight);
    g.columns = std::min(entries, CeilDiv(entries, fittingRows));
    g.rows = CeilDiv(entries, g.columns);
    return g;
}

} // namespace

RunPen RunPenOf(int runIndex) {
    const int i = std::max(0, runIndex);
    const auto& rgb = kPalette[static_cast<std::size_t>(i) % kPalette.size()];
    return StyleOf((i / static_cast<int>(kPalette.size())) % 8, QColor(rgb[0], rgb[1], rgb[2]));
}

std::string RunLegendText(const Study& study, int runIndex) {
    if (runIndex < 0 || static_cast<std::size_t>(runIndex) >= study.runs.size()) {
        return {};
    }
    const StudyRun& run = study.runs[static_cast<std::size_t>(runIndex)];
    const std::string name =
        run.loggerName.empty() ? LoggerName(run.recording.config) : run.loggerName;
    std::string text = std::to_string(runIndex + 1) + ". " + name;
    if (!run.place.empty()) {
        text += " — " + run.place;
    }
    return text;
}

OverlayLayout ComputeOverlayLayout(QSize surface, const Study& study) {
    const int width = surface.width();
    const int height = surface.height();
    OverlayLayout out;
    out.plot = ComputeLayout(width, height);
    ChartLayout& l = out.plot;
    const int entries = static_cast<int>(study.runs.size());
    const LegendGrid g = FitLegend(width, height, l.labelHeight, entries);

    // The legend sits at the foot; the plot ends where the time labels above it need.
    const int margin = std::max(2, height / 100);
    const int legendTop = height - margin - g.rows * g.rowHeight;
    l.legendY = legendTop;
    l.bottom = std::min(l.bottom, legendTop - 2 * l.tickLength - 2 * l.labelHeight);
    l.bottom = std::max(l.bottom, l.top);
    l.plotHeight = l.bottom - l.top;

    const int left = width / 24;
    const int columnWidth = std::max(1, (width - 2 * left) / g.columns);
    const int gap = std::max(1, g.cell / 2);
    out.legendEntries.reserve(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        const int column = i % g.columns;
        const int row = i / g.columns;
        out.legendEntries.emplace_back(left + column * columnWidth, legendTop + row * g.rowHeight,
                                       std::max(1, columnWidth - gap), g.cell);
    }
    return out;
}

std::optional<int> LegendEntryAt(const OverlayLayout& layout, QPoint point) {
    for (std::size_t i = 0; i < layout.legendEntries.size(); ++i) {
        if (layout.legendEntries[i].contains(point)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}
