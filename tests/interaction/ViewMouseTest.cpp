// SPDX-License-Identifier: GPL-3.0-or-later
// The band, the zoom commands and the readout through the real chart view's events.
#include "chart/ChartInteraction.h"
#include "chart/DataLoggerView.h"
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

// Fixture: it stores an 801-sample recording in the document and shows a 1000 x 600 view of it. It
// waits for the document to report a drawing, then keeps that first window image as the reference
// chart.
class ViewMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 801 samples one minute apart. With a plot 800 pixels wide, each pixel column is one step
        // of one sample.
        const LoggerConfig config =
            ConfigBuilder().Stamp({2015, 3, 5, 10, 0, 0}).Period(60).Count(801);
        std::vector<std::int16_t> samples(801);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // A sine around 200 with amplitude 150 keeps every value within 50..350. For example,
            // i = 0 gives 200 and i = 63 gives about 200 + 150 * sin(1.575) = 350.
            samples[i] = static_cast<std::int16_t>(200 + std::lround(150 * std::sin(i / 40.0)));
        }
        // The recording goes in before the view exists, so the view's first paint already draws
        // it.
        doc.SetRecording(config, std::move(samples));
        view = std::make_unique<CDataLoggerView>(doc, dir / "loggerconfig.ini");
        view->resize(1000, 600);
        view->show();
        // qWaitFor runs the event loop until the first drawing is flagged, or fails the setup
        // after 5 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return doc.m_bDrawn; }, 5000));
        // Every later pixel comparison assumes the image has exactly the client size.
        ASSERT_EQ(view->WindowImage().size(), QSize(1000, 600));
        chart = view->WindowImage();
    }

    // sendEvent delivers the event synchronously, so the view has handled it by the time Mouse
    // returns. The global position comes from mapToGlobal, so it matches the local one.
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(p), view->mapToGlobal(QPointF(p)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
    }
    void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton) {
        Mouse(QEvent::MouseMove, p, Qt::NoButton, held);
    }
    // A press reports the left button as both the cause and already held, as Qt does for a real
    // press.
    void Press(QPoint p) { Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    // After a release no button is held any more.
    void Release(QPoint p) { Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

    TempDir dir;
    CDataLoggerDoc doc;
    std::unique_ptr<CDataLoggerView> view;
    // The image captured once the chart was first drawn. An equal image means neither band, cursor
    // line nor readout is on screen.
    QImage chart;
};

TEST_F(ViewMouseTest, DragZoomsAndTheCommandsStepBack) {
    // Baseline used to count full chart paints during the rest of the test.
    const int paints = view->FullPaintCount();
    // Hovering over the plot without a button shows the cursor line.
    Move({300, 200});
    EXPECT_TRUE(view->Interaction().IsCursorShown());
    Press({300, 200});
    EXPECT_EQ(view->WindowImage(), chart); // the press took the line away
    Move({400, 100}, Qt::LeftButton);
    Move({500, 30}, Qt::LeftButton);
    EXPECT_NE(view->WindowImage(), chart);
    // Flushes any queued update, so a repaint scheduled by the drag would be counted before the
    // check below.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->FullPaintCount(), paints); // no chart paint during the drag
    Release({500, 30});
    EXPECT_EQ(view->FullPaintCount(), paints + 1);
    // A band from x 300..500 in the plot 100..900 covers samples 201..401 of 1..801. The band from
    // y 30..200 maps to the heights 429 and 267, which come from 428.57 and 266.67.
    EXPECT_EQ(doc.Window(), (ChartWindow{201, 401, 429, 267}));

    // Zooming out returns to the full window with one more full paint. The image is then identical
    // to the reference again.
    view->OnZoomOut();
    EXPECT_EQ(doc.Window(), (ChartWindow{1, 801, 400, 0}));
    EXPECT_EQ(view->FullPaintCount(), paints + 2);
    EXPECT_EQ(view->WindowImage(), chart);

    // Two more band zooms stack on the full window, so the depth becomes 3.
    Press({300, 200});
    Move({500, 30}, Qt::LeftButton);
    Release({500, 30});
    Press({300, 200});
    Move({500, 300}, Qt::LeftButton);
    Release({500, 300});
    EXPECT_EQ(doc.ZoomDepth(), 3);
    // View all drops every stacked zoom at once, back to depth 1 and the reference image.
    view->OnViewAll();
    EXPECT_EQ(doc.ZoomDepth(), 1);
    EXPECT_EQ(view->WindowImage(), chart);
}

// The view is a child of the main window, and Qt tells a child of its window's activation
// only by WindowActivate and WindowDeactivate.
TEST_F(ViewMouseTest, WindowActivationDropsTheBandExceptAfterTheActivatingClick) {
    // The fixture's own top-level view is destroyed. The rest of the test uses a child view inside
    // a plain QWidget window.
    view.reset();
    QWidget window;
    // The window owns the child through the parent argument and deletes it when the window goes
    // out of scope.
    auto* child = new CDataLoggerView(doc, dir / "loggerconfig.ini", &window);
    child->setGeometry(0, 0, 1000, 600);
    window.resize(1000, 600);
    window.show();
    // Waits for the child's first full paint before it takes its reference image.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child->FullPaintCount() > 0; }, 5000));
    const QImage childChart = child->WindowImage();
    // Here local and global positions are the same point, because only the local one matters to
    // the child.
    const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton button,
                          Qt::MouseButtons held) {
        QMouseEvent event(type, p, p, button, held, Qt::NoModifier);
        QApplication::sendEvent(child, &event);
    };
    // A press followed by a move with the left button held starts a band. The asserts make sure
    // the drag is live and the band is drawn before activation changes.
    const auto drag = [&] {
        send(QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, {400, 300}, Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(child->Interaction().IsDragging());
        ASSERT_NE(child->WindowImage(), childChart);
    };
    const auto release = [&] {
        send(QEvent::MouseButtonRelease, {400, 300}, Qt::LeftButton, Qt::NoButton);
    };

    QApplication::setActiveWindow(&window);
    drag();
    // Deactivating the window ends the drag and removes the band. The later release therefore
    // zooms nothing, and the depth stays 1.
    QApplication::setActiveWindow(nullptr);
    EXPECT_FALSE(child->Interaction().IsDragging());
    EXPECT_EQ(child->WindowImage(), childChart);
    release();
    EXPECT_EQ(doc.ZoomDepth(), 1);

    // The click into the inactive window comes first, its activation after it.
    drag();
    QApplication::setActiveWindow(&window);
    // Activation that comes after the press keeps the drag, so this release does zoom, to depth 2.
    EXPECT_TRUE(child->Interaction().IsDragging());
    release();
    EXPECT_EQ(doc.ZoomDepth(), 2);
}

TEST_F(ViewMouseTest, ReadoutFollowsThePointer) {
    // Hovering starts the readout timer rather than drawing the text at once.
    Move({150, 300});
    ASSERT_TRUE(view->Interaction().ReadoutTimer().isActive());
    // The timer draws the text under the plot within a tick or two.
    const int top = 480 + 2 * (17 + 5);
    // True as soon as any pixel in those rows differs from the reference chart, meaning the
    // readout text has appeared.
    const auto textRowsChanged = [&] {
        const QImage& now = view->WindowImage();
        for (int y = top; y < top + 22; ++y) {
            for (int x = 0; x < 1000; ++x) {
                if (now.pixel(x, y) != chart.pixel(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(textRowsChanged, 5000));
    // The readout drawn for x = 150. A move to x = 700 must change the same strip again.
    const QImage first = view->WindowImage();
    Move({700, 300});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage& now = view->WindowImage();
            // Only the 22-row strip is compared, so a change elsewhere, such as the cursor line,
            // does not count.
            return now.copy(0, top, 1000, 22) != first.copy(0, top, 1000, 22);
        },
        5000));
}

} // namespace
