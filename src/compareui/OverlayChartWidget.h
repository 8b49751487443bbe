// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/OverlayChart.h"
#include "compare/Study.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <optional>

class QMouseEvent;

// The comparison chart on the screen: DrawOverlayChart into an image of the widget's device
// pixels, the zoom band and the cursor line over it. A band dragged on the plot zooms through
// the main chart's own band arithmetic (ApplyPendingZoom); a click on a legend entry hides or
// shows its run; the pointer (or Left / Right on the keyboard) moves the cursor whose time the
// window reads out. The widget only reports: the window owns the study and the view.
class OverlayChartWidget final : public QWidget {
    Q_OBJECT
public:
    explicit OverlayChartWidget(QWidget* parent = nullptr);

    // What to draw; the study must outlive the widget or the next call. Drops a band.
    void SetChart(const Study* study, const OverlayView& view);

    QSize DeviceSize() const;
    // The layout the chart is drawn on now, in device pixels.
    OverlayLayout Layout() const;
    // The device pixel under a position in the widget's own coordinates.
    PixelPoint ToDevicePixel(QPointF position) const;
    bool IsDragging() const { return m_dragging; }
    // The second of the axis under the cursor line; none off the plot.
    std::optional<std::int64_t> CursorSec() const;

signals:
    void Zoomed(const ChartWindow& window);
    void LegendClicked(int run);
    // The cursor moved onto the plot (or off it: the readout is cleared).
    void CursorMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const QImage& Image();
    void SetCursor(std::optional<int> x);
    PixelPoint EventPixel(const QMouseEvent& event) const;

    const Study* m_study = nullptr;
    OverlayView m_view;
    QImage m_image; // device pixels; empty when it must be drawn anew
    bool m_dragging = false;
    PixelPoint m_anchor;
    PixelPoint m_corner;
    std::optional<int> m_cursorX; // device column of the cursor line
};
