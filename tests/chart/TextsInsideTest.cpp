// SPDX-License-Identifier: GPL-3.0-or-later
// The legend, the axis labels and the title lie whole inside the surface and off the plot, at
// the sizes the window has on displays scaled to 100, 125, 150 and 200 %.
#include "chart/ChartDrawing.h"
#include "chart/PrintDrawing.h"
#include "document/DataLoggerDoc.h"
#include "support/ConfigBuilder.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The main window's menu, tool bar and status bar take this many device-independent pixels of
// its client area's height (Fusion style, as measured under X11); the view has the rest.
constexpr int kChromeHeight = 79;

struct Surface {
    QSize size;
    std::string name;
};

// The chart view's device pixels in main-window client areas from 640 x 400 device pixels up
// (1920 x 1061 and 1920 x 1040: maximised on a 1920 x 1080 screen) at each scale, and the view
// measured at 200 % in the default window, whose legend lay half under the status bar.
std::vector<Surface> ViewSurfaces() {
    const QSize clients[] = {{640, 400},  {800, 600},  {1024, 600},  {1152, 648},
                             {1280, 720}, {1366, 768}, {1920, 1040}, {1920, 1061}};
    std::vector<Surface> surfaces;
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        const int chrome = static_cast<int>(std::lround(kChromeHeight * scale));
        for (const QSize c : clients) {
            surfaces.push_back({{c.width(), c.height() - chrome},
                                std::to_string(c.width()) + "x" + std::to_string(c.height()) +
                                    " at " + std::to_string(scale)});
        }
    }
    surfaces.push_back({{1152, 490}, "default window at 2"});
    // Far wider than high: the texts' size comes from the height alone.
    surfaces.push_back({{1920, 300}, "a strip"});
    return surfaces;
}

LoggerConfig Config() {
    return ConfigBuilder()
        .Stamp({2015, 3, 5, 10, 0, 0})
        .Period(60)
        .Alarms(-20.0F, -5.0F)
        .Name("Холодная камера");
}

// Cold-room readings: negative labels, the widest the value axis gets.
std::vector<std::int16_t> Samples() {
    std::vector<std::int16_t> samples(801);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(-250 + static_cast<int>(i % 150));
    }
    return samples;
}

const QRgb kMargin = qRgb(0, 255, 0);
constexpr int kMarginWidth = 200;

// The chart drawn for a surface of `size` in the middle of a larger picture filled with
// kMargin: whatever the drawing puts outside the surface shows there instead of being cut off.
QImage DrawWithMargin(QSize size, const std::function<void(QPainter&)>& draw) {
    QImage image(size + QSize(2 * kMarginWidth, 2 * kMarginWidth), QImage::Format_RGB32);
    image.fill(kMargin);
    QPainter p(&image);
    PrepareChartPainter(p);
    p.translate(kMarginWidth, kMarginWidth);
    draw(p);
    return image;
}

// Pixels outside the surface that the drawing touched.
int PixelsOutside(const QImage& image, QSize size) {
    const QRect surface(QPoint(kMarginWidth, kMarginWidth), size);
    int touched = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            touched += !surface.contains(x, y) && image.pixel(x, y) != kMargin ? 1 : 0;
        }
    }
    return touched;
}

QRgb ToRgb(Rgb c) {
    return qRgb(c.r, c.g, c.b);
}

QRgb At(const QImage& image, int x, int y) {
    return image.pixel(kMarginWidth + x, kMarginWidth + y);
}

} // namespace

// Scheme 2 tells the parts apart: texts stand on cells of the window's red, the plot is black
// and the client border black. A text cell over the border or the plot leaves red there.
TEST(TextsInsideTest, ScreenTextsStayInsideTheViewAndOffThePlot) {
    CDataLoggerDoc doc;
    doc.SetRecording(Config(), Samples());
    ViewSettings settings;
    settings.m_nScheme = 2;
    const ChartColors colours = SchemeColors(settings);
    const QRgb window = ToRgb(colours.m_clrWindow);
    for (const Surface& s : ViewSurfaces()) {
        const QImage image = DrawWithMargin(s.size, [&](QPainter& p) {
            ChartStyle style;
            style.colors = colours;
            DrawChart(p, s.size, {doc.Samples(), doc.Window(), &doc.m_config}, settings, style);
        });
        EXPECT_EQ(PixelsOutside(image, s.size), 0) << s.name;
        const ChartLayout l = ComputeLayout(s.size.width(), s.size.height());
        int onBorder = 0;
        for (int x = 0; x < s.size.width(); ++x) {
            onBorder += At(image, x, 0) == window ? 1 : 0;
            onBorder += At(image, x, s.size.height() - 1) == window ? 1 : 0;
        }
        for (int y = 0; y < s.size.height(); ++y) {
            onBorder += At(image, 0, y) == window ? 1 : 0;
            onBorder += At(image, s.size.width() - 1, y) == window ? 1 : 0;
        }
        EXPECT_EQ(onBorder, 0) << s.name;
        int onPlot = 0;
        for (int y = l.top; y <= l.bottom; ++y) {
            for (int x = l.left; x <= l.right; ++x) {
                onPlot += At(image, x, y) == window ? 1 : 0;
            }
        }
        EXPECT_EQ(onPlot, 0) << s.name;
        // The legend's texts are there: the row under the legend lines holds their ink.
        int ink = 0;
        for (int y = l.legendY + l.tickLength; y < LegendTextBottom(l); ++y) {
            for (int x = LegendSlotX(s.size.width(), 0); x < s.size.width() - 1; ++x) {
                ink += At(image, x, y) == ToRgb(colours.m_clrText) ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 0) << s.name;
    }
}

// Paper and the bitmap take the same layout: a bitmap much wider than high keeps its texts.
TEST(TextsInsideTest, BitmapTextsStayInsideThePicture) {
    CDataLoggerDoc doc;
    doc.SetRecording(Config(), Samples());
    ViewSettings settings;
    for (const QSize size : {QSize(1920, 1080), QSize(1920, 700), QSize(2400, 500)}) {
        const QImage image = DrawWithMargin(
            size, [&](QPainter& p) { DrawChartForPrint(p, size, doc, settings, kBitmapSettings); });
        EXPECT_EQ(PixelsOutside(image, size), 0) << size.width() << "x" << size.height();
    }
}

// What the window's width asks for, as long as it fits; else the largest that does.
TEST(TextsInsideTest, LabelHeightFollowsTheWidthAsFarAsTheHeightAllows) {
    struct Case {
        int width, height, labelHeight;
    };
    const Case cases[] = {
        {1000, 600, 17}, // the worked example: the width decides
        {1920, 1080, 34},
        {1152, 490, 17}, // the width would give 20, whose legend ends below the view
        {1920, 300, 11},
        {40, 20, 1},
    };
    for (const Case& c : cases) {
        const ChartLayout l = ComputeLayout(c.width, c.height);
        EXPECT_EQ(l.labelHeight, c.labelHeight) << c.width << "x" << c.height;
    }
    // Every surface from 2 x 2 up: the texts fit whenever a label height above 1 is used, and
    // never is a label height lower than one that fits.
    for (int width = 2; width <= 4000; width += 37) {
        for (int height = 2; height <= 2400; height += 23) {
            const ChartLayout l = ComputeLayout(width, height);
            const int byWidth = std::max(1, l.plotWidth / 45);
            ASSERT_LE(l.labelHeight, byWidth);
            if (l.labelHeight > 1) {
                ASSERT_TRUE(TextsFitVertically(height, l)) << width << "x" << height;
            }
            if (l.labelHeight < byWidth) {
                ChartLayout larger = l;
                larger.labelHeight = l.labelHeight + 1;
                larger.titleHeight = std::max(1, (larger.labelHeight * 20) / 15);
                larger.tickLength = std::max(1, (larger.labelHeight * 5) / 15);
                larger.legendY =
                    l.bottom + 3 * larger.tickLength + 2 * larger.labelHeight + larger.titleHeight;
                ASSERT_FALSE(TextsFitVertically(height, larger)) << width << "x" << height;
            }
        }
    }
}
