// SPDX-License-Identifier: GPL-3.0-or-later
#include "compareui/OverlayChartWidget.h"

#include "chart/DevicePixels.h"
#include "chart/PlotMapping.h"
#include "chart/ZoomBand.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// Strong focus lets the arrow keys reach keyPressEvent, and mouse tracking makes mouseMoveEvent
// fire with no button held, so the cursor follows the pointer. The opaque attribute fits
// paintEvent, which covers the whole widget with the image first.
OverlayChartWidget::OverlayChartWidget(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("График сравнения"));
    setAccessibleDescription(
        QStringLiteral("Протяните рамку, чтобы увеличить; стрелки влево и вправо двигают "
                       "курсор показаний; щелчок по подписи записи скрывает её"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(640, 360);
}

// Clearing the image makes Image() draw the new view. Dropping the drag keeps a band begun on the
// old window from zooming the new one. m_cursorX stays, so the same column now reads a different
// time.
void OverlayChartWidget::SetChart(const Study* study, const OverlayView& view) {
    m_study = study;
    m_view = view;
    m_image = QImage();
    m_dragging = false;
    update();
    // The values under the cursor are another study's now.
    emit CursorMoved();
}

QSize OverlayChartWidget::DeviceSize() const {
    const qreal ratio = devicePixelRatioF();
    return {DevicePixels(width(), ratio), DevicePixels(height(), ratio)};
}

OverlayLayout OverlayChartWidget::Layout() const {
    if (m_study == nullptr)
        return {};
    return ComputeOverlayLayout(DeviceSize(), *m_study);
}

// The widget's offset in the window is passed along, so the device pixel is worked out at window
// level, as the main chart does.
PixelPoint OverlayChartWidget::ToDevicePixel(QPointF position) const {
    const QPoint offset = mapTo(window(), QPoint(0, 0));
    return ViewPixelAt(position.x() + offset.x(), position.y() + offset.y(),
                       {offset.x(), offset.y()}, devicePixelRatioF());
}

// As the main chart does: the window position keeps the device pixel that the widget's
// rounded position loses on a scaled display, unless the event was made up without one.
PixelPoint OverlayChartWidget::EventPixel(const QMouseEvent& event) const {
    const QPoint offset = mapTo(window(), QPoint(0, 0));
    const QPointF inWindow = event.scenePosition();
    const QPointF rounded = event.position() + QPointF(offset);
    // Rounding the widget position loses at most half a pixel. For example, a window x of 100.3
    // against a rounded 100 differs by 0.3, so the window position is used. A gap over 0.5 means
    // the window position does not belong to this event.
    constexpr double kRounding = 0.5 + 1e-6;
    if (std::abs(inWindow.x() - rounded.x()) > kRounding ||
        std::abs(inWindow.y() - rounded.y()) > kRounding)
        return ToDevicePixel(event.position());
    return ViewPixelAt(inWindow.x(), inWindow.y(), {offset.x(), offset.y()}, devicePixelRatioF());
}

// The cursor column is mapped at the plot's top edge. The samples it falls on are added to the
// window's first second.
std::optional<std::int64_t> OverlayChartWidget::CursorSec() const {
    if (!m_cursorX || m_study == nullptr)
        return std::nullopt;
    const ChartLayout plot = Layout().plot;
    const PlotUnits units = MapToPlot(plot, m_view.window, {*m_cursorX, plot.top});
    return static_cast<std::int64_t>(m_view.window.first) + units.samples;
}

void OverlayChartWidget::SetCursor(std::optional<int> x) {
    // Returning early when nothing changed spares a repaint and a CursorMoved on every move within
    // one column, or when the cursor stays off the plot.
    if (x == m_cursorX)
        return;
    m_cursorX = x;
    update();
    emit CursorMoved();
}

const QImage& OverlayChartWidget::Image() {
    const QSize size = DeviceSize();
    // The image is drawn again only when it was cleared or the device size changed. Without a
    // study, or with an empty size, a white image of at least 1×1 is used instead.
    if (m_image.isNull() || m_image.size() != size) {
        if (m_study != nullptr && !size.isEmpty()) {
            m_image = RenderOverlayImage(*m_study, m_view, size);
        } else {
            m_image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            m_image.fill(Qt::white);
        }
        // The ratio makes drawImage place the device-pixel image at the widget's logical size.
        m_image.setDevicePixelRatio(devicePixelRatioF());
    }
    return m_image;
}

void OverlayChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), Image());
    // The band and the line are drawn on device pixels, as the chart is.
    const qreal ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    const ChartLayout plot = Layout().plot;
    if (m_dragging) {
        const BandRect band = BandRectOf(m_anchor, m_corner);
        // A QRect made from two points includes both corners, so right and bottom are reduced by
        // one to cover the band's end-exclusive edges.
        const QRect rect(QPoint(band.left, band.top), QPoint(band.right - 1, band.bottom - 1));
        painter.fillRect(rect, QColor(0, 90, 200, 50));
        painter.setPen(QPen(QColor(0, 60, 160), 1, Qt::DashLine));
        painter.drawRect(rect);
    } else if (m_cursorX) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawLine(*m_cursorX, plot.top, *m_cursorX, plot.bottom);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 2, Qt::DotLine));
        const QSize size = DeviceSize();
        // With the 2-pixel pen, starting at (1,1) and shrinking by 3 keeps the frame inside the
        // device image.
        painter.drawRect(QRect(QPoint(1, 1), size - QSize(3, 3)));
    }
}

void OverlayChartWidget::resizeEvent(QResizeEvent* event) {
    // Pixel positions of the band and the cursor belong to the old layout, so both are dropped and
    // the readout is told.
    m_image = QImage();
    m_dragging = false;
    m_cursorX.reset();
    emit CursorMoved();
    QWidget::resizeEvent(event);
}

void OverlayChartWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_study == nullptr) {
        QWidget::mousePressEvent(event);
        return;
    }
    const PixelPoint p = EventPixel(*event);
    const OverlayLayout layout = Layout();
    // The legend is tested before the plot: a click on an entry only emits LegendClicked and never
    // starts a band.
    if (const std::optional<int> run = LegendEntryAt(layout, QPoint(p.x, p.y))) {
        emit LegendClicked(*run);
        return;
    }
    // Presses on the margins or axes do nothing.
    if (!InPlot(layout.plot, p))
        return;
    m_dragging = true;
    m_anchor = m_corner = p;
    update();
}

void OverlayChartWidget::mouseMoveEvent(QMouseEvent* event) {
    if (m_study == nullptr)
        return;
    const PixelPoint p = EventPixel(*event);
    const ChartLayout plot = Layout().plot;
    if (m_dragging) {
        // The band stays on the plot, where its corners mean times and values.
        m_corner = {std::clamp(p.x, plot.left, plot.right), std::clamp(p.y, plot.top, plot.bottom)};
        update();
        return;
    }
    // Hovering outside the plot clears the cursor.
    SetCursor(InPlot(plot, p) ? std::optional<int>(p.x) : std::nullopt);
}

void OverlayChartWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    update();
    // A press and release on the same pixel is a click, not a zoom.
    if (m_anchor == m_corner || m_study == nullptr)
        return;
    // ApplyPendingZoom can return no window, and then nothing is emitted.
    if (const std::optional<ChartWindow> next =
            ApplyPendingZoom(Layout().plot, m_anchor, m_corner, m_view.window, m_study->fahrenheit))
        emit Zoomed(*next);
}

void OverlayChartWidget::keyPressEvent(QKeyEvent* event) {
    const ChartLayout plot = Layout().plot;
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    // With no cursor yet, the first Left or Right press puts it at the plot's middle instead of
    // stepping.
    const int from = m_cursorX.value_or((plot.left + plot.right) / 2);
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!m_dragging)
            break;
        // Esc drops the band; with none it closes the window.
        m_dragging = false;
        update();
        return;
    case Qt::Key_Left:
        // For example, with plot.left 60 and the cursor at 65, Shift+Left gives 55, which is
        // clamped to 60.
        SetCursor(std::clamp(m_cursorX ? from - step : from, plot.left, plot.right));
        return;
    case Qt::Key_Right:
        SetCursor(std::clamp(m_cursorX ? from + step : from, plot.left, plot.right));
        return;
    case Qt::Key_Home:
        SetCursor(plot.left);
        return;
    case Qt::Key_End:
        SetCursor(plot.right);
        return;
    default:
        break;
    }
    // Unhandled keys, and Esc with no band, go to the base class so the dialog can act on them.
    QWidget::keyPressEvent(event);
}
