// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SummaryChart.h"

#include "chart/ChartScales.h"
#include "export/PdfPage.h"
#include "export/SummaryAxis.h"
#include "recording/LoggerConfig.h"
#include "stats/StatsReport.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

const QColor kTraceColour(0, 70, 160);
const QColor kLimitColour(200, 0, 0);
const QColor kGridColour(205, 205, 205);

struct Limits {
    std::optional<double> low; // tenths
    std::optional<double> high;
};

// A limit is scaled to tenths before the bound test: 8.0 becomes 80.0. NaN or infinity, or a value
// whose tenths reach ±1e9, yields none, and that limit is then neither drawn nor kept in the axis.
std::optional<double> LimitTenths(float limit) {
    const std::optional<double> tenths =
        std::isfinite(limit) ? std::optional(static_cast<double>(limit) * 10.0) : std::nullopt;
    return IsDrawableLimit(tenths) ? tenths : std::nullopt;
}

// Where values and sample steps land in the plot.
class PlotScale {
public:
    // Maps values through the axis and sample steps across the plot. steps is the number of
    // intervals in the window, one less than its sample count.
    PlotScale(const QRect& plot, const SummaryValueAxis& axis, int steps)
        : m_plot(plot), m_axis(axis), m_steps(steps) {}

    // The axis bottom lands on plot.bottom() + 1 and its top on plot.top(): a plot at top 0 with
    // height 100 has bottom() 99, so the bottom maps to 100. MakeSummaryValueAxis adds at least 5
    // tenths of margin on each side, so top − bottom is never 0.
    double Y(double tenths) const {
        return m_plot.bottom() + 1 -
               (tenths - m_axis.bottom) * m_plot.height() /
                   static_cast<double>(m_axis.top - m_axis.bottom);
    }
    // One sample stands in the middle.
    double X(int j) const {
        // Step j goes to left + j·width/steps, so the last sample lands on the right edge plus
        // one.
        return m_steps == 0 ? m_plot.left() + m_plot.width() / 2.0
                            : m_plot.left() + static_cast<double>(j) * m_plot.width() / m_steps;
    }

private:
    QRect m_plot;
    SummaryValueAxis m_axis;
    int m_steps;
};

// The trace's points: every sample while they are fewer than the plot's pixel columns, else
// per column the first, lowest, highest and last in the order they occur, which draws the
// same envelope with a bounded number of points.
std::vector<QPointF> TracePoints(std::span<const std::int16_t> window, const PlotScale& scale,
                                 int columns) {
    std::vector<QPointF> points;
    // Up to twice as many samples as columns are drawn one by one. With 600 columns, that is up to
    // 1200 samples.
    if (window.size() <= static_cast<std::size_t>(2 * std::max(columns, 1))) {
        points.reserve(window.size());
        for (std::size_t j = 0; j < window.size(); ++j) {
            points.emplace_back(scale.X(static_cast<int>(j)), scale.Y(window[j]));
        }
        return points;
    }
    // At most four points per column are added, plus a little slack.
    points.reserve(static_cast<std::size_t>(4 * columns + 4));
    std::size_t j = 0;
    while (j < window.size()) {
        // Samples whose x truncates to the same integer make up one column's group.
        const int column = static_cast<int>(scale.X(static_cast<int>(j)));
        std::size_t lowest = j;
        std::size_t highest = j;
        std::size_t end = j;
        // end stops at the first sample of the next column, so every sample belongs to exactly one
        // group.
        while (end < window.size() && static_cast<int>(scale.X(static_cast<int>(end))) == column) {
            // The strict comparisons keep the earliest index when values tie.
            lowest = window[end] < window[lowest] ? end : lowest;
            highest = window[end] > window[highest] ? end : highest;
            ++end;
        }
        // First, the earlier extreme, the later extreme, then the last, so the polyline visits the
        // extremes in time order. Indices that coincide give repeated points.
        for (const std::size_t k :
             {j, std::min(lowest, highest), std::max(lowest, highest), end - 1})
            points.emplace_back(column, scale.Y(window[k]));
        j = end;
    }
    return points;
}

// Places text by an anchor point and alignment instead of by baseline: x and y are moved by the
// text's width and height, and then the ascent is added because drawText at a point expects the
// baseline.
void DrawTextAt(QPainter& p, const QFontMetrics& m, double x, double y, Qt::Alignment align,
                const QString& text) {
    const int width = m.horizontalAdvance(text);
    double left = x;
    if (align & Qt::AlignRight) {
        left -= width;
    } else if (align & Qt::AlignHCenter) {
        left -= width / 2.0;
    }
    double top = y;
    if (align & Qt::AlignBottom) {
        top -= m.height();
    } else if (align & Qt::AlignVCenter) {
        top -= m.height() / 2.0;
    }
    p.drawText(QPointF(left, top + m.ascent()), text);
}

// Qt counts dash patterns in pen widths: 8 widths drawn, then 4 left blank. The flat cap keeps
// each dash at exactly that length.
QPen LimitPen(int width) {
    QPen pen(kLimitColour, width, Qt::CustomDashLine, Qt::FlatCap);
    pen.setDashPattern({8, 4});
    return pen;
}

} // namespace

// The window is 1-based and inclusive. It must start at 1 or later, end no earlier than it starts,
// and end within the samples, or nothing is drawn.
void DrawSummaryChart(QPainter& p, const QRect& area, const ChartData& data) {
    const ChartWindow w = data.window;
    if (data.config == nullptr || w.first < 1 || w.last < w.first ||
        static_cast<std::size_t>(w.last) > data.samples.size() || area.isEmpty()) {
        return;
    }
    const LoggerConfig& config = *data.config;
    // Example: window 3..5 takes sample indices 2, 3 and 4.
    const std::span<const std::int16_t> window = data.samples.subspan(
        static_cast<std::size_t>(w.first - 1), static_cast<std::size_t>(w.last - w.first + 1));
    // The guard above keeps the window non-empty, so both iterators point at samples.
    const auto [lowest, highest] = std::minmax_element(window.begin(), window.end());
    const Limits limits{LimitTenths(config.tempLowAlarm), LimitTenths(config.tempHighAlarm)};
    const SummaryValueAxis axis = MakeSummaryValueAxis(*lowest, *highest, limits.low, limits.high);
    const std::string unit = IsFahrenheit(config) ? "°F" : "°C";

    // Matched by a restore on each later path out, so the caller's painter state comes back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFont font = PdfTextFont(7);
    const QFontMetrics m(font, p.device());
    p.setFont(font);
    // Millimetres become device pixels at the horizontal DPI, rounded to nearest: at 300 dpi, 1.2
    // mm gives 14 pixels.
    const int dpi = p.device()->logicalDpiX();
    const auto mm = [dpi](double v) { return static_cast<int>(v / 25.4 * dpi + 0.5); };

    // Legend row on top, value labels on the left, two label rows below.
    const std::vector<int> ticks = SummaryValueTicks(axis);
    // The left column is as wide as the widest tick label.
    int labelWidth = 0;
    for (const int v : ticks) {
        labelWidth =
            std::max(labelWidth, m.horizontalAdvance(QString::fromStdString(ValueLabel(v))));
    }
    const int tick = mm(1.2);
    const int legendHeight = m.height() + mm(2);
    // Left of the plot: labels, tick and 1 mm. Above it: the legend row. Below it: a tick and two
    // text rows, one for time and one for date.
    const QRect plot(QPoint(area.left() + labelWidth + tick + mm(1), area.top() + legendHeight),
                     QPoint(area.right() - mm(1), area.bottom() - tick - 2 * m.height()));
    // An area too small for a plot of at least 2×2 pixels gets nothing past this point, not even
    // the legend.
    if (plot.width() < 2 || plot.height() < 2) {
        p.restore();
        return;
    }
    const int steps = w.last - w.first;
    const PlotScale scale(plot, axis, steps);

    // Legend: what is the trace and what are the limits.
    const QString traceName = QString::fromStdString("Температура, " + unit);
    const QString limitName = QStringLiteral("Границы");
    // The legend sits centred in the first text row, in line with the plot's left edge.
    const int legendY = area.top() + m.height() / 2;
    const int sample = mm(8);
    int x = plot.left();
    p.setPen(QPen(kTraceColour, mm(0.4), Qt::SolidLine, Qt::FlatCap));
    p.drawLine(x, legendY, x + sample, legendY);
    p.setPen(Qt::black);
    DrawTextAt(p, m, x + sample + mm(1.5), legendY, Qt::AlignLeft | Qt::AlignVCenter, traceName);
    // Moves past the trace's sample line and name, plus 6 mm, to start the limit's entry.
    x += sample + mm(1.5) + m.horizontalAdvance(traceName) + mm(6);
    p.setPen(LimitPen(mm(0.3)));
    p.drawLine(x, legendY, x + sample, legendY);
    p.setPen(Qt::black);
    DrawTextAt(p, m, x + sample + mm(1.5), legendY, Qt::AlignLeft | Qt::AlignVCenter, limitName);

    // Grid and value labels at the round steps; the legend names the unit.
    const int hairline = std::max(1, mm(0.1));
    for (const int v : ticks) {
        const double y = scale.Y(v);
        p.setPen(QPen(kGridColour, hairline));
        // Each line runs to right() + 1, matching the +1 that PlotScale gives the bottom edge.
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right() + 1, y));
        p.setPen(QPen(Qt::black, hairline));
        p.drawLine(QPointF(plot.left() - tick, y), QPointF(plot.left(), y));
        DrawTextAt(p, m, plot.left() - tick - mm(0.5), y, Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(ValueLabel(v)));
    }

    // Time labels at the chart's time ticks, as many as there is room for.
    ChartLayout timeLayout;
    timeLayout.left = plot.left();
    timeLayout.right = plot.left() + plot.width();
    timeLayout.plotWidth = plot.width();
    // sx is pixels per sample step, 0 for a single sample.
    const double sx = steps == 0 ? 0.0 : static_cast<double>(plot.width()) / steps;
    const std::vector<TickMark> timeTicks = MakeTimeTicks(timeLayout, w.first, w.last, sx);
    // A label slot is the width of the measuring text plus 3 mm. ThinLabels decides from that
    // capacity which ticks get a label.
    const int slot = m.horizontalAdvance(QString::fromLatin1(kLabelMeasureText)) + mm(3);
    const std::vector<bool> labelled =
        ThinLabels(static_cast<int>(timeTicks.size()), LabelCapacity(plot.width(), slot));
    for (std::size_t i = 0; i < timeTicks.size(); ++i) {
        // Tick values are sample numbers; subtracting first gives the step index that PlotScale
        // expects.
        const double tx = scale.X(timeTicks[i].value - w.first);
        // The first tick draws no vertical grid line; every tick can still carry a label.
        if (i > 0) {
            p.setPen(QPen(kGridColour, hairline));
            p.drawLine(QPointF(tx, plot.top()), QPointF(tx, plot.bottom() + 1));
        }
        if (!labelled[i]) {
            continue;
        }
        p.setPen(QPen(Qt::black, hairline));
        p.drawLine(QPointF(tx, plot.bottom() + 1), QPointF(tx, plot.bottom() + 1 + tick));
        // Each labelled tick shows its sample's time on the first row and its date on the second.
        const CivilDateTime t = SampleTime(config, timeTicks[i].value);
        DrawTextAt(p, m, tx, plot.bottom() + 1 + tick, Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(TimeLabel(t)));
        DrawTextAt(p, m, tx, plot.bottom() + 1 + tick + m.height(), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(DateLabel(t)));
    }

    // The trace under the limit lines, so that a sample on a limit leaves the limit seen.
    p.save();
    // The clip spans the plot plus its extra pixel row and column, so trace points mapped to
    // bottom() + 1 or right() + 1 stay visible.
    p.setClipRect(plot.adjusted(0, 0, 1, 1));
    const std::vector<QPointF> points = TracePoints(window, scale, plot.width());
    p.setPen(QPen(kTraceColour, mm(0.35), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // A single point is drawn as a filled dot 0.6 mm in radius.
    if (points.size() == 1) {
        p.setBrush(kTraceColour);
        p.drawEllipse(points.front(), mm(0.6), mm(0.6));
    } else {
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    // Undoes the clip and the brush together.
    p.restore();

    // The limit lines, each named with its value: the upper one's label above it, the lower
    // one's below, so that two close limits keep both labels readable.
    struct LimitLine {
        double tenths;
        QString text;
    };
    std::vector<LimitLine> lines;
    // Only limits that LimitTenths kept are here, so every line fits the axis.
    if (limits.low) {
        lines.push_back(
            {*limits.low, QString::fromStdString("нижняя граница " +
                                                 OneDecimalText(*limits.low / 10.0) + " " + unit)});
    }
    if (limits.high) {
        lines.push_back({*limits.high,
                         QString::fromStdString("верхняя граница " +
                                                OneDecimalText(*limits.high / 10.0) + " " + unit)});
    }
    // Ascending, so the last line is the highest.
    std::sort(lines.begin(), lines.end(),
              [](const LimitLine& a, const LimitLine& b) { return a.tenths < b.tenths; });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = scale.Y(lines[i].tenths);
        p.setPen(LimitPen(mm(0.3)));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right() + 1, y));
        // Only the highest limit has its label above the line. A lone limit, even a low one,
        // therefore gets its label above.
        const bool above = i + 1 == lines.size();
        const int width = m.horizontalAdvance(lines[i].text);
        // The label box is right-aligned 1 mm inside the plot's right edge, with 0.5 mm of
        // padding, and sits 0.5 mm off the line.
        const QRectF box(plot.right() - mm(1) - width - mm(0.5),
                         above ? y - mm(0.5) - m.height() : y + mm(0.5), width + mm(1), m.height());
        // The white fill hides grid and trace under the text.
        p.fillRect(box, Qt::white);
        p.setPen(kLimitColour);
        DrawTextAt(p, m, box.right() - mm(0.5), box.top(), Qt::AlignRight | Qt::AlignTop,
                   lines[i].text);
    }

    p.setPen(QPen(Qt::black, hairline));
    p.setBrush(Qt::NoBrush);
    // The frame is drawn last, over the trace and limits. Its +1 width and height match the plot's
    // extra pixel edge.
    p.drawRect(QRectF(plot.left(), plot.top(), plot.width() + 1, plot.height() + 1));
    p.restore();
}
