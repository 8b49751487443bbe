// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartSteps.h"

#include "chart/ChartFonts.h"
#include "recording/LoggerConfig.h"

#include <QLine>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace {

QColor ToQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Geometric pens: width in pixels, square ends.
QPen GeometricPen(Rgb colour, int width, Qt::PenStyle style) {
    // Square caps extend each line by half the pen width past both endpoints, which the batched
    // runs below rely on.
    QPen pen(ToQColor(colour), width, style, Qt::SquareCap, Qt::BevelJoin);
    // A non-cosmetic pen's width follows the painter's transform instead of staying one device
    // pixel.
    pen.setCosmetic(false);
    return pen;
}

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Bottom };

// Text on an opaque cell of the background colour, the cell being the text's advance wide and
// the font's cell high, placed by its anchor.
void DrawCellText(QPainter& p, const CellFont& f, PixelPoint anchor, HAlign h, VAlign v,
                  const QString& text, const QColor& background) {
    // Centring subtracts half the advance, rounded down: an advance of 51 at anchor x 100 starts
    // the text at 75.
    const int width = f.Advance(text);
    int left = anchor.x;
    if (h == HAlign::Centre) {
        left -= width / 2;
    } else if (h == HAlign::Right) {
        left -= width;
    }
    // With Bottom alignment the cell occupies the rows from anchor.y - cellHeight to anchor.y - 1,
    // so it ends just above the anchor row.
    const int top = v == VAlign::Top ? anchor.y : anchor.y - f.cellHeight;
    // The cell is filled before the text is drawn, so the text covers grid or trace pixels beneath
    // it instead of mixing with them.
    p.fillRect(QRect(left, top, width, f.cellHeight), background);
    p.drawText(QPoint(left, top + f.ascent), text);
    if (f.overstrike) {
        // Overstrike draws the text a second time one pixel to the right to thicken it, which is
        // why TextExtent adds a pixel for it.
        p.drawText(QPoint(left + 1, top + f.ascent), text);
    }
}

void DrawMarker(QPainter& p, PixelPoint c, int radius) {
    // Uses whatever pen and brush are current; callers set the trace colour as the brush to fill
    // the marker.
    p.drawEllipse(QPointF(c.x, c.y), radius, radius);
}

// One line per sample step, markers at both ends before it: the order of the description.
void DrawTraceSegments(QPainter& p, const std::vector<PixelPoint>& pts, bool markers, int radius) {
    // The j + 1 test avoids unsigned underflow: an empty vector or a single point draws nothing.
    for (std::size_t j = 0; j + 1 < pts.size(); ++j) {
        if (markers) {
            // Each inner point is marked twice, once as the end of one step and once as the start
            // of the next.
            DrawMarker(p, pts[j], radius);
            DrawMarker(p, pts[j + 1], radius);
        }
        p.drawLine(pts[j].x, pts[j].y, pts[j + 1].x, pts[j + 1].y);
    }
}

// The same pixels with far fewer calls. Line and markers have one colour, so their order does
// not matter, and each marker is drawn once. A long window puts many sample steps on one pixel
// column; such vertical steps chain end to end, and the union of square-ended vertical lines
// that chain is the one from the lowest to the highest of their points: a rectangle, w wide
// from x - w / 2 and w longer than the run, which is filled instead of stroked. The remaining
// lines go to the engine in one batch, which rasterises each by itself as drawLine does.
void DrawTraceBatched(QPainter& p, const std::vector<PixelPoint>& pts, bool markers, int radius) {
    // A zero-width pen is taken as one pixel wide for the run rectangles.
    const int w = std::max(1, p.pen().width());
    std::vector<QLine> lines;
    std::vector<QRect> runs;
    lines.reserve(pts.size() / 8 + 8);
    runs.reserve(pts.size() / 8 + 8);
    std::size_t j = 0;
    while (j + 1 < pts.size()) {
        const PixelPoint a = pts[j];
        // A step to a different column is kept as an ordinary line and stroked later in the batch.
        if (pts[j + 1].x != a.x) {
            lines.emplace_back(a.x, a.y, pts[j + 1].x, pts[j + 1].y);
            ++j;
            continue;
        }
        int low = a.y;
        int high = a.y;
        // Collects every following point in the same column. j stops on the run's last point,
        // which then starts the next step. For example, (10,50), (10,40), (10,70), (11,60) give a
        // run from 40 to 70 and then the line from (10,70) to (11,60).
        while (j + 1 < pts.size() && pts[j + 1].x == a.x) {
            low = std::min(low, pts[j + 1].y);
            high = std::max(high, pts[j + 1].y);
            ++j;
        }
        // For w = 3, x = 10, low 40 and high 70, the rectangle covers columns 9 to 11 and rows 39
        // to 71. These are the pixels of the square-capped vertical lines it replaces.
        runs.emplace_back(a.x - w / 2, low - w / 2, w, high - low + w);
    }
    const QPen pen = p.pen();
    const QBrush brush = p.brush();
    if (!runs.empty()) {
        // With no pen, only the brush fills the rectangles, so no outline widens them. The brush
        // takes the pen's colour.
        p.setPen(Qt::NoPen);
        p.setBrush(pen.color());
        p.drawRects(runs.data(), static_cast<int>(runs.size()));
        // The caller's pen and brush are restored so the lines and markers below draw with them.
        p.setPen(pen);
        p.setBrush(brush);
    }
    if (!lines.empty()) {
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    if (markers) {
        // Markers are drawn last, once per point.
        for (const PixelPoint& pt : pts) {
            DrawMarker(p, pt, radius);
        }
    }
}

void FillOutside(QPainter& p, QSize size, const QRect& kept, const QColor& colour) {
    const int w = size.width();
    const int h = size.height();
    // Four bands around the kept rectangle: above, below, left and right. QRect's bottom() and
    // right() are inclusive, hence the + 1.
    p.fillRect(QRect(0, 0, w, kept.top()), colour);
    p.fillRect(QRect(0, kept.bottom() + 1, w, h - kept.bottom() - 1), colour);
    p.fillRect(QRect(0, kept.top(), kept.left(), kept.height()), colour);
    p.fillRect(QRect(kept.right() + 1, kept.top(), w - kept.right() - 1, kept.height()), colour);
}

QPen TracePen(const ChartStyle& style) {
    return GeometricPen(style.colors.m_clrTrace, style.lineWidth, Qt::SolidLine);
}

QPen LowAlarmPen(const ChartStyle& style) {
    return GeometricPen(style.colors.m_clrLowAlarm, style.lineWidth, Qt::DashDotDotLine);
}

QPen HighAlarmPen(const ChartStyle& style) {
    return GeometricPen(style.colors.m_clrHighAlarm, style.lineWidth, Qt::DashDotLine);
}

// Texts stand on cells of the window colour.
void DrawText(ChartCanvas& c, const CellFont& f, PixelPoint at, HAlign h, VAlign v,
              const QString& text) {
    // The text pen is set on every call because the callers leave line pens on the painter between
    // texts.
    c.p.setPen(QPen(ToQColor(c.style.colors.m_clrText)));
    DrawCellText(c.p, f, at, h, v, text, ToQColor(c.style.colors.m_clrWindow));
}

CellFont LabelFont(ChartCanvas& c) {
    // The font is selected on the painter and also returned, so the caller can read its metrics.
    CellFont f = MakeCellFont(c.layout.labelHeight, c.p.device());
    c.p.setFont(f.font);
    return f;
}

// How far a text reaches from its left end: its advance, or its glyphs where bold strokes
// overhang the advance.
int TextExtent(const CellFont& f, const QString& text) {
    // boundingRect().right() is the last pixel column of the glyphs, so + 1 turns it into a width.
    return std::max(f.Advance(text),
                    f.metrics.boundingRect(text).right() + 1 + (f.overstrike ? 1 : 0));
}

// The label font at the largest cell, up to the label height, at which each of the texts fits
// into room; selected on the painter.
CellFont FittedLabelFont(ChartCanvas& c, int room, const std::vector<QString>& texts) {
    const QPaintDevice* device = c.p.device();
    // Each probe height builds its own font, and the widest of all the texts decides whether that
    // height fits.
    const int cell = FitCellHeight(c.layout.labelHeight, room, [&](int height) {
        const CellFont f = MakeCellFont(height, device);
        int widest = 0;
        for (const QString& text : texts) {
            widest = std::max(widest, TextExtent(f, text));
        }
        return widest;
    });
    // The font is built again at the chosen height, because the probes keep none.
    CellFont f = MakeCellFont(cell, device);
    c.p.setFont(f.font);
    return f;
}

bool AnyLineShown(const ViewSettings& s) {
    return s.m_nShowTemp != 0 || s.m_nShowHighAlarm != 0 || s.m_nShowLowAlarm != 0;
}

} // namespace

void FillFrame(QPainter& p, QSize size, int thickness, const QColor& colour) {
    const int w = size.width();
    const int h = size.height();
    // The four strips overlap at the corners; each is thickness pixels deep from its own edge.
    p.fillRect(QRect(0, 0, w, thickness), colour);
    p.fillRect(QRect(0, h - thickness, w, thickness), colour);
    p.fillRect(QRect(0, 0, thickness, h), colour);
    p.fillRect(QRect(w - thickness, 0, thickness, h), colour);
}

ChartCanvas MakeChartCanvas(QPainter& painter, QSize surface, const ChartData& data,
                            const ViewSettings& settings, const ChartStyle& style) {
    // The layout comes from the surface's own size, so it matches what ComputeLayout gives any
    // other caller for that size.
    const ChartLayout l = ComputeLayout(surface.width(), surface.height());
    const ChartWindow& w = data.window;
    const ChartScales s = MakeScales(l, w);
    return ChartCanvas{painter,
                       surface,
                       l,
                       data,
                       settings,
                       style,
                       s,
                       MakeTimeTicks(l, w.first, w.last, s.sx),
                       MakeValueTicks(l, w.top, w.bottom, s.sy),
                       settings.m_nShowMarkers != 0 && w.last - w.first <= 1000};
}

void DrawPlotBackground(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    // Without fillPlot, the plot area keeps whatever the surface already holds.
    if (c.style.fillPlot) {
        c.p.fillRect(QRect(l.left, l.top, l.plotWidth, l.plotHeight),
                     ToQColor(c.style.colors.m_clrPlot));
    }
}

void DrawGrid(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    QPainter& p = c.p;
    p.setBrush(Qt::NoBrush);
    p.setPen(GeometricPen(c.style.colors.m_clrGrid, 1, Qt::DotLine));
    // Only the value 1 turns a grid on. Tick 0 is skipped because it lies on the plot frame's left
    // or bottom edge.
    if (c.settings.m_nGridX == 1) {
        for (std::size_t i = 1; i < c.timeTicks.size(); ++i) {
            p.drawLine(c.timeTicks[i].position, l.bottom, c.timeTicks[i].position, l.top);
        }
    }
    if (c.settings.m_nGridY == 1) {
        for (std::size_t i = 1; i < c.valueTicks.size(); ++i) {
            p.drawLine(l.left, c.valueTicks[i].position, l.right, c.valueTicks[i].position);
        }
    }
}

void DrawPlotFrame(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    QPainter& p = c.p;
    p.setPen(GeometricPen(c.style.colors.m_clrAxis, 1, Qt::SolidLine));
    p.drawLine(l.left, l.bottom, l.left, l.top);
    p.drawLine(l.left, l.bottom, l.right, l.bottom);
    p.drawLine(l.left, l.top, l.right, l.top);
    p.drawLine(l.right, l.bottom, l.right, l.top);
}

void DrawTraceAndMarkers(ChartCanvas& c) {
    if (c.settings.m_nShowTemp == 0) {
        return;
    }
    const ChartWindow& w = c.data.window;
    // Needs a window that passes IsDrawableWindow, so that each of the last - first + 1 points
    // indexes a stored sample.
    std::vector<PixelPoint> pts(static_cast<std::size_t>(w.last - w.first) + 1);
    for (int j = 0; j <= w.last - w.first; ++j) {
        pts[j] = SamplePixel(c.layout, c.scales, w, c.data.samples, j);
    }
    c.p.setPen(TracePen(c.style));
    // This brush fills the markers; the batched runs set their own brush from the pen colour and
    // then restore this one.
    c.p.setBrush(QBrush(ToQColor(c.style.colors.m_clrTrace)));
    if (c.style.traceMode == TraceMode::Segments) {
        DrawTraceSegments(c.p, pts, c.markersOn, c.style.markerRadius);
    } else {
        DrawTraceBatched(c.p, pts, c.markersOn, c.style.markerRadius);
    }
    // The brush is cleared so that later shapes are not filled with the trace colour.
    c.p.setBrush(Qt::NoBrush);
}

void DrawAlarmLines(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    const ChartWindow& w = c.data.window;
    auto alarmLine = [&](float limit, const QPen& pen) {
        const std::optional<int> v = AlarmTenths(limit);
        // A limit is drawn only inside the window's value range, inclusive at both ends, so its
        // line stays within the plot. A missing value draws nothing.
        if (v && w.bottom <= *v && *v <= w.top) {
            const int y = ValueY(l, c.scales, w, *v);
            c.p.setPen(pen);
            c.p.drawLine(l.left, y, l.right, y);
        }
    };
    if (c.settings.m_nShowLowAlarm != 0) {
        // Reads the limits through the config pointer, so ChartData must carry a configuration.
        alarmLine(c.data.config->tempLowAlarm, LowAlarmPen(c.style));
    }
    if (c.settings.m_nShowHighAlarm != 0) {
        alarmLine(c.data.config->tempHighAlarm, HighAlarmPen(c.style));
    }
}

void ClearOutsidePlot(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    const ChartStyle& style = c.style;
    // The kept rectangle extends keepBefore pixels above and to the left of the plot and keepAfter
    // pixels below and to the right. Both corner points are inclusive.
    const QRect kept(QPoint(l.left - style.keepBefore, l.top - style.keepBefore),
                     QPoint(l.right + style.keepAfter, l.bottom + style.keepAfter));
    // Paints the window colour over everything earlier steps drew outside the kept rectangle,
    // including trace pixels beyond the plot, since ValueY does not clip.
    FillOutside(c.p, c.surface, kept, ToQColor(style.colors.m_clrWindow));
    if (style.clientBorder) {
        // The client border is a one-pixel frame in the axis colour along the surface's edges.
        FillFrame(c.p, c.surface, 1, ToQColor(style.colors.m_clrAxis));
    }
}

// One slot for each line shown, packed from slot 0.
void DrawLegend(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    const int W = c.surface.width();
    const QPen tracePen = TracePen(c.style);
    const QPen lowPen = LowAlarmPen(c.style);
    const QPen highPen = HighAlarmPen(c.style);
    struct LegendEntry {
        bool shown;
        const QPen* pen;
        const char* label;
        bool marker;
    };
    // One size for the row, whichever entries are shown, so that switching a line never
    // resizes the others.
    const CellFont legendFont =
        FittedLabelFont(c, LegendTextRoom(W, l),
                        {QString::fromUtf8(kLegendTemperature), QString::fromUtf8(kLegendLowAlarm),
                         QString::fromUtf8(kLegendHighAlarm)});
    const LegendEntry legend[] = {
        {c.settings.m_nShowTemp != 0, &tracePen, kLegendTemperature, c.markersOn},
        {c.settings.m_nShowLowAlarm != 0, &lowPen, kLegendLowAlarm, false},
        {c.settings.m_nShowHighAlarm != 0, &highPen, kLegendHighAlarm, false},
    };
    int slot = 0;
    for (const LegendEntry& e : legend) {
        if (!e.shown) {
            continue;
        }
        // The slot advances only for shown entries, so shown lines pack from the left. With only
        // the two alarms shown, they take slots 0 and 1.
        const int x = LegendSlotX(W, slot++);
        c.p.setPen(*e.pen);
        c.p.drawLine(x, l.legendY, x + LegendLineLength(W), l.legendY);
        // Only the temperature entry can carry a marker. Since it always takes slot 0 when shown,
        // a centre fixed by the width and layout lands on its line.
        if (e.marker) {
            c.p.setBrush(QBrush(ToQColor(c.style.colors.m_clrTrace)));
            DrawMarker(c.p, LegendMarkerCentre(W, l), c.style.markerRadius);
            c.p.setBrush(Qt::NoBrush);
        }
        c.p.setFont(legendFont.font);
        // Each text starts at its slot's left end, one tick length below the legend line.
        DrawText(c, legendFont, {x, l.legendY + l.tickLength}, HAlign::Left, VAlign::Top,
                 QString::fromUtf8(e.label));
    }
}

void DrawTimeLabels(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    const CellFont labelFont = LabelFont(c);
    const QPen tickPen = GeometricPen(c.style.colors.m_clrAxis, 1, Qt::SolidLine);
    // The capacity is the plot width divided by the width of the measuring text's cell; labelled
    // has one entry per tick.
    const std::vector<bool> labelled = ThinLabels(
        static_cast<int>(c.timeTicks.size()), LabelCapacity(l.plotWidth, labelFont.measureWidth));
    for (std::size_t i = 0; i < c.timeTicks.size(); ++i) {
        if (!labelled[i]) {
            continue;
        }
        const int x = c.timeTicks[i].position;
        c.p.setPen(tickPen);
        // A tick mark is drawn only where a label is drawn.
        c.p.drawLine(x, l.bottom, x, l.bottom + l.tickLength);
        const CivilDateTime t = SampleTime(*c.data.config, c.timeTicks[i].value);
        DrawText(c, labelFont, {x, l.bottom + l.tickLength}, HAlign::Centre, VAlign::Top,
                 QString::fromStdString(TimeLabel(t)));
        // The date row sits one label height below the time row, under the same tick.
        DrawText(c, labelFont, {x, l.bottom + l.tickLength + l.labelHeight}, HAlign::Centre,
                 VAlign::Top, QString::fromStdString(DateLabel(t)));
    }
}

void DrawValueLabels(ChartCanvas& c) {
    // With no line shown, the value axis gets no ticks, labels or unit.
    if (!AnyLineShown(c.settings)) {
        return;
    }
    const ChartLayout& l = c.layout;
    const CellFont labelFont = LabelFont(c);
    const QPen tickPen = GeometricPen(c.style.colors.m_clrAxis, 1, Qt::SolidLine);
    const std::vector<bool> labelled =
        ThinLabels(static_cast<int>(c.valueTicks.size()),
                   LabelCapacity(l.plotHeight, 2 * labelFont.measureHeight));
    // Only the labelled texts are collected, in tick order, so the fitted font suits them all;
    // next walks them in the same order below.
    std::vector<QString> texts;
    for (std::size_t i = 0; i < c.valueTicks.size(); ++i) {
        if (labelled[i]) {
            texts.push_back(QString::fromStdString(ValueLabel(c.valueTicks[i].value)));
        }
    }
    // The labels stay right of the unit label, the unit label inside the surface.
    const QString unit = QString::fromStdString(UnitLabel(*c.data.config));
    const CellFont unitFont = FittedLabelFont(c, UnitLabelRoom(l), {unit});
    // One fitted size is used for all value labels, decided by the widest of them.
    const CellFont valueFont = FittedLabelFont(c, ValueLabelRoom(l), texts);
    std::size_t next = 0;
    for (std::size_t i = 0; i < c.valueTicks.size(); ++i) {
        if (!labelled[i]) {
            continue;
        }
        const int y = c.valueTicks[i].position;
        c.p.setFont(valueFont.font);
        // The text is right-aligned at the tick's outer end, with its cell ending just above the
        // tick's row.
        DrawText(c, valueFont, {l.left - l.tickLength, y}, HAlign::Right, VAlign::Bottom,
                 texts[next++]);
        c.p.setPen(tickPen);
        c.p.drawLine(l.left, y, l.left - l.tickLength, y);
    }
    c.p.setFont(unitFont.font);
    DrawText(c, unitFont, UnitLabelAnchor(l), HAlign::Right, VAlign::Bottom, unit);
}

void DrawTitle(ChartCanvas& c) {
    const ChartLayout& l = c.layout;
    const int W = c.surface.width();
    // The title uses the full title height and is not fitted to any room.
    const CellFont titleFont = MakeCellFont(l.titleHeight, c.p.device());
    c.p.setFont(titleFont.font);
    DrawText(c, titleFont, TitleAnchor(W, c.surface.height()), HAlign::Centre, VAlign::Bottom,
             QString::fromStdString(LoggerName(*c.data.config)));
    if (c.style.periodLine) {
        const ChartWindow& w = c.data.window;
        // The period line starts below both label rows, one further tick length down: bottom +
        // tick + 2 label heights ends the date row.
        DrawText(c, titleFont, {W / 2, l.bottom + 2 * l.tickLength + 2 * l.labelHeight},
                 HAlign::Centre, VAlign::Top,
                 QString::fromStdString(PeriodLabel(*c.data.config, w.first, w.last)));
    }
}
