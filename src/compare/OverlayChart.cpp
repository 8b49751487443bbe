// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/OverlayChart.h"

#include "chart/ChartDrawing.h"
#include "chart/ChartFonts.h"
#include "chart/ChartScales.h"
#include "export/ChartExport.h"
#include "export/PdfPage.h"
#include "stats/StatsReport.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kAxisColour(0, 0, 0);
const QColor kGridColour(205, 205, 205);
// Hidden runs' legend swatch and text.
const QColor kHiddenColour(160, 160, 160);
// The one-page summary's limit colour: no run has it.
const QColor kLimitColour(200, 0, 0);

// Screen-sized pictures get the main chart's 2-pixel trace; paper-sized ones as much in
// millimetres.
int TraceWidth(QSize surface) {
    // Width divided by 960, at least 2: 1920 pixels give 2, and 9600 give 10.
    return std::max(2, surface.width() / 960);
}

QPen GeometricPen(const QColor& colour, int width) {
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Non-cosmetic, so the width follows the painter's transform instead of staying one device
    // pixel.
    pen.setCosmetic(false);
    return pen;
}

QPen PenOf(const RunPen& run, int width) {
    QPen pen = GeometricPen(run.colour, width);
    pen.setStyle(run.style);
    if (run.style == Qt::CustomDashLine) {
        // Qt reads custom dash lengths in pen widths.
        pen.setDashPattern(run.dashes);
    }
    if (run.style != Qt::SolidLine) {
        // Flat caps so that each dash is not lengthened by square caps at both ends.
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

QPen LimitPen(int width) {
    QPen pen(kLimitColour, width, Qt::CustomDashLine, Qt::FlatCap);
    // This dash is not among the run styles, so a limit never looks like a run.
    pen.setDashPattern({8, 4});
    return pen;
}

int ToInt(std::int64_t v) {
    // Clamps to half the int range so that later pixel offsets added to the result cannot
    // overflow: 5 000 000 000 becomes 1 073 741 823.
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 2,
                                                     std::numeric_limits<int>::max() / 2));
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Rounds towards minus infinity where C++ division truncates: FloorDiv(-7, 2) is -4, not -3. b
    // must not be zero.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

enum class HAlign { Left, Centre, Right };

// Text whose cell has its top at y, placed by x as aligned.
void DrawCellText(QPainter& p, const CellFont& f, int x, int y, HAlign h, const QString& text) {
    const int width = f.Advance(text);
    const int left = h == HAlign::Centre ? x - width / 2 : h == HAlign::Right ? x - width : x;
    // The baseline sits at the cell's top plus the ascent.
    p.drawText(QPoint(left, y + f.ascent), text);
    if (f.overstrike) {
        // An overstruck font is drawn twice, one pixel apart, for a heavier stroke.
        p.drawText(QPoint(left + 1, y + f.ascent), text);
    }
}

// The label font at the largest cell, up to the label height, at which every text fits room.
CellFont FittedFont(const QPaintDevice* device, int largest, int room,
                    const std::vector<QString>& texts) {
    // The measure handed to FitCellHeight is the widest advance of all texts at a candidate cell
    // height.
    const int cell = FitCellHeight(largest, room, [&](int height) {
        const CellFont f = MakeCellFont(height, device);
        int widest = 0;
        for (const QString& text : texts) {
            widest = std::max(widest, f.Advance(text));
        }
        return widest;
    });
    return MakeCellFont(cell, device);
}

// The two rows under a time tick: time and date, or time of day and days since the start on
// an aligned axis.
std::pair<std::string, std::string> TimeTickTexts(const Study& study, std::int64_t sec) {
    // A valid origin gives real wall-clock time and date; an origin that is present but invalid
    // shows "--" in both rows.
    if (study.origin && IsValid(*study.origin)) {
        const CivilDateTime t = AddSeconds(*study.origin, sec);
        return {TimeLabel(t), DateLabel(t)};
    }
    if (study.origin) {
        return {"--", "--"};
    }
    // Without an origin, seconds since the start are shown as a time of day plus whole days,
    // negative seconds as 0: 90061 s gives 01:01:01 and "+1 сут".
    const std::int64_t s = std::max<std::int64_t>(0, sec);
    // Only the time fields of this value vary; its date is fixed.
    const CivilDateTime clock{2000,
                              1,
                              1,
                              static_cast<int>((s / 3600) % 24),
                              static_cast<int>((s / 60) % 60),
                              static_cast<int>(s % 60)};
    return {TimeLabel(clock), "+" + std::to_string(s / 86400) + " сут"};
}

std::string UnitText(const Study& study) {
    return study.fahrenheit ? "°F" : "°C";
}

// A pen's dashes in pixels, on and off in turn; none for a solid line.
std::vector<int> DashPixels(const RunPen& run, int width) {
    std::vector<int> pixels;
    if (run.style == Qt::SolidLine) {
        return pixels;
    }
    const QPen pen = PenOf(run, width);
    for (const qreal d : pen.dashPattern()) {
        // Pen-width units times the width, rounded and at least 1: {10, 3} at width 2 gives {20,
        // 6}.
        pixels.push_back(std::max(1, static_cast<int>(d * width + 0.5)));
    }
    if (pixels.size() % 2 != 0) {
        // An odd-length pattern gets its last entry repeated, so that even indices are always
        // drawn parts and odd ones gaps.
        pixels.push_back(pixels.back());
    }
    return pixels;
}

// Walks lengths along the trace and hands on the parts the dash pattern draws, the pattern
// running on from one piece of the trace to the next.
class Dasher {
public:
    explicit Dasher(std::vector<int> pattern)
        : m_pattern(std::move(pattern)), m_left(m_pattern.empty() ? 0 : m_pattern.front()) {}

    // The index and the length left persist across calls, so the pattern continues where the
    // previous piece stopped: with {20, 6}, Walk(30) hands on 0–20 and 26–30 and leaves 16 of the
    // next dash.
    template <typename OnPart> void Walk(int length, OnPart on) {
        if (m_pattern.empty()) {
            // Without a pattern the whole length is one drawn part.
            on(0, length);
            return;
        }
        int at = 0;
        while (at < length) {
            const int step = std::min(m_left, length - at);
            // Even indices are the pattern's drawn parts, odd ones its gaps.
            if (m_index % 2 == 0) {
                on(at, at + step);
            }
            at += step;
            m_left -= step;
            if (m_left == 0) {
                m_index = (m_index + 1) % m_pattern.size();
                m_left = m_pattern[m_index];
            }
        }
    }

private:
    std::vector<int> m_pattern;
    std::size_t m_index = 0;
    int m_left = 0;
};

// The trace of one run: each column a filled stroke, stretched to reach where the column before
// it ended, so that dense data needs no lines at all; the joins across empty columns as lines.
// A dashed run is the same cut by its pattern, which runs on along the whole trace: stroking a
// dashed line through thousands of points costs a hundred times more.
void DrawRun(QPainter& p, const std::vector<ColumnStroke>& columns, const RunPen& runPen,
             int width) {
    std::vector<QRect> strokes;
    std::vector<QLine> joins;
    strokes.reserve(columns.size());
    Dasher dasher(DashPixels(runPen, width));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnStroke& c = columns[i];
        int low = c.yLow;
        int high = c.yHigh;
        // A neighbouring column's stroke is stretched to the previous column's last pixel, closing
        // the gap without a line.
        if (i > 0 && columns[i - 1].x + 1 == c.x) {
            low = std::min(low, columns[i - 1].yLast);
            high = std::max(high, columns[i - 1].yLast);
        } else if (i > 0) {
            const QPoint from(columns[i - 1].x, columns[i - 1].yLast);
            const QPoint to(c.x, c.yFirst);
            const QPoint d = to - from;
            // Join length in pixels along the longer axis, which is what the dash pattern is
            // measured in.
            const int length = std::max(std::abs(d.x()), std::abs(d.y()));
            dasher.Walk(length, [&](int a, int b) {
                joins.emplace_back(from + d * a / length, from + d * b / length);
            });
        }
        dasher.Walk(high - low + 1, [&](int a, int b) {
            // Centred on x and padded by the width: width 2, low 100, part 0–5 gives a rectangle
            // from y 99 that is 6 high.
            strokes.emplace_back(c.x - width / 2, low + a - width / 2, width, b - a - 1 + width);
        });
    }
    // No pen, so the rectangles are filled without an outline that would widen them.
    p.setPen(Qt::NoPen);
    p.setBrush(runPen.colour);
    // All strokes go in a single call, which costs far less than many small ones.
    p.drawRects(strokes.data(), static_cast<int>(strokes.size()));
    if (!joins.empty()) {
        p.setPen(GeometricPen(runPen.colour, width));
        p.drawLines(joins.data(), static_cast<int>(joins.size()));
    }
}

void DrawLegend(QPainter& p, const OverlayLayout& layout, const Study& study,
                const OverlayView& view, int traceWidth) {
    if (layout.legendEntries.empty()) {
        return;
    }
    // One font for all entries, sized from the first; ComputeOverlayLayout gives every entry the
    // same height.
    const CellFont font = MakeCellFont(layout.legendEntries.front().height(), p.device());
    p.setFont(font.font);
    for (std::size_t i = 0; i < layout.legendEntries.size(); ++i) {
        const QRect& e = layout.legendEntries[i];
        // A run past the end of the hidden list counts as shown.
        const bool hidden = i < view.hidden.size() && view.hidden[i];
        // Swatch three text heights long, but never more than a quarter of the entry.
        const int swatch = std::min(3 * e.height(), e.width() / 4);
        const int y = e.top() + e.height() / 2;
        if (hidden) {
            p.setPen(GeometricPen(kHiddenColour, 1));
        } else {
            // A shown run's swatch uses its own pen, so its dash pattern is visible in the legend.
            p.setPen(PenOf(RunPenOf(static_cast<int>(i)), traceWidth));
        }
        p.drawLine(e.left(), y, e.left() + swatch - 1, y);
        const int textLeft = e.left() + swatch + std::max(1, e.height() / 2);
        const int room = e.right() + 1 - textLeft;
        // Too narrow for text: the swatch alone.
        if (room <= 0) {
            continue;
        }
        const QString text = font.metrics.elidedText(
            QString::fromStdString(RunLegendText(study, static_cast<int>(i))), Qt::ElideRight,
            room - (font.overstrike ? 1 : 0));
        p.setPen(hidden ? kHiddenColour : kAxisColour);
        DrawCellText(p, font, textLeft, e.top(), HAlign::Left, text);
    }
}

struct Axes {
    std::vector<TickMark> time;
    std::vector<TickMark> value;
};

void DrawGridAndFrame(QPainter& p, const ChartLayout& l, const Axes& axes) {
    // Grid first, then the frame over it, so the frame's edge is not greyed.
    p.setPen(GeometricPen(kGridColour, 1));
    for (const TickMark& t : axes.time) {
        p.drawLine(t.position, l.top, t.position, l.bottom);
    }
    for (const TickMark& t : axes.value) {
        p.drawLine(l.left, t.position, l.right, t.position);
    }
    p.setPen(GeometricPen(kAxisColour, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(l.left, l.top, l.plotWidth, l.plotHeight));
}

void DrawLimits(QPainter& p, const ChartLayout& l, const ChartScales& scales, const ChartWindow& w,
                const Study& study, int traceWidth) {
    struct Line {
        int tenths;
        std::string name;
    };
    std::vector<Line> lines;
    // Limits are in tenths of a degree.
    if (study.limits.lowTenths) {
        lines.push_back({*study.limits.lowTenths, "нижняя граница "});
    }
    if (study.limits.highTenths) {
        lines.push_back({*study.limits.highTenths, "верхняя граница "});
    }
    if (lines.empty()) {
        return;
    }
    // Sorted so the last line is the highest value, whose label goes above it; a single limit, low
    // or high, is labelled above.
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.tenths < b.tenths; });
    // Limit labels are four fifths of the axis labels' height, at least 1.
    const CellFont font = MakeCellFont(std::max(1, (l.labelHeight * 4) / 5), p.device());
    p.setFont(font.font);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int y = ValueY(l, scales, w, lines[i].tenths);
        // A limit outside the visible value range is not drawn.
        if (y < l.top || y > l.bottom) {
            continue;
        }
        p.setPen(LimitPen(traceWidth));
        p.drawLine(l.left, y, l.right, y);
        // The upper limit's name above its line, the lower one's below, so that close limits
        // keep both readable.
        const QString text = QString::fromStdString(
            lines[i].name + OneDecimalText(lines[i].tenths / 10.0) + " " + UnitText(study));
        const bool above = i + 1 == lines.size();
        const int pad = std::max(1, l.tickLength / 2);
        const int top = above ? y - traceWidth - font.cellHeight : y + traceWidth;
        const int right = l.right - pad;
        // White box behind the label, padded on both sides, so traces under it do not cross the
        // text.
        p.fillRect(QRect(right - font.Advance(text) - pad, top, font.Advance(text) + 2 * pad,
                         font.cellHeight),
                   kWhite);
        p.setPen(kLimitColour);
        DrawCellText(p, font, right, top, HAlign::Right, text);
    }
}

void DrawTimeLabels(QPainter& p, const ChartLayout& l, const Study& study,
                    const std::vector<TickMark>& ticks) {
    const CellFont font = MakeCellFont(l.labelHeight, p.device());
    p.setFont(font.font);
    // Only the ticks ThinLabels keeps for the capacity that fits the plot width get a mark and
    // text.
    const std::vector<bool> labelled =
        ThinLabels(static_cast<int>(ticks.size()), LabelCapacity(l.plotWidth, font.measureWidth));
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (!labelled[i]) {
            continue;
        }
        const int x = ticks[i].position;
        p.setPen(GeometricPen(kAxisColour, 1));
        p.drawLine(x, l.bottom, x, l.bottom + l.tickLength);
        const auto [upper, lower] = TimeTickTexts(study, ticks[i].value);
        p.setPen(kAxisColour);
        // Time in the upper row, with the date or day count one label height below it.
        DrawCellText(p, font, x, l.bottom + l.tickLength, HAlign::Centre,
                     QString::fromStdString(upper));
        DrawCellText(p, font, x, l.bottom + l.tickLength + l.labelHeight, HAlign::Centre,
                     QString::fromStdString(lower));
    }
}

void DrawValueLabels(QPainter& p, const ChartLayout& l, const Study& study,
                     const std::vector<TickMark>& ticks) {
    const CellFont measure = MakeCellFont(l.labelHeight, p.device());
    // Each label needs twice the measured height of room along the axis.
    const std::vector<bool> labelled = ThinLabels(
        static_cast<int>(ticks.size()), LabelCapacity(l.plotHeight, 2 * measure.measureHeight));
    std::vector<QString> texts;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // Unlabelled ticks get empty texts, which add no width when the font is fitted.
        texts.push_back(labelled[i] ? QString::fromStdString(ValueLabel(ticks[i].value))
                                    : QString());
    }
    // The font shrinks until the widest kept label fits the room left of the axis.
    const CellFont font = FittedFont(p.device(), l.labelHeight, ValueLabelRoom(l), texts);
    p.setFont(font.font);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (!labelled[i]) {
            continue;
        }
        const int y = ticks[i].position;
        p.setPen(GeometricPen(kAxisColour, 1));
        p.drawLine(l.left, y, l.left - l.tickLength, y);
        p.setPen(kAxisColour);
        // Right-aligned at the tick's end, with the text's bottom on the tick.
        DrawCellText(p, font, l.left - l.tickLength, y - font.cellHeight, HAlign::Right, texts[i]);
    }
    const QString unit = QString::fromStdString(study.fahrenheit ? "(F)" : "(C)");
    // The unit is fitted on its own against its own room.
    const CellFont unitFont = FittedFont(p.device(), l.labelHeight, UnitLabelRoom(l), {unit});
    p.setFont(unitFont.font);
    const PixelPoint anchor = UnitLabelAnchor(l);
    DrawCellText(p, unitFont, anchor.x, anchor.y - unitFont.cellHeight, HAlign::Right, unit);
}

bool IsDrawable(const ChartLayout& l, const ChartWindow& w) {
    // The window must span time and run from a higher value at the top to a lower one at the
    // bottom.
    return l.plotWidth >= 1 && l.plotHeight >= 1 && w.first < w.last && w.top > w.bottom;
}

} // namespace

std::vector<ColumnStroke> ReduceToColumns(const ChartLayout& layout, const ChartWindow& window,
                                          const StudyRun& run) {
    std::vector<ColumnStroke> columns;
    const std::vector<std::int16_t>& samples = run.recording.samples;
    const std::int64_t n = static_cast<std::int64_t>(samples.size());
    // No samples or nothing drawable: no columns.
    if (n == 0 || !IsDrawable(layout, window)) {
        return columns;
    }
    // The samples inside the window and one beyond each end, whose joins run to the edges.
    std::int64_t from = 1;
    // Samples are numbered from 1; without a positive period only the first one is used.
    std::int64_t to = run.periodSec > 0 ? n : 1;
    if (run.periodSec > 0) {
        // Worked through: start 0, period 60 and a window of 150 to 400 give from = 3 and to =
        // min(n, 8).
        from = std::max<std::int64_t>(
            1, -FloorDiv(run.startSec - window.first, run.periodSec)); // ceil, less one
        to = std::min<std::int64_t>(
            n, FloorDiv(std::int64_t{window.last} - run.startSec, run.periodSec) + 2);
    }
    // A window past the last sample leaves from above to.
    if (from > to) {
        return columns;
    }
    const ChartScales scales = MakeScales(layout, window);
    const auto xOf = [&](std::int64_t k) {
        // ToInt keeps the sample's offset within int range before it is mapped to a pixel.
        return SampleX(layout, scales, ToInt(run.SampleSec(static_cast<int>(k)) - window.first));
    };
    // Dense data collapses into about one column per pixel, so the reservation is capped near
    // twice the plot width.
    columns.reserve(
        static_cast<std::size_t>(std::min<std::int64_t>(to - from + 1, 2 * layout.plotWidth + 4)));
    // Column by column: where the next one starts is worked out and then checked against the
    // mapping itself, so that each sample lands in the column SampleX gives it; the values in
    // between are only compared.
    const double samplesPerPixel =
        run.periodSec > 0 ? 1.0 / (scales.sx * static_cast<double>(run.periodSec)) : 0.0;
    std::int64_t k = from;
    while (k <= to) {
        const int x = xOf(k);
        std::int64_t end = k;
        // Only data denser than one sample per pixel jumps ahead by the estimate; sparser data
        // goes one sample at a time.
        if (samplesPerPixel > 1.0) {
            const double offset = static_cast<double>(run.startSec - window.first) /
                                  static_cast<double>(run.periodSec);
            const double next = (x - layout.left + 1) * samplesPerPixel - offset + 1.0;
            // The estimate of the column's last sample is clamped to k..to, then stepped back
            // while it lands in another column; the loop below steps forward while the next one
            // still lands in x, so rounding never moves a sample to another column.
            end = std::clamp<std::int64_t>(static_cast<std::int64_t>(next), k, to);
            while (end > k && xOf(end) != x) {
                --end;
            }
        }
        while (end < to && xOf(end + 1) == x) {
            ++end;
        }
        int low = samples[static_cast<std::size_t>(k - 1)];
        int high = low;
        // Covers samples k+1 to end, with sample k as the starting value.
        for (std::int64_t j = k; j < end; ++j) {
            const int v = samples[static_cast<std::size_t>(j)];
            low = std::min(low, v);
            high = std::max(high, v);
        }
        columns.push_back(
            {x, ValueY(layout, scales, window, high), ValueY(layout, scales, window, low),
             ValueY(layout, scales, window, samples[static_cast<std::size_t>(k - 1)]),
             ValueY(layout, scales, window, samples[static_cast<std::size_t>(end - 1)])});
        k = end + 1;
    }
    return columns;
}

void DrawOverlayChart(QPainter& p, QSize surface, const Study& study, const OverlayView& view) {
    // Saved and restored so the caller's painter state is left unchanged.
    p.save();
    PrepareChartPainter(p);
    p.fillRect(QRect(QPoint(0, 0), surface), kWhite);
    const OverlayLayout layout = ComputeOverlayLayout(surface, study);
    const ChartLayout& l = layout.plot;
    const ChartWindow& w = view.window;
    const int traceWidth = TraceWidth(surface);
    // An undrawable plot leaves only the white surface and the legend.
    if (IsDrawable(l, w)) {
        const ChartScales scales = MakeScales(l, w);
        const Axes axes{MakeTimeTicks(l, w.first, w.last, scales.sx),
                        MakeValueTicks(l, w.top, w.bottom, scales.sy)};
        DrawGridAndFrame(p, l, axes);
        p.save();
        // One pixel more than the plot, so the frame's right and bottom edges are included and
        // traces stop at the frame.
        p.setClipRect(QRect(l.left, l.top, l.plotWidth + 1, l.plotHeight + 1));
        for (std::size_t i = 0; i < study.runs.size(); ++i) {
            if (i < view.hidden.size() && view.hidden[i]) {
                continue;
            }
            DrawRun(p, ReduceToColumns(l, w, study.runs[i]), RunPenOf(static_cast<int>(i)),
                    traceWidth);
        }
        p.restore();
        // Limits over the traces, so that a run along a limit leaves the limit seen.
        DrawLimits(p, l, scales, w, study, traceWidth);
        DrawTimeLabels(p, l, study, axes.time);
        DrawValueLabels(p, l, study, axes.value);
    }
    // The legend is drawn even when the plot is not.
    DrawLegend(p, layout, study, view, traceWidth);
    p.restore();
}

QImage RenderOverlayImage(const Study& study, const OverlayView& view, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // A null image, for example one of empty size, is returned without painting.
    if (image.isNull()) {
        return image;
    }
    QPainter painter(&image);
    DrawOverlayChart(painter, size, study, view);
    return image;
}

std::string OverlayPngBytes(const Study& study, const OverlayView& view, QSize size) {
    return PngFileBytes(RenderOverlayImage(study, view, size));
}

std::string OverlayPdfBytes(const Study& study, const OverlayView& view) {
    return RepeatablePdf(QPageLayout::Landscape, QStringLiteral("Сравнение записей"), std::nullopt,
                         [&](QPdfWriter& writer, QPainter& painter) {
                             // The page is drawn at the writer's size in device pixels, so
                             // TraceWidth scales with it.
                             DrawOverlayChart(painter, QSize(writer.width(), writer.height()),
                                              study, view);
                         });
}
