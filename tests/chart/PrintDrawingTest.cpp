// SPDX-License-Identifier: GPL-3.0-or-later
// The chart on paper and in the bitmap, and the legend and unit label fitted to their places.
#include "chart/PrintDrawing.h"

#include "chart/ChartPainter.h"
#include "document/DataLoggerDoc.h"
#include "support/ConfigBuilder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <set>

namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(250, 0, 0);
const QRgb kGrey = qRgb(100, 100, 100);

// A page of 2000 x 1400: L 200, T 140, R 1800, B 1120, u 35, t 11.
constexpr int kW = 2000, kH = 1400;

LoggerConfig Config() {
    return ConfigBuilder()
        .Stamp({2014, 3, 1, 10, 0, 0})
        .Period(60)
        .Alarms(10.0F, 35.0F)
        .Name("Склад 1");
}

QImage Page(const CDataLoggerDoc& doc, const ViewSettings& s, const PrintSettings& print,
            QSize size = {kW, kH}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter p(&image);
    DrawChartForPrint(p, size, doc, s, print);
    return image;
}

int Count(const QImage& image, const QRect& rect, QRgb colour) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            n += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

ViewSettings OnlyTrace(bool markers) {
    ViewSettings s;
    s.m_nShowLowAlarm = 0;
    s.m_nShowHighAlarm = 0;
    s.m_nShowMarkers = markers ? 1 : 0;
    return s;
}

} // namespace

TEST(PrintDrawingTest, FewerThanTwoSamplesLeaveThePageBlank) {
    for (int n : {0, 1}) {
        CDataLoggerDoc doc;
        doc.SetRecording(Config(), std::vector<std::int16_t>(n, 250));
        const QImage page = Page(doc, ViewSettings{}, kPaperSettings);
        EXPECT_EQ(Count(page, page.rect(), kWhite), kW * kH) << n;
    }
}

TEST(PrintDrawingTest, SchemeZeroOnPaperIsBlackOnWhiteWithSchemeLines) {
    CDataLoggerDoc doc;
    doc.SetRecording(Config(), std::vector<std::int16_t>(801, 250));
    doc.PushZoom(1, 801, 400, 0);
    ViewSettings s; // scheme 0: a black plot on the screen
    const QImage page = Page(doc, s, kPaperSettings);
    const int L = 200, T = 140, R = 1800, B = 1120;
    // Only paper colours anywhere on the page.
    std::set<QRgb> colours;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            colours.insert(page.pixel(x, y));
        }
    }
    EXPECT_EQ(colours, (std::set<QRgb>{kWhite, kBlack, kRed, kGrey}));
    // A white plot with a dotted grey grid (the second time tick is at x = 280).
    EXPECT_EQ(page.pixel(L + 20, B - 20), kWhite);
    const int gridGrey = Count(page, QRect(280, T + 1, 1, B - T - 1), kGrey);
    EXPECT_GT(gridGrey, (B - T) / 4);
    EXPECT_LT(gridGrey, (B - T) * 3 / 4);
    // A red trace 10 pixels wide at 25.0 (y = 1120 - trunc(250 * 2.45) = 508).
    EXPECT_EQ(Count(page, QRect(L + 300, 500, 1, 20), kRed), 10);
    // A black frame, and black texts: the title over (1000, 112).
    EXPECT_EQ(page.pixel(L, (T + B) / 2), kBlack);
    EXPECT_EQ(page.pixel(R, (T + B) / 2), kBlack);
    EXPECT_EQ(page.pixel((L + R) / 2, T), kBlack);
    EXPECT_GT(Count(page, QRect(900, 112 - 46, 200, 46), kBlack), 100);
}

TEST(PrintDrawingTest, ZoomedWindowPrintsItsPeriodLine) {
    EXPECT_EQ(PeriodLabel(Config(), 11, 71),
              "Начало:01-03-2014 10:10:00    Конец:01-03-2014 11:10:00");
    CDataLoggerDoc doc;
    doc.SetRecording(Config(), std::vector<std::int16_t>(200, 250));
    doc.PushZoom(11, 71, 400, 0);
    const QImage page = Page(doc, ViewSettings{}, kPaperSettings);
    // In the title font (46) at (1000, B + 2t + 2u = 1212), centre / top; nothing else stands
    // there.
    const QRect line(0, 1212, kW, 46);
    int leftmost = kW, rightmost = 0;
    for (int y = line.top(); y <= line.bottom(); ++y) {
        for (int x = 0; x < kW; ++x) {
            if (page.pixel(x, y) == kBlack) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_NEAR((leftmost + rightmost) / 2, kW / 2, 3);
    EXPECT_GT(rightmost - leftmost, kW / 3);
    // The same page without zoom prints another period.
    CDataLoggerDoc whole;
    whole.SetRecording(Config(), std::vector<std::int16_t>(200, 250));
    EXPECT_NE(page.copy(line), Page(whole, ViewSettings{}, kPaperSettings).copy(line));
}

TEST(PrintDrawingTest, MarkersAndTraceHaveTheMediumsSizes) {
    struct Case {
        PrintSettings print;
        int radius, width;
    };
    for (const Case& c : {Case{kPaperSettings, 15, 10}, Case{kBitmapSettings, 3, 2}}) {
        CDataLoggerDoc doc;
        doc.SetRecording(Config(), std::vector<std::int16_t>(11, 200));
        doc.PushZoom(1, 11, 400, 0);
        const QImage page = Page(doc, OnlyTrace(true), c.print);
        // Samples every 160 pixels from x = 200, at y = 1120 - trunc(200 * 2.45) = 630.
        const int y = 630, marker = 200 + 160 * 5, between = marker + 80;
        const int outer = c.radius + c.width / 2;
        EXPECT_EQ(page.pixel(marker, y - outer + 1), kRed) << c.radius;
        EXPECT_NE(page.pixel(marker, y - outer - 2), kRed) << c.radius;
        EXPECT_EQ(Count(page, QRect(between, y - 30, 1, 60), kRed), c.width) << c.radius;
    }
}

// From the top-left corner of the plot to its bottom-right corner, clear of the labels.
TEST(PrintDrawingTest, MarkersAtThePlotsEdgesOnPaper) {
    CDataLoggerDoc doc;
    doc.SetRecording(Config(), {400, 200, 0});
    doc.PushZoom(1, 3, 400, 0);
    const int L = 200, T = 140, R = 1800, B = 1120;
    // Right and bottom: the marker is whole, outline included (radius 15 + 5).
    const QImage paper = Page(doc, OnlyTrace(true), kPaperSettings);
    EXPECT_EQ(paper.pixel(R + 19, B), kRed);
    EXPECT_EQ(paper.pixel(R, B + 19), kRed);
    EXPECT_EQ(Count(paper, QRect(R + 21, B - 30, 30, 60), kRed), 0);
    EXPECT_EQ(Count(paper, QRect(R - 30, B + 21, 60, 30), kRed), 0);
    // Left and top: kept as far as the line width (10) beyond the plot.
    EXPECT_EQ(paper.pixel(L - 10, T), kRed);
    EXPECT_EQ(paper.pixel(L, T - 10), kRed);
    EXPECT_EQ(Count(paper, QRect(0, 0, L - 10, B + 25), kRed), 0);
    EXPECT_EQ(Count(paper, QRect(0, 0, kW, T - 10), kRed), 0);

    // The bitmap keeps the plot alone, filled with the scheme's plot colour.
    const QImage bitmap = Page(doc, OnlyTrace(true), kBitmapSettings);
    EXPECT_EQ(bitmap.pixel(R, B - 1), kRed);
    EXPECT_EQ(Count(bitmap, QRect(R + 1, B - 10, 10, 20), kRed), 0);
    EXPECT_EQ(Count(bitmap, QRect(L - 10, T - 10, 20, 10), kRed), 0);
    EXPECT_EQ(bitmap.pixel(L + 20, B - 20), kBlack);
    EXPECT_EQ(bitmap.pixel(L - 20, B - 20), kWhite);
}
