// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/DataLoggerView.h"

#include "chart/ChartInteraction.h"
#include "chart/ChartPainter.h"
#include "chart/DevicePixels.h"
#include "document/DataLoggerDoc.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

CDataLoggerView::CDataLoggerView(CDataLoggerDoc& doc, std::filesystem::path settingsFile,
                                 QWidget* parent)
    : QWidget(parent), m_doc(doc), m_settingsFile(std::move(settingsFile)),
      m_settings(LoadViewSettings(m_settingsFile)) {
    // The paint covers every pixel: no erase, no flash of the window colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // What the window shows before its first paint: the scheme read at construction.
    const Rgb window = SchemeColors(m_settings).m_clrWindow;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(window.r, window.g, window.b));
    setPalette(palette);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    ChartInteraction::Host host;
    host.windowImage = [this]() -> QImage& { return m_windowImage; };
    host.document = [this]() -> CDataLoggerDoc& { return m_doc; };
    host.settings = [this]() -> const ViewSettings& { return m_settings; };
    host.showPixels = [this](const QRect& r) {
        const qreal ratio = PixelRatio();
        update(QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio)
                   .toAlignedRect());
    };
    host.repaintChart = [this] { InvalidateChart(); };
    host.pointerPosition = [this] { return ToDevicePixel(mapFromGlobal(QCursor::pos())); };
    m_interaction = std::make_unique<ChartInteraction>(std::move(host));
}

CDataLoggerView::~CDataLoggerView() = default;

CDataLoggerView* CDataLoggerView::GetActiveChartView() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* frame = qobject_cast<QMainWindow*>(top)) {
            if (auto* view = qobject_cast<CDataLoggerView*>(frame->centralWidget()))
                return view;
        }
    }
    return nullptr;
}

QSize CDataLoggerView::DeviceSize() const {
    const qreal ratio = PixelRatio();
    return {DevicePixels(width(), ratio), DevicePixels(height(), ratio)};
}

QPoint CDataLoggerView::OffsetInWindow() const {
    return mapTo(window(), QPoint(0, 0));
}

QPoint CDataLoggerView::ToDevicePixel(QPointF position) const {
    const QPoint offset = OffsetInWindow();
    const PixelPoint p = ViewPixelAt(position.x() + offset.x(), position.y() + offset.y(),
                                     {offset.x(), offset.y()}, PixelRatio());
    return {p.x, p.y};
}

// Qt hands a widget its mouse position rounded to whole device-independent pixels, which on a
// scaled display loses the device pixel (at 200 % the odd ones land on their right neighbour);
// the position in the window keeps it. An event made up without a window position (one whose
// two positions disagree by more than that rounding) is taken by its widget position.
QPoint CDataLoggerView::ToDevicePixel(const QMouseEvent& event) const {
    const QPoint offset = OffsetInWindow();
    const QPointF inWindow = event.scenePosition();
    const QPointF rounded = event.position() + QPointF(offset);
    constexpr double kRounding = 0.5 + 1e-6;
    if (std::abs(inWindow.x() - rounded.x()) > kRounding ||
        std::abs(inWindow.y() - rounded.y()) > kRounding) {
        return ToDevicePixel(event.position());
    }
    const PixelPoint p =
        ViewPixelAt(inWindow.x(), inWindow.y(), {offset.x(), offset.y()}, PixelRatio());
    return {p.x, p.y};
}

void CDataLoggerView::InvalidateChart() {
    m_bChartInvalid = true;
    repaint();
}

bool CDataLoggerView::OnViewCommand(int commandId) {
    if (!ApplyViewCommand(m_settings, commandId, m_settingsFile))
        return false;
    InvalidateChart();
    return true;
}

std::optional<bool> CDataLoggerView::IsCommandChecked(int commandId) const {
    return ViewCommandChecked(m_settings, commandId);
}

void CDataLoggerView::OnZoomOut() {
    m_interaction->ZoomOut();
}

void CDataLoggerView::OnViewAll() {
    m_interaction->ViewAll();
}

void CDataLoggerView::SetTitleHandler(std::function<void(const QString&)> handler) {
    m_titleHandler = std::move(handler);
}

std::unique_ptr<QMenu> CDataLoggerView::MakeContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    for (const ViewMenuItem& item : ViewContextMenu(m_settings)) {
        if (item.commandId == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setData(item.commandId);
        const int id = item.commandId;
        connect(action, &QAction::triggered, this, [this, id] { OnViewCommand(id); });
    }
    return menu;
}

void CDataLoggerView::paintEvent(QPaintEvent* event) {
    const qreal ratio = PixelRatio();
    if (m_bChartInvalid || m_windowImage.size() != DeviceSize() ||
        m_windowImage.devicePixelRatio() != ratio)
        PaintFullChart();
    // Image pixels onto device pixels one to one.
    QPainter screen(this);
    const QRectF target(event->rect());
    const QRectF source(target.topLeft() * ratio, target.size() * ratio);
    screen.drawImage(target, m_windowImage, source);
}

void CDataLoggerView::PaintFullChart() {
    // Drawn at a ratio of 1, so that every coordinate is a device pixel; the ratio is set
    // after, for the screen.
    QImage offscreen(DeviceSize(), QImage::Format_RGB32);
    const ChartPaintReport report =
        PaintChart(offscreen, m_doc, m_settings, m_interaction->PaintHooks(offscreen.size()));
    offscreen.setDevicePixelRatio(PixelRatio());
    m_interaction->ChartPainted(report);
    // While a band is dragged the window keeps what it shows, band included.
    if (report.outcome == ChartPaintReport::Outcome::Skipped)
        return;
    m_windowImage.swap(offscreen);
    m_bChartInvalid = false;
    if (report.title && m_titleHandler)
        m_titleHandler(QString::fromStdString(*report.title));
    if (report.outcome == ChartPaintReport::Outcome::Full)
        ++m_fullPaints;
    if (m_paintedHandler)
        m_paintedHandler();
}

void CDataLoggerView::resizeEvent(QResizeEvent* event) {
    m_bChartInvalid = true;
    QWidget::resizeEvent(event);
}

// The mouse work (band, cursor line, readout) lives in ChartInteraction; the view only
// forwards what it is told.
void CDataLoggerView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_interaction->OnLeftButtonDown(ToDevicePixel(*event), isActiveWindow());
    QWidget::mousePressEvent(event);
}

void CDataLoggerView::mouseMoveEvent(QMouseEvent* event) {
    m_interaction->OnMouseMove(ToDevicePixel(*event));
    QWidget::mouseMoveEvent(event);
}

void CDataLoggerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_interaction->OnLeftButtonUp(ToDevicePixel(*event));
    QWidget::mouseReleaseEvent(event);
}

void CDataLoggerView::leaveEvent(QEvent* event) {
    m_interaction->OnLeave();
    QWidget::leaveEvent(event);
}

// Qt tells a child widget of its window's activation by WindowActivate and WindowDeactivate;
// ActivationChange goes to the top-level window alone.
bool CDataLoggerView::event(QEvent* event) {
    const bool activated = event->type() == QEvent::WindowActivate;
    if ((activated || event->type() == QEvent::WindowDeactivate) && m_interaction)
        m_interaction->OnActivationChanged(activated);
    return QWidget::event(event);
}

void CDataLoggerView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = MakeContextMenu();
    menu->exec(event->globalPos());
}
