// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartInteraction.h"

#include "chart/ChartPainter.h"
#include "chart/ViewSettings.h"
#include "document/DataLoggerDoc.h"
#include "support/ConfigBuilder.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Stands in for the chart view: the window image, the paint with its hooks, the pointer.
class FakeView {
public:
    // The host callbacks capture this, so every hook reads and writes this object's own image,
    // document, settings and pointer. The gray fill is what the window holds before the first
    // paint.
    explicit FakeView(QSize size = {1000, 600}) : image(size, QImage::Format_RGB32) {
        image.fill(Qt::gray);
        ChartInteraction::Host host;
        host.windowImage = [this]() -> QImage& { return image; };
        host.document = [this]() -> CDataLoggerDoc& { return doc; };
        host.settings = [this]() -> const ViewSettings& { return settings; };
        // Accumulates the union of every rectangle the interaction asks to show, so a test can
        // check which part of the window was updated. Tests clear it by assigning an empty
        // rectangle.
        host.showPixels = [this](const QRect& r) { shown = shown.united(r); };
        // Counts only the paints the interaction requests; a test that calls Paint directly does
        // not raise the count.
        host.repaintChart = [this] {
            ++repaints;
            Paint();
        };
        // The band timer reads the pointer through this hook, so a test moves the pointer by
        // setting the field.
        host.pointerPosition = [this] { return pointer; };
        interaction = std::make_unique<ChartInteraction>(std::move(host));
    }

    // A full paint as the view does it: into a new picture, which then becomes the window's.
    ChartPaintReport Paint() {
        // A skipped paint leaves the window image as it was, so a band drawn into it survives a
        // paint request made during a drag.
        QImage target(image.size(), QImage::Format_RGB32);
        const ChartPaintReport report =
            PaintChart(target, doc, settings, interaction->PaintHooks(target.size()));
        if (report.outcome != ChartPaintReport::Outcome::Skipped) {
            image = target;
        }
        // The interaction hears of every paint, skipped ones too. A full paint makes it forget a
        // cursor line the new picture no longer holds, and during a drag it drops the band.
        interaction->ChartPainted(report);
        return report;
    }

    // 801 samples between 5.0 and 35.0 degrees: the window 1..801, 0..400.
    void LoadRun(int count = 801) {
        // Count is given the same number as the samples vector holds.
        const LoggerConfig config = ConfigBuilder()
                                        .Stamp({2015, 3, 5, 10, 0, 0})
                                        .Period(60)
                                        .Alarms(10.0F, 30.0F)
                                        .Count(static_cast<std::uint32_t>(count));
        std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The samples are 200 ± 150 tenths, so the window is 0..400 tenths in Y and 1..count
            // in X, as SetUp asserts.
            samples[i] = static_cast<std::int16_t>(200 + std::lround(150 * std::sin(i / 40.0)));
        }
        doc.SetRecording(config, std::move(samples));
        // This first paint leaves the chart in the image and marks the document drawn, which
        // presses and moves need.
        Paint();
    }

    // Presses and moves but never releases, so each test decides whether the band ends in a
    // release, a cancel or a paint.
    void Drag(QPoint from, std::initializer_list<QPoint> through) {
        interaction->OnLeftButtonDown(from);
        for (QPoint p : through) {
            interaction->OnMouseMove(p);
        }
    }

    QImage image;
    CDataLoggerDoc doc;
    ViewSettings settings;
    // The pointer starts inside the default 1000 × 600 window, so ticks of the band timer keep a
    // drag alive until a test moves the pointer out.
    QPoint pointer{500, 300};
    int repaints = 0;
    QRect shown;
    std::unique_ptr<ChartInteraction> interaction;
};

class ChartInteractionTest : public ::testing::Test {
protected:
    // Every test starts from the whole run drawn once at zoom depth one. chart keeps that picture
    // for comparing restored pixels.
    void SetUp() override {
        view.LoadRun();
        ASSERT_TRUE(view.doc.m_bDrawn);
        ASSERT_EQ(view.doc.Window(), (ChartWindow{1, 801, 400, 0}));
        chart = view.image;
    }

    ChartInteraction& ui() { return *view.interaction; }

    FakeView view;
    QImage chart;
};

// Pixels of the image that differ from the reference.
int DifferingPixels(const QImage& a, const QImage& b) {
    // Expects both images to be the same size. A halftone frame counts only the half of its pixels
    // that changed.
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return n;
}

// The plot spans x 100..900 and y 60..480, one sample per pixel. x 300 and 500 give samples 201
// and 401. y 200 gives 400 − 140·400/420 ≈ 267. y 30, above the plot, extends the window to ≈ 429.
TEST_F(ChartInteractionTest, WorkedExampleZoomsOnRelease) {
    view.Drag({300, 200}, {{400, 100}, {500, 30}});
    EXPECT_TRUE(ui().IsDragging());
    EXPECT_EQ(view.repaints, 0);
    ui().OnLeftButtonUp({500, 30});
    EXPECT_FALSE(ui().IsDragging());
    EXPECT_FALSE(ui().BandTimer().isActive());
    EXPECT_EQ(view.repaints, 1);
    EXPECT_FALSE(ui().IsZoomPending());
    EXPECT_EQ(view.doc.Window(), (ChartWindow{201, 401, 429, 267}));
    // The stack holds the whole run at depth one plus the pushed band.
    ASSERT_EQ(view.doc.ZoomDepth(), 2);
    const ZoomLevel* top = view.doc.ZoomTop();
    EXPECT_EQ((ChartWindow{top->first, top->last, top->top, top->bottom}),
              (ChartWindow{201, 401, 429, 267}));
}

// Presses exactly at x 50 or 950, or y 30 or 510, start nothing, while (51, 31) does, so the press
// area is open. A press starts the 100 ms band timer but draws nothing until a move.
TEST_F(ChartInteractionTest, PressAreaIsOpen) {
    for (QPoint p : {QPoint(50, 300), QPoint(950, 300), QPoint(500, 30), QPoint(500, 510)}) {
        ui().OnLeftButtonDown(p);
        EXPECT_FALSE(ui().IsDragging()) << p.x() << "," << p.y();
        EXPECT_FALSE(ui().BandTimer().isActive());
    }
    ui().OnLeftButtonDown({51, 31});
    EXPECT_TRUE(ui().IsDragging());
    EXPECT_TRUE(ui().BandTimer().isActive());
    EXPECT_EQ(ui().BandTimer().interval(), 100);
    EXPECT_EQ(ui().Anchor(), (PixelPoint{51, 31}));
    EXPECT_EQ(ui().Corner(), (PixelPoint{51, 31}));
    EXPECT_EQ(view.image, chart); // nothing drawn yet
}

// A release at the press point is no band: nothing is repainted or pushed.
TEST_F(ChartInteractionTest, ClickWithoutMoveChangesNothing) {
    ui().OnLeftButtonDown({300, 200});
    ui().OnLeftButtonUp({300, 200});
    EXPECT_FALSE(ui().IsDragging());
    EXPECT_FALSE(ui().IsZoomPending());
    EXPECT_EQ(view.repaints, 0);
    EXPECT_EQ(view.doc.ZoomDepth(), 1);
    EXPECT_EQ(view.image, chart);
}

// Presses at x 60 and 90 clamp to the plot's left edge 100 at both ends, so the band has no width.
TEST_F(ChartInteractionTest, BandLeftOfThePlot) {
    // Flat: the release repaints, but nothing is pushed.
    view.Drag({60, 200}, {{90, 200}});
    ui().OnLeftButtonUp({90, 200});
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(ui().Anchor().x, 100);
    EXPECT_EQ(ui().Corner().x, 100);
    EXPECT_EQ(view.doc.ZoomDepth(), 1);
    EXPECT_EQ(view.doc.Window(), (ChartWindow{1, 801, 400, 0}));

    // With height: only the Y axis changes.
    view.Drag({60, 100}, {{90, 300}});
    // The X range stays 1..801. y 100 and 300 give 400 − 40·400/420 ≈ 362 and 400 − 240·400/420 ≈
    // 171.
    ui().OnLeftButtonUp({90, 300});
    EXPECT_EQ(view.doc.ZoomDepth(), 2);
    EXPECT_EQ(view.doc.Window(), (ChartWindow{1, 801, 362, 171}));
}

// Three samples mean two steps of 400 pixels each. The 100-pixel band spans less than a step, so X
// stays 1..3 while Y becomes 362..171 as above.
TEST(ChartInteraction, BandNarrowerThanOneSampleChangesOnlyTheHeight) {
    FakeView view;
    view.LoadRun(3); // two sample steps over 800 pixels
    view.Drag({300, 100}, {{400, 300}});
    view.interaction->OnLeftButtonUp({400, 300});
    EXPECT_EQ(view.doc.ZoomDepth(), 2);
    EXPECT_EQ(view.doc.Window(), (ChartWindow{1, 3, 362, 171}));
}

TEST_F(ChartInteractionTest, BandAboveAndBelowIsCapped) {
    const auto zoom = [&](QPoint a, QPoint b) {
        view.Drag(a, {b});
        ui().OnLeftButtonUp(b);
    };
    // A thin slice just under the top cap; the band reaches 53 tenths above its bottom and 4
    // below.
    view.doc.PushZoom(1, 801, 1200, 1150);
    // The band is dragged right to left, yet X still comes out as 201..601. In the 1200..1150
    // window, y 510 lies 30 pixels below the plot: 30·50/420 ≈ 4 tenths, so the bottom is 1146.
    // The top, which would rise past 1200, is held at 1200.
    zoom({700, 31}, {300, 510});
    EXPECT_EQ(view.doc.Window(), (ChartWindow{201, 601, 1200, 1146}));

    view.doc.PushZoom(1, 801, -350, -400);
    zoom({700, 31}, {300, 510});
    EXPECT_EQ(view.doc.Window(), (ChartWindow{201, 601, -347, -400}));

    // With tempUnit 1 the top is held at 2480 tenths instead.
    LoggerConfig fahrenheit = view.doc.m_config;
    fahrenheit.tempUnit = 1;
    view.doc.m_config = fahrenheit;
    view.doc.PushZoom(1, 801, 2480, 2430);
    zoom({700, 31}, {300, 510});
    EXPECT_EQ(view.doc.Window(), (ChartWindow{201, 601, 2480, 2426}));
}

// After the band has been drawn at several places, one move to x 10 cancels it, stops the timer
// and puts every pixel back. Corner still follows the pointer, and the later release does nothing.
TEST_F(ChartInteractionTest, CancelZoneDropsTheBandAndRestoresEveryPixel) {
    view.Drag({300, 200}, {{400, 250}, {700, 100}, {200, 450}, {940, 500}});
    EXPECT_GT(DifferingPixels(view.image, chart), 0);
    ui().OnMouseMove({10, 300});
    EXPECT_FALSE(ui().IsDragging());
    EXPECT_FALSE(ui().BandTimer().isActive());
    EXPECT_EQ(ui().Corner(), (PixelPoint{10, 300}));
    EXPECT_EQ(view.image, chart);
    ui().OnLeftButtonUp({10, 300});
    EXPECT_EQ(view.repaints, 0);
    EXPECT_EQ(view.doc.ZoomDepth(), 1);
}

TEST_F(ChartInteractionTest, BandIsAHalftoneFrameAndMovesWithoutRepaint) {
    // From (300, 200) to (400, 260) the frame covers 300..399 × 200..259, the corner itself left
    // out. That is 316 pixels, of which those with even x + y are XORed with white: 158.
    view.Drag({300, 200}, {{400, 260}});
    // Frame of the rectangle 300..399 x 200..259: 100 + 100 + 58 + 58 pixels, half inverted.
    EXPECT_EQ(DifferingPixels(view.image, chart), 158);
    for (int x = 300; x < 400; ++x) {
        const bool even = (x + 200) % 2 == 0;
        EXPECT_EQ(view.image.pixel(x, 200) == chart.pixel(x, 200), !even) << x;
        if (even) {
            EXPECT_EQ(view.image.pixel(x, 200), chart.pixel(x, 200) ^ 0x00FFFFFFu);
        }
    }
    EXPECT_TRUE(view.shown.contains(QRect(300, 200, 100, 60)));
    // Moving shows only the new frame.
    ui().OnMouseMove({350, 230});
    EXPECT_EQ(DifferingPixels(view.image, chart), 78); // half of 50 + 50 + 28 + 28
    EXPECT_EQ(view.repaints, 0);
    // A paint request during the drag draws nothing.
    EXPECT_EQ(view.Paint().outcome, ChartPaintReport::Outcome::Skipped);
    EXPECT_EQ(view.repaints, 0);
    // Deactivation cancels the band without any release.
    ui().OnActivationChanged(false);
    EXPECT_FALSE(ui().IsDragging());
    // The held-back paint is made now.
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(view.image, chart);
}

TEST_F(ChartInteractionTest, LeavingTheWindowCancelsWithinOneTick) {
    view.Drag({300, 200}, {{400, 300}});
    view.pointer = {1000, 600}; // the client rectangle's edges count as inside
    ui().BandTimerTick();
    EXPECT_TRUE(ui().IsDragging());
    view.pointer = {1001, 300};
    // One pixel past the right edge cancels at the next tick. The band is erased, and the release
    // that follows neither repaints nor zooms.
    ui().BandTimerTick();
    EXPECT_FALSE(ui().IsDragging());
    EXPECT_FALSE(ui().BandTimer().isActive());
    EXPECT_EQ(view.image, chart);
    ui().OnLeftButtonUp({1001, 300});
    EXPECT_EQ(view.repaints, 0);
    EXPECT_EQ(view.doc.ZoomDepth(), 1);

    // The real timer does the same by itself.
    view.pointer = {500, 300};
    view.Drag({300, 200}, {{400, 300}});
    view.pointer = {-1, 300};
    // qWaitFor runs the event loop, so the real 100 ms timer fires; the five seconds only bound a
    // hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui().IsDragging(); }, 5000));
    EXPECT_EQ(view.image, chart);
}

// Both directions of activation change cancel the band, and the release after the cancel neither
// repaints nor zooms.
TEST_F(ChartInteractionTest, ActivationChangeEitherWayCancelsABandOfAnActiveWindow) {
    for (const bool activated : {false, true}) {
        view.Drag({300, 200}, {{400, 300}});
        ui().OnActivationChanged(activated);
        EXPECT_FALSE(ui().IsDragging()) << activated;
        EXPECT_EQ(view.image, chart) << activated;
        ui().OnLeftButtonUp({400, 300});
        EXPECT_EQ(view.repaints, 0) << activated;
    }
}

// X11 and Wayland may activate a window just after the press that activates it.
TEST_F(ChartInteractionTest, BandOfTheActivatingClickSurvivesItsOwnActivationAndZooms) {
    // A press passed false is excused the one activation that follows it, so its band survives and
    // zooms on release.
    ui().OnLeftButtonDown({300, 200}, false);
    ui().OnActivationChanged(true);
    ui().OnMouseMove({500, 400});
    EXPECT_TRUE(ui().IsDragging());
    ui().OnLeftButtonUp({500, 400});
    EXPECT_EQ(view.doc.ZoomDepth(), 2);
    EXPECT_EQ(view.repaints, 1);

    // Only that one activation: a deactivation still cancels, and so does a later change.
    const QImage zoomed = view.image;
    ui().OnLeftButtonDown({300, 200}, false);
    ui().OnMouseMove({500, 400});
    ui().OnActivationChanged(false);
    EXPECT_FALSE(ui().IsDragging());
    EXPECT_EQ(view.image, zoomed);
    ui().OnLeftButtonUp({500, 400});
    // A second activation after a deactivation still cancels, so the depth stays at 2.
    ui().OnLeftButtonDown({300, 200}, false);
    ui().OnActivationChanged(true);
    ui().OnMouseMove({500, 400});
    ui().OnActivationChanged(false);
    EXPECT_FALSE(ui().IsDragging());
    ui().OnActivationChanged(true);
    ui().OnLeftButtonUp({500, 400});
    EXPECT_EQ(view.doc.ZoomDepth(), 2);
}

// With no zoom pushed, ZoomOut and ViewAll do nothing at all.
TEST_F(ChartInteractionTest, ZoomOutAndViewAllWalkTheStack) {
    const auto zoom = [&](QPoint a, QPoint b) {
        view.Drag(a, {b});
        ui().OnLeftButtonUp(b);
    };
    ui().ZoomOut();
    ui().ViewAll();
    EXPECT_EQ(view.repaints, 0); // nothing to go back to

    zoom({300, 200}, {500, 30});
    const ChartWindow first = view.doc.Window();
    zoom({200, 100}, {800, 400});
    EXPECT_EQ(view.doc.ZoomDepth(), 3);
    view.repaints = 0;

    // Each ZoomOut pops one level and repaints once. At depth one it stops, so three calls give
    // only two repaints.
    ui().ZoomOut();
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(view.doc.Window(), first);
    ui().ZoomOut();
    EXPECT_EQ(view.doc.Window(), (ChartWindow{1, 801, 400, 0}));
    EXPECT_EQ(view.doc.ZoomDepth(), 1);
    ui().ZoomOut();
    EXPECT_EQ(view.repaints, 2);

    zoom({300, 200}, {500, 30});
    zoom({200, 100}, {800, 400});
    zoom({200, 100}, {800, 400});
    view.repaints = 0;
    // ViewAll drops every level at once with a single repaint, and the picture matches the first
    // one exactly.
    ui().ViewAll();
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(view.doc.ZoomDepth(), 1);
    EXPECT_EQ(view.doc.Window(), (ChartWindow{1, 801, 400, 0}));
    EXPECT_EQ(view.image, chart);
}

// With one sample, m_bDrawn is forced true, so only the sample count can stop the press, the
// cursor line, the zoom commands and the readout.
TEST(ChartInteraction, FewerThanTwoSamplesNothingWorks) {
    FakeView view;
    view.LoadRun(1);
    view.doc.m_bDrawn = true;
    view.interaction->OnLeftButtonDown({300, 200});
    EXPECT_FALSE(view.interaction->IsDragging());
    view.interaction->OnMouseMove({300, 200});
    EXPECT_FALSE(view.interaction->IsCursorShown());
    view.interaction->ZoomOut();
    view.interaction->ViewAll();
    EXPECT_EQ(view.repaints, 0);
    const QImage before = view.image;
    view.interaction->ReadoutTick();
    EXPECT_EQ(view.image, before);
}

TEST_F(ChartInteractionTest, CursorLineInvertsAndRestores) {
    // Scheme 0: the plot is black, so the line shows cyan there.
    ui().OnMouseMove({300, 200});
    EXPECT_TRUE(ui().IsCursorShown());
    for (int y = 60; y < 480; ++y) {
        // ~(p ^ 0xFF0000) flips red twice, so the line keeps red and inverts green and blue. Rows
        // 60..479 change, 420 pixels in all.
        EXPECT_EQ(view.image.pixel(300, y), ~(chart.pixel(300, y) ^ 0xFF0000u) | 0xFF000000u) << y;
    }
    EXPECT_EQ(view.image.pixel(300, 480), chart.pixel(300, 480));
    EXPECT_EQ(view.image.pixel(300, 59), chart.pixel(300, 59));
    EXPECT_EQ(DifferingPixels(view.image, chart), 420);
    EXPECT_EQ(view.repaints, 0);

    // The old line is erased before the new one is drawn, so the count stays at 420.
    ui().OnMouseMove({310, 210});
    EXPECT_EQ(view.image.pixel(300, 100), chart.pixel(300, 100));
    EXPECT_EQ(DifferingPixels(view.image, chart), 420);
    EXPECT_EQ(ui().MousePosition(), (PixelPoint{310, 210}));

    // Edges count as inside.
    ui().OnMouseMove({900, 480});
    EXPECT_TRUE(ui().IsCursorShown());
    ui().OnMouseMove({100, 60});
    EXPECT_TRUE(ui().IsCursorShown());

    // Beside the plot the line is hidden and the picture is whole again, without a repaint.
    ui().OnMouseMove({50, 300});
    EXPECT_FALSE(ui().IsCursorShown());
    EXPECT_EQ(ui().MousePosition(), (PixelPoint{50, 300}));
    EXPECT_EQ(view.image, chart);
    EXPECT_EQ(view.repaints, 0);
}

TEST(ChartInteraction, CursorLineColoursOnWhiteAndBlack) {
    for (std::uint8_t scheme : {0, 1}) {
        FakeView view;
        view.settings.m_nScheme = scheme;
        view.LoadRun();
        const QImage chart = view.image;
        // A plot background pixel away from trace and grid.
        QPoint probe(101, 470);
        ASSERT_EQ(chart.pixel(probe), scheme == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        view.interaction->OnMouseMove({probe.x(), 300});
        // The same XOR turns black into cyan and white into red.
        EXPECT_EQ(view.image.pixel(probe), scheme == 0 ? qRgb(0, 255, 255) : qRgb(255, 0, 0));
    }
}

// A press hides the line. While the band lasts, moves neither draw it nor update MousePosition;
// once the band is cancelled, the next move shows the line again.
TEST_F(ChartInteractionTest, PressHidesTheLineAndTheBandFreezesIt) {
    ui().OnMouseMove({300, 200});
    ui().OnLeftButtonDown({300, 200});
    EXPECT_FALSE(ui().IsCursorShown());
    EXPECT_EQ(view.image, chart);
    ui().OnMouseMove({400, 300});
    EXPECT_FALSE(ui().IsCursorShown());
    EXPECT_EQ(ui().MousePosition(), (PixelPoint{300, 200}));
    ui().OnActivationChanged(false);
    EXPECT_EQ(view.image, chart);
    ui().OnMouseMove({400, 300});
    EXPECT_TRUE(ui().IsCursorShown());
}

TEST_F(ChartInteractionTest, FullPaintForgetsTheLine) {
    ui().OnMouseMove({300, 200});
    view.Paint();
    EXPECT_FALSE(ui().IsCursorShown());
    // Had the line still counted as shown, erasing it here would XOR a new line into the freshly
    // painted chart.
    ui().OnMouseMove({50, 300}); // nothing to erase
    EXPECT_EQ(view.image, chart);
}

// With m_bDrawn false, a move neither starts the readout timer nor draws the line.
TEST(ChartInteraction, MovesAreIgnoredUntilTheChartIsDrawn) {
    FakeView view;
    view.LoadRun();
    view.doc.m_bDrawn = false;
    const QImage before = view.image;
    view.interaction->OnMouseMove({300, 200});
    EXPECT_FALSE(view.interaction->ReadoutTimer().isActive());
    EXPECT_FALSE(view.interaction->IsCursorShown());
    EXPECT_EQ(view.image, before);
}

// The timer starts on the first move, even off the plot or outside the window, and later moves do
// not stop it.
TEST_F(ChartInteractionTest, ReadoutTimerStartsOnTheFirstMoveAndKeepsRunning) {
    EXPECT_FALSE(ui().ReadoutTimer().isActive());
    ui().OnMouseMove({50, 300});
    EXPECT_TRUE(ui().ReadoutTimer().isActive());
    EXPECT_EQ(ui().ReadoutTimer().interval(), 100);
    ui().OnMouseMove({2000, 3000});
    EXPECT_TRUE(ui().ReadoutTimer().isActive());
}

TEST_F(ChartInteractionTest, ReadoutDrawsOpaqueBelowTheTimeLabels) {
    const ChartLayout layout = ComputeLayout(1000, 600);
    // The readout cell begins below the plot bottom at 480, by two label heights and two tick
    // lengths, centred on x 500, the middle of the plot.
    const int top = 480 + 2 * (layout.labelHeight + layout.tickLength);
    ui().OnMouseMove({150, 300});
    ui().OnMouseMove({50, 300}); // beside the plot; the line is gone again
    ASSERT_EQ(view.image, chart);
    view.shown = {};
    ui().ReadoutTick();
    ASSERT_FALSE(view.shown.isEmpty());
    EXPECT_EQ(view.shown.top(), top);
    EXPECT_LT(std::abs(view.shown.center().x() - 500), 3);
    // Scheme 0: red text on black; nothing but the text's cell changed.
    int red = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 1000; ++x) {
            if (view.image.pixel(x, y) != chart.pixel(x, y)) {
                // Pixels outside the shown cell must stay untouched.
                EXPECT_TRUE(view.shown.contains(x, y)) << x << "," << y;
            }
            red += view.shown.contains(x, y) && view.image.pixel(x, y) == qRgb(250, 0, 0);
        }
    }
    EXPECT_GT(red, 50);
    // The same tick again draws the same pixels.
    const QImage once = view.image;
    // The text is drawn opaquely, unlike the XOR line, so a second tick leaves identical pixels.
    ui().ReadoutTick();
    EXPECT_EQ(view.image, once);
}

TEST(ChartInteraction, ReadoutUsesTheSchemeColours) {
    FakeView view;
    view.settings.m_nScheme = 2; // white on (196, 21, 28)
    view.LoadRun();
    view.interaction->OnMouseMove({50, 300});
    view.interaction->ReadoutTick();
    int white = 0;
    int other = 0;
    const QRect cell = view.shown;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QRgb p = view.image.pixel(x, y);
            white += p == qRgb(255, 255, 255);
            // Counts pixels that are neither the white text nor the scheme's background.
            other += p != qRgb(255, 255, 255) && p != qRgb(196, 21, 28);
        }
    }
    EXPECT_GT(white, 50);
    // Smoothed glyph edges aside, every pixel is text or background.
    EXPECT_LT(other, white);
}

// A tick during a drag leaves the window, band included, unchanged. Cancelling then restores the
// reference, so no readout was drawn.
TEST_F(ChartInteractionTest, ReadoutHoldsStillWhileABandIsDragged) {
    ui().OnMouseMove({50, 300});
    view.Drag({300, 470}, {{600, 510}});
    const QImage withBand = view.image;
    ui().ReadoutTick();
    EXPECT_EQ(view.image, withBand);
    ui().OnActivationChanged(false);
    EXPECT_EQ(view.image, chart);
}

TEST_F(ChartInteractionTest, ResizeDuringADragDropsTheBand) {
    view.Drag({300, 200}, {{400, 300}});
    // The new 800 × 500 image changes the window size. The paint that follows is Full, and on
    // hearing of it the interaction drops the band and stops its timer.
    view.image = QImage(800, 500, QImage::Format_RGB32);
    EXPECT_EQ(view.Paint().outcome, ChartPaintReport::Outcome::Full);
    EXPECT_FALSE(ui().IsDragging());
    EXPECT_FALSE(ui().BandTimer().isActive());
}

} // namespace
