// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer over the chart view in a window on a display scaled to TERMIX_TEST_SCALE (built
// once for 150 % and once for 200 %): the cursor line, the band and the readout use the device
// pixel the pointer is on.
#include "chart/ChartInteraction.h"
#include "chart/ChartLayout.h"
#include "chart/DataLoggerView.h"
#include "chart/DevicePixels.h"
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

constexpr double kRatio = TERMIX_TEST_SCALE;
// Set before main makes the application.
const bool kScaled = qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));

// The view below a menu and a tool bar, as in the main window; an odd offset puts its corner
// between two device pixels at 150 %.
const QPoint kOffset(3, 57);

class TERMIX_POINTER_SUITE : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kScaled);
        ASSERT_EQ(qApp->devicePixelRatio(), kRatio);
        std::vector<std::int16_t> samples(801);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(200 + std::lround(150 * std::sin(i / 40.0)));
        }
        doc.SetRecording(ConfigBuilder().Stamp({2015, 3, 5, 10, 0, 0}).Period(60), samples);
        view = new CDataLoggerView(doc, dir / "loggerconfig.ini", &window);
        view->setGeometry(QRect(kOffset, QSize(500, 300)));
        window.resize(510, 370);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc.m_bDrawn; }, 5000));
        layout = ComputeLayout(view->DeviceSize().width(), view->DeviceSize().height());
    }

    // The pointer on the view's device pixel p, as the window system reports it: the window's
    // device pixel in device-independent pixels (a product with the inverse ratio), and for
    // the widget that position rounded to whole ones, as Qt hands it on.
    void Mouse(QEvent::Type type, PixelPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF inWindow((ViewOrigin(kOffset.x(), kRatio) + p.x) * (1.0 / kRatio),
                               (ViewOrigin(kOffset.y(), kRatio) + p.y) * (1.0 / kRatio));
        const QPointF inView = (inWindow - QPointF(kOffset)).toPoint();
        QMouseEvent event(type, inView, inWindow, window.mapToGlobal(inWindow), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }

    TempDir dir;
    CDataLoggerDoc doc;
    QWidget window;
    CDataLoggerView* view = nullptr; // owned by the window
    ChartLayout layout;
};

// Whether the window, as it shows on the screen, has the cursor line on its device column x.
bool ScreenShowsLineAt(const QImage& before, const QImage& after, int x, int y) {
    return before.pixel(x, y) != after.pixel(x, y);
}

} // namespace

TEST_F(TERMIX_POINTER_SUITE, CursorLineStandsOnThePixelUnderThePointer) {
    const QImage screenBefore = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Three columns in a row take in every remainder of a device pixel at both ratios.
    for (int x = layout.left + 100; x < layout.left + 106; ++x) {
        const PixelPoint p{x, layout.top + 40 + x % 3};
        Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(view->Interaction().MousePosition(), p) << "x " << x;
        ASSERT_TRUE(view->Interaction().IsCursorShown());
        const QImage screen = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int screenX = ViewOrigin(kOffset.x(), kRatio) + x;
        const int screenY = ViewOrigin(kOffset.y(), kRatio) + p.y;
        EXPECT_TRUE(ScreenShowsLineAt(screenBefore, screen, screenX, screenY)) << "x " << x;
        EXPECT_FALSE(ScreenShowsLineAt(screenBefore, screen, screenX - 1, screenY)) << "x " << x;
        EXPECT_FALSE(ScreenShowsLineAt(screenBefore, screen, screenX + 1, screenY)) << "x " << x;
    }
    // The plot's first row is the first on which the line shows.
    Mouse(QEvent::MouseMove, {layout.left + 50, layout.top - 1}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(view->Interaction().IsCursorShown());
    Mouse(QEvent::MouseMove, {layout.left + 50, layout.top}, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(view->Interaction().IsCursorShown());
}

TEST_F(TERMIX_POINTER_SUITE, BandZoomsFromThePixelsUnderThePointer) {
    struct Case {
        int fromX, toX;
    };
    const Case cases[] = {{301, 503}, {300, 502}, {302, 401}};
    for (const Case& c : cases) {
        view->OnViewAll();
        const ChartWindow before = doc.Window();
        const PixelPoint from{c.fromX, layout.top + 30};
        const PixelPoint to{c.toX, layout.bottom - 31};
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, {(c.fromX + c.toX) / 2, layout.top + 60}, Qt::NoButton,
              Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        const std::optional<ChartWindow> expected = ApplyPendingZoom(
            layout, ClampToPlotX(layout, from), ClampToPlotX(layout, to), before, false);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(doc.Window(), *expected) << c.fromX << " to " << c.toX;
    }
}
