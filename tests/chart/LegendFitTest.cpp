// SPDX-License-Identifier: GPL-3.0-or-later
// Legend texts and the unit label fit their places on the screen, on paper and in the bitmap,
// in a bold face at every size.
#include "chart/ChartFonts.h"
#include "chart/ChartPainter.h"
#include "chart/PrintDrawing.h"
#include "document/DataLoggerDoc.h"
#include "support/ConfigBuilder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);

enum class Medium { Screen, Paper };

struct Surface {
    Medium medium;
    QSize size;
    const char* name;
};

// A4 portrait at 600 dpi.
const QSize kA4At600(4961, 7016);

LoggerConfig Config() {
    return ConfigBuilder().Stamp({2015, 3, 5, 10, 0, 0}).Period(60).Alarms(-20.0F, -5.0F);
}

// Cold-room readings: negative labels, the widest the value axis gets.
void Record(CDataLoggerDoc& doc) {
    std::vector<std::int16_t> samples(801);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(-250 + static_cast<int>(i % 150));
    }
    doc.SetRecording(Config(), samples);
}

// The rows from `top` on, `rows` high, of the chart drawn in white scheme on the surface; for
// paper only those rows are drawn (a whole page at 600 dpi is 130 MB).
QImage DrawRows(const Surface& s, const ViewSettings& settings, int top, int rows) {
    CDataLoggerDoc doc;
    Record(doc);
    QImage image(s.size.width(), rows, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (s.medium == Medium::Screen) {
        QImage full(s.size, QImage::Format_RGB32);
        PaintChart(full, doc, settings);
        return full.copy(0, top, s.size.width(), rows);
    }
    QPainter p(&image);
    p.translate(0, -top);
    DrawChartForPrint(p, s.size, doc, settings, kPaperSettings);
    return image;
}

// Rightmost column with a text pixel in the rows; -1 for none.
int RightmostInk(const QImage& image, int fromX, int toX) {
    for (int x = toX - 1; x >= fromX; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) == kBlack) {
                return x;
            }
        }
    }
    return -1;
}

// Share of horizontal ink runs at least two pixels long: bold strokes are.
double WideRunShare(const QImage& image, int fromX, int toX) {
    int runs = 0, wide = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = fromX; x <= toX; ++x) {
            const bool ink = x < toX && image.pixel(x, y) == kBlack;
            if (ink) {
                ++run;
            } else if (run > 0) {
                ++runs;
                wide += run >= 2 ? 1 : 0;
                run = 0;
            }
        }
    }
    return runs == 0 ? 0.0 : static_cast<double>(wide) / runs;
}

const Surface kSurfaces[] = {
    {Medium::Screen, {640, 360}, "640"},     {Medium::Screen, {1152, 648}, "1152"},
    {Medium::Screen, {1280, 720}, "1280"},   {Medium::Screen, {1366, 768}, "1366"},
    {Medium::Screen, {1600, 900}, "1600"},   {Medium::Screen, {1920, 1080}, "1920"},
    {Medium::Paper, kA4At600, "A4 600 dpi"}, {Medium::Paper, {1920, 1080}, "bitmap size"},
};

} // namespace

// Each text alone in slot 0, where nothing is drawn over it: it must end before slot 1.
TEST(LegendFitTest, NoLegendTextReachesTheNextSlot) {
    struct Entry {
        int temp, low, high;
    };
    for (const Surface& s : kSurfaces) {
        const ChartLayout l = ComputeLayout(s.size.width(), s.size.height());
        const int top = l.legendY + l.tickLength;
        const int next = LegendSlotX(s.size.width(), 1);
        for (const Entry e : {Entry{1, 0, 0}, Entry{0, 1, 0}, Entry{0, 0, 1}}) {
            ViewSettings settings;
            settings.m_nScheme = 1;
            settings.m_nShowTemp = e.temp;
            settings.m_nShowLowAlarm = e.low;
            settings.m_nShowHighAlarm = e.high;
            const QImage rows = DrawRows(s, settings, top, l.labelHeight);
            // Short of the client border on the screen.
            const int right =
                RightmostInk(rows, LegendSlotX(s.size.width(), 0), s.size.width() - 2);
            EXPECT_GT(right,
                      LegendSlotX(s.size.width(), 0) + (next - LegendSlotX(s.size.width(), 0)) / 2)
                << s.name;
            EXPECT_LT(right, next) << s.name << " " << e.temp << e.low << e.high;
            EXPECT_GT(WideRunShare(rows, 0, next), 0.6) << s.name;
        }
    }
}

// The unit label ends left of the value labels' column, which keeps clear of it.
TEST(LegendFitTest, UnitLabelKeepsItsGapToTheValueLabels) {
    for (const Surface& s : kSurfaces) {
        const ChartLayout l = ComputeLayout(s.size.width(), s.size.height());
        ViewSettings settings;
        settings.m_nScheme = 1;
        const int top = l.top - l.labelHeight;
        const QImage rows = DrawRows(s, settings, top, l.bottom - top);
        const int unitRight = UnitLabelAnchor(l).x;
        const int gap = std::max(1, l.tickLength / 2);
        // The unit label is there, and nothing stands in the gap right of it.
        EXPECT_GT(RightmostInk(rows, 0, unitRight), unitRight - l.labelHeight) << s.name;
        EXPECT_EQ(RightmostInk(rows, unitRight, unitRight + gap), -1) << s.name;
        // The value labels are there, right of the gap.
        EXPECT_GT(RightmostInk(rows, unitRight + gap, l.left - l.tickLength), unitRight + gap)
            << s.name;
    }
}
