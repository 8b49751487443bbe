// SPDX-License-Identifier: GPL-3.0-or-later
#include "compare/OverlayChart.h"

#include "OverlayFixtures.h"
#include "chart/ChartScales.h"
#include "support/PdfPages.h"
#include "support/TempDir.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <tuple>

namespace {

const QColor kLimitColour(200, 0, 0);

int CountColour(const QImage& image, const QColor& colour, const QRect& area) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

QRect PlotRect(const ChartLayout& l) {
    return {l.left, l.top, l.plotWidth + 1, l.plotHeight + 1};
}

OverlayView ViewOf(const Study& study, std::vector<bool> hidden = {}) {
    return {WholeWindow(study), std::move(hidden)};
}

} // namespace

// Eight colours a colour-blind reader tells apart, then the same with other dashes: every one
// of 64 runs has a pen of its own, and the limits' colour is none of them.
TEST(OverlayPens, SixtyFourRunsSixtyFourPens) {
    std::vector<RunPen> pens;
    for (int i = 0; i < kMaxStudyRuns; ++i) {
        pens.push_back(RunPenOf(i));
        EXPECT_NE(pens.back().colour, kLimitColour) << i;
        EXPECT_EQ(pens.back().style == Qt::CustomDashLine, !pens.back().dashes.isEmpty()) << i;
    }
    for (std::size_t a = 0; a < pens.size(); ++a)
        for (std::size_t b = a + 1; b < pens.size(); ++b)
            EXPECT_FALSE(pens[a] == pens[b]) << a << " and " << b;
    std::set<QRgb> firstColours;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(RunPenOf(i).style, Qt::SolidLine);
        firstColours.insert(RunPenOf(i).colour.rgb());
    }
    EXPECT_EQ(firstColours.size(), 8U);
}

// Per column the stroke reaches from the lowest to the highest sample there, so no peak is
// lost however many samples share a column; and the drawn picture has each sample's pixel in
// the run's colour.
TEST(OverlayTrace, EverySamplesPixelLiesOnTheDrawnTrace) {
    for (const QSize size : {QSize(640, 400), QSize(1920, 1080)}) {
        for (const int samples : {40, 32767}) {
            Study study = MakeTestStudy(2, samples, 30);
            const OverlayView view = ViewOf(study, {false, true});
            const ChartLayout l = ComputeOverlayLayout(size, study).plot;
            const ChartScales scales = MakeScales(l, view.window);
            const StudyRun& run = study.runs[0];

            const std::vector<ColumnStroke> columns = ReduceToColumns(l, view.window, run);
            EXPECT_LE(columns.size(), static_cast<std::size_t>(l.plotWidth + 3));
            const QImage image = RenderOverlayImage(study, view, size);
            ASSERT_FALSE(image.isNull());
            const QColor colour = RunPenOf(0).colour;
            int checked = 0;
            std::size_t c = 0;
            for (int k = 1; k <= samples; ++k) {
                const int x = SampleX(l, scales, static_cast<int>(run.SampleSec(k)));
                const int y = ValueY(l, scales, view.window, run.recording.samples[k - 1]);
                while (c < columns.size() && columns[c].x < x)
                    ++c;
                ASSERT_LT(c, columns.size());
                ASSERT_EQ(columns[c].x, x);
                EXPECT_GE(y, columns[c].yLow);
                EXPECT_LE(y, columns[c].yHigh);
                if (y >= l.top && y <= l.bottom) {
                    ASSERT_EQ(image.pixelColor(x, y), colour)
                        << size.width() << " sample " << k << " at " << x << "," << y;
                    ++checked;
                }
            }
            EXPECT_GT(checked, samples / 2);
        }
    }
}

// Zoomed in: only the samples in the window and one either side, joined across the edges.
TEST(OverlayTrace, ZoomKeepsTheNeighboursForTheJoins) {
    const Study study = MakeTestStudy(1, 100, 60);
    const ChartLayout l = ComputeOverlayLayout({800, 600}, study).plot;
    const std::vector<ColumnStroke> columns =
        ReduceToColumns(l, {600, 1200, 200, 0}, study.runs[0]); // samples 11 ... 21
    ASSERT_EQ(columns.size(), 13U);
    EXPECT_LT(columns.front().x, l.left);
    EXPECT_EQ(columns[1].x, l.left);
    EXPECT_EQ(columns[11].x, l.right);
    EXPECT_GT(columns.back().x, l.right);
    EXPECT_TRUE(ReduceToColumns(l, {7000, 8000, 200, 0}, study.runs[0]).empty());
}

// At every size from 640 x 400 up and for 2, 30 and 64 runs the legend's entries keep apart
// from each other, from the plot and its time labels, and inside the picture; a click finds
// the entry under it.
TEST(OverlayLegend, EntriesNeverOverlapEachOtherOrThePlot) {
    for (const QSize size : {QSize(640, 400), QSize(800, 600), QSize(1024, 768), QSize(1280, 720),
                             QSize(1366, 768), QSize(1920, 1080)}) {
        for (const int runs : {2, 30, 64}) {
            const Study study = MakeTestStudy(runs, 10);
            const OverlayLayout layout = ComputeOverlayLayout(size, study);
            const ChartLayout& l = layout.plot;
            const std::string where =
                std::to_string(size.width()) + "x" + std::to_string(runs) + " runs";
            ASSERT_EQ(layout.legendEntries.size(), static_cast<std::size_t>(runs)) << where;
            EXPECT_GE(l.plotHeight, size.height() / 4) << where;
            EXPECT_GE(layout.legendEntries.front().height(), 10) << where;
            const int labelsBottom = l.bottom + l.tickLength + 2 * l.labelHeight;
            for (std::size_t a = 0; a < layout.legendEntries.size(); ++a) {
                const QRect& e = layout.legendEntries[a];
                EXPECT_TRUE(size.isValid() && QRect(QPoint(1, 1), size - QSize(2, 2)).contains(e))
                    << where << " entry " << a;
                EXPECT_GT(e.top(), labelsBottom) << where << " entry " << a;
                EXPECT_GE(e.width(), 6 * e.height()) << where << " entry " << a;
                EXPECT_EQ(LegendEntryAt(layout, e.center()), static_cast<int>(a)) << where;
                for (std::size_t b = a + 1; b < layout.legendEntries.size(); ++b)
                    EXPECT_FALSE(e.intersects(layout.legendEntries[b]))
                        << where << " entries " << a << ", " << b;
            }
            EXPECT_FALSE(LegendEntryAt(layout, {l.left + 1, l.top + 1}));
        }
    }
}

// A run hidden from the legend leaves no pixel of its colour in the plot; shown again, it is
// back. Its entry stays, greyed, so that a click can bring it back.
TEST(OverlayLegend, HiddenRunsAreNotDrawn) {
    const Study study = MakeTestStudy(3, 300);
    const QSize size(800, 600);
    const OverlayLayout layout = ComputeOverlayLayout(size, study);
    const QRect plot = PlotRect(layout.plot);
    const QColor second = RunPenOf(1).colour;

    const QImage shown = RenderOverlayImage(study, ViewOf(study), size);
    EXPECT_GT(CountColour(shown, second, plot), 100);
    EXPECT_GT(CountColour(shown, second, layout.legendEntries[1]), 0);

    const QImage hidden = RenderOverlayImage(study, ViewOf(study, {false, true}), size);
    EXPECT_EQ(CountColour(hidden, second, plot), 0);
    EXPECT_EQ(CountColour(hidden, second, layout.legendEntries[1]), 0);
    EXPECT_GT(CountColour(hidden, RunPenOf(0).colour, plot), 100);
    EXPECT_GT(CountColour(hidden, RunPenOf(2).colour, plot), 100);

    const QImage none = RenderOverlayImage(study, ViewOf(study, {true, true, true}), size);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CountColour(none, RunPenOf(i).colour, plot), 0) << i;
}

// The limits are drawn, in their own colour, only when the study has them.
TEST(OverlayLimits, DrawnOnlyWhenTheStudyHasThem) {
    Study study = MakeTestStudy(2, 300);
    const QSize size(1024, 768);
    const QRect plot = PlotRect(ComputeOverlayLayout(size, study).plot);

    study.limits = {StudyLimits::Source::Differing, std::nullopt, std::nullopt};
    EXPECT_EQ(CountColour(RenderOverlayImage(study, ViewOf(study), size), kLimitColour,
                          QRect(QPoint(0, 0), size)),
              0);

    for (const StudyLimits::Source source :
         {StudyLimits::Source::Shared, StudyLimits::Source::Typed}) {
        study.limits = {source, 20, 80};
        const QImage image = RenderOverlayImage(study, ViewOf(study), size);
        const OverlayLayout layout = ComputeOverlayLayout(size, study);
        const ChartScales scales = MakeScales(layout.plot, WholeWindow(study));
        for (const int tenths : {20, 80}) {
            const int y = ValueY(layout.plot, scales, WholeWindow(study), tenths);
            EXPECT_GT(CountColour(image, kLimitColour, QRect(plot.left(), y, plot.width(), 1)),
                      plot.width() / 3)
                << tenths;
        }
    }

    // Only the low limit.
    study.limits = {StudyLimits::Source::Typed, 20, std::nullopt};
    const QImage image = RenderOverlayImage(study, ViewOf(study), size);
    const ChartLayout l = ComputeOverlayLayout(size, study).plot;
    const int yHigh = ValueY(l, MakeScales(l, WholeWindow(study)), WholeWindow(study), 80);
    EXPECT_EQ(CountColour(image, kLimitColour, QRect(plot.left(), yHigh, plot.width(), 1)), 0);
}

// 64 runs at full screen: every colour of the palette is on the plot, and dashed runs still
// show.
TEST(OverlayChart, SixtyFourRunsAreDrawn) {
    const Study study = MakeTestStudy(kMaxStudyRuns, 2000, 60);
    const QSize size(1920, 1080);
    const QImage image = RenderOverlayImage(study, ViewOf(study), size);
    const QRect plot = PlotRect(ComputeOverlayLayout(size, study).plot);
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(CountColour(image, RunPenOf(i).colour, plot), 50) << i;
    // The last runs alone: dotted ones among them.
    std::vector<bool> hidden(kMaxStudyRuns, true);
    hidden[63] = false;
    const QImage last = RenderOverlayImage(study, ViewOf(study, hidden), size);
    EXPECT_GT(CountColour(last, RunPenOf(63).colour, plot), 50);
}

// The window and termix-cli write the same files: the same study and view give the same bytes.
TEST(OverlayFiles, PngAndPdfBytesAreTheSameEveryTime) {
    const Study study = MakeTestStudy(4, 1000);
    const OverlayView view = ViewOf(study, {false, true});
    const std::string png = OverlayPngBytes(study, view, {1280, 720});
    ASSERT_GT(png.size(), 8U);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(OverlayPngBytes(study, view, {1280, 720}), png);
    EXPECT_NE(OverlayPngBytes(study, ViewOf(study), {1280, 720}), png);

    // A second later, as the command line would write it after the window.
    const std::string pdf = OverlayPdfBytes(study, view);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(OverlayPdfBytes(study, view), pdf);
}

// The chart's PDF: one landscape page of vector lines and real text, the time axis in the
// logger's clock time, the legend naming logger and place.
TEST(OverlayFiles, PdfIsOneVectorPageWithRealText) {
    Study study = MakeTestStudy(3, 200);
    study.limits = {StudyLimits::Source::Shared, 20, 80};
    const std::string pdf = OverlayPdfBytes(study, ViewOf(study));
    EXPECT_NE(pdf.find("/MediaBox [0 0 842"), std::string::npos);
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);

    if (PopplerTool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed: scripts/install-deps.sh "
                        "installs it";
    TempDir dir;
    const std::string path = (dir / "chart.pdf").string();
    std::ofstream(path, std::ios::binary) << pdf;
    const QString qpath = QString::fromStdString(path);
    EXPECT_EQ(PdfPageCount(qpath), 1);
    const QString text = PdfText(qpath);
    for (const char* wanted : {"22:00:00", "28-02-2024", "1. Логгер 1 — Стеллаж 1",
                               "3. Логгер 3 — Стеллаж 3", "верхняя граница 8.0 °C", "(C)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted << "\n"
                                                              << text.toStdString();
}

// Runs on time since their own start: the axis counts days and hours from zero.
TEST(OverlayFiles, AlignedAxisShowsElapsedTime) {
    if (PopplerTool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    Study study = MakeTestStudy(2, 3000, 60);
    study.alignStarts = true;
    study.origin.reset();
    TempDir dir;
    const std::string path = (dir / "aligned.pdf").string();
    std::ofstream(path, std::ios::binary) << OverlayPdfBytes(study, ViewOf(study));
    const QString text = PdfText(QString::fromStdString(path));
    EXPECT_TRUE(text.contains(QStringLiteral("00:00:00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("+0 сут"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("+1 сут"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2024"))) << text.toStdString();
}

// Surfaces too small for a plot, windows with no run in them or no span: whatever is drawn,
// nothing reads outside the samples or divides by zero.
TEST(OverlayChart, DegenerateSurfacesAndWindows) {
    const Study study = MakeTestStudy(kMaxStudyRuns, 50, 60);
    for (const QSize size : {QSize(1, 1), QSize(40, 30), QSize(200, 120)})
        EXPECT_FALSE(RenderOverlayImage(study, ViewOf(study), size).isNull()) << size.width();
    const QSize size(640, 400);
    const QRect plot = PlotRect(ComputeOverlayLayout(size, study).plot);
    for (const ChartWindow window :
         {ChartWindow{100000, 200000, 100, 0}, ChartWindow{-5000, -10, 100, 0},
          ChartWindow{60, 60, 100, 0}, ChartWindow{0, 600, 50, 50}}) {
        const QImage image = RenderOverlayImage(study, {window, {}}, size);
        EXPECT_EQ(CountColour(image, RunPenOf(0).colour, plot.adjusted(1, 1, -1, -1)), 0)
            << window.first << " " << window.last;
    }
    const Study empty;
    EXPECT_FALSE(RenderOverlayImage(empty, {{0, 1, 10, 0}, {}}, size).isNull());
}
