// SPDX-License-Identifier: GPL-3.0-or-later
// The chart view on a display scaled to 200 %.
#include "chart/ChartColors.h"
#include "chart/ChartInteraction.h"
#include "chart/ChartLayout.h"
#include "chart/DataLoggerView.h"
#include "chart/ZoomBand.h"
#include "document/DataLoggerDoc.h"
#include "support/ConfigBuilder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Set before main makes the application: this whole program runs on a display scaled to 200 %.
const bool kScaled = qputenv("QT_SCALE_FACTOR", "2");

class HiDpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kScaled);
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
        std::vector<std::int16_t> samples(801);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(200 + std::lround(150 * std::sin(i / 40.0)));
        }
        doc.SetRecording(ConfigBuilder().Stamp({2015, 3, 5, 10, 0, 0}).Period(60), samples);
        view = std::make_unique<CDataLoggerView>(doc, dir / "loggerconfig.ini");
        view->resize(500, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc.m_bDrawn; }, 5000));
    }

    void Mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, p, view->mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }

    TempDir dir;
    CDataLoggerDoc doc;
    std::unique_ptr<CDataLoggerView> view;
};

} // namespace

TEST_F(HiDpiTest, WindowImageHasTheDevicePixelsAndTheChartIsLaidOutOnThem) {
    EXPECT_EQ(view->PixelRatio(), 2.0);
    const QImage& image = view->WindowImage();
    EXPECT_EQ(image.size(), QSize(1000, 600));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    // The frame's one-pixel lines of a 1000 x 600 layout, not two-pixel lines of 500 x 300.
    const ChartLayout l = ComputeLayout(1000, 600);
    const ChartColors c = ColorsForScheme(0);
    const QRgb axis = qRgb(c.m_clrAxis.r, c.m_clrAxis.g, c.m_clrAxis.b);
    EXPECT_EQ(image.pixel(l.left, 300), axis);
    EXPECT_NE(image.pixel(l.left + 1, 300), axis);
    EXPECT_EQ(image.pixel(500, l.top), axis);
    EXPECT_NE(image.pixel(500, l.top + 1), axis);
    // The screen shows the image pixel for pixel.
    const QImage shown = view->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(1000, 600));
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32).pixel(l.left, 300), axis);
}

TEST_F(HiDpiTest, MousePositionsMapToTheLayoutsDevicePixels) {
    const QImage chart = view->WindowImage();
    Mouse(QEvent::MouseMove, {150.0, 100.0}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view->Interaction().MousePosition(), (PixelPoint{300, 200}));
    // The cursor line stands on device column 300, from the plot's top to its bottom.
    const ChartLayout l = ComputeLayout(1000, 600);
    const QImage& image = view->WindowImage();
    EXPECT_NE(image.pixel(300, 200), chart.pixel(300, 200));
    EXPECT_EQ(image.pixel(299, 200), chart.pixel(299, 200));
    EXPECT_EQ(image.pixel(301, 200), chart.pixel(301, 200));
    EXPECT_NE(image.pixel(300, l.top + 1), chart.pixel(300, l.top + 1));
    Mouse(QEvent::MouseMove, {150.5, 100.5}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view->Interaction().MousePosition(), (PixelPoint{301, 201}));

    // A band from (150, 100) to (250, 50) zooms exactly as one from (300, 200) to (500, 100)
    // on a 1000 x 600 chart.
    const ChartWindow before = doc.Window();
    Mouse(QEvent::MouseButtonPress, {150.0, 100.0}, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {200.0, 80.0}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, {250.0, 50.0}, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, {250.0, 50.0}, Qt::LeftButton, Qt::NoButton);
    const std::optional<ChartWindow> expected = ApplyPendingZoom(
        l, ClampToPlotX(l, {300, 200}), ClampToPlotX(l, {500, 100}), before, false);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(doc.Window(), *expected);
}
