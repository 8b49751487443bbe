// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartInteraction.h"

#include "chart/ChartColors.h"
#include "chart/DirectDrawing.h"
#include "chart/Readout.h"
#include "chart/ViewSettings.h"
#include "document/DataLoggerDoc.h"

#include <utility>

namespace {

PixelPoint ToPixel(QPoint point) {
    return {point.x(), point.y()};
}

QColor ToQColor(const Rgb& colour) {
    return QColor(colour.r, colour.g, colour.b);
}

} // namespace

// Both timers tick every kTimerIntervalMs. The band timer runs only while a band is dragged. The
// readout timer starts on the first move over a drawn chart and is never stopped in this class.
ChartInteraction::ChartInteraction(Host host) : m_host(std::move(host)) {
    m_bandTimer.setInterval(kTimerIntervalMs);
    m_readoutTimer.setInterval(kTimerIntervalMs);
    QObject::connect(&m_bandTimer, &QTimer::timeout, [this] { BandTimerTick(); });
    QObject::connect(&m_readoutTimer, &QTimer::timeout, [this] { ReadoutTick(); });
}

ChartInteraction::~ChartInteraction() = default;

// Layout and hit tests use the window image's size, so they work in the same pixels that the band
// and the line are inverted in.
QSize ChartInteraction::ClientSize() {
    return m_host.windowImage().size();
}

ChartLayout ChartInteraction::ClientLayout() {
    const QSize size = ClientSize();
    return ComputeLayout(size.width(), size.height());
}

void ChartInteraction::OnLeftButtonDown(QPoint point, bool windowActive) {
    // The line is erased first, so a band never starts with a cursor line still inverted under it.
    EraseCursorLine();
    const QSize size = ClientSize();
    const PixelPoint p = ToPixel(point);
    if (!InPressArea(size.width(), size.height(), p) || !m_host.document().HasRecording()) {
        return;
    }
    // A second press without a release (the release went elsewhere) starts afresh.
    if (m_bDragging) {
        ShowBand({});
    }
    m_bDragging = true;
    m_bNotMoved = true;
    // A press in an inactive window waits for the activation that follows it, so that activation
    // does not drop this band.
    m_bAwaitingActivation = !windowActive;
    m_bandTimer.start();
    // The anchor and the corner both start at the press point. m_bNotMoved stays true until a
    // move, which makes the release a plain click.
    m_ptAnchor = m_ptCorner = p;
    m_bandImageSize = size;
}

void ChartInteraction::OnMouseMove(QPoint point) {
    CDataLoggerDoc& doc = m_host.document();
    // Nothing happens before the document reports a drawn chart.
    if (!doc.m_bDrawn) {
        return;
    }
    if (!m_bReadoutTimer) {
        m_readoutTimer.start();
        m_bReadoutTimer = true;
    }

    const PixelPoint p = ToPixel(point);
    // Without a drag, the cursor line follows the pointer inside the plot and stays erased outside
    // it. m_ptMouse changes only here, so during a drag the readout keeps the last position from
    // before it.
    if (!m_bDragging && doc.HasRecording()) {
        EraseCursorLine();
        if (InPlot(ClientLayout(), p)) {
            m_ptCursorLine = p;
            DrawCursorLine(p.x);
        }
        m_ptMouse = p;
    }

    if (!m_bDragging) {
        return;
    }
    m_bNotMoved = false;
    const QSize size = ClientSize();
    // The pointer is in the cancel zone: the band is dropped and m_bDragging is cleared, so the
    // release does nothing.
    if (InCancelZone(size.width(), size.height(), p)) {
        m_ptCorner = p;
        DropBand();
        return;
    }
    const PixelPoint clamped = ClampToDragArea(size.width(), size.height(), p);
    // The band is redrawn only when the clamped corner moves; pushing the pointer further past an
    // edge leaves the band alone.
    if (clamped != m_ptCorner) {
        ShowBand(BandRectOf(m_ptAnchor, clamped));
    }
    m_ptCorner = clamped;
}

void ChartInteraction::OnLeftButtonUp(QPoint /*point*/) {
    if (!m_bDragging) {
        return;
    }
    ShowBand({});
    const ChartLayout layout = ClientLayout();
    // The band leaves the image before any paint. Both points are clamped horizontally into the
    // plot for the zoom.
    m_ptAnchor = ClampToPlotX(layout, m_ptAnchor);
    m_ptCorner = ClampToPlotX(layout, m_ptCorner);
    m_bDragging = false;
    m_bAwaitingActivation = false;
    m_bandTimer.stop();
    // After a moved drag, the zoom is marked pending and the repaint applies it. A click only
    // makes up a paint that was held back during the press.
    if (!m_bNotMoved) {
        m_bZoomPending = true;
        m_bPaintHeldBack = false;
        m_host.repaintChart();
    } else if (std::exchange(m_bPaintHeldBack, false)) {
        m_host.repaintChart();
    }
}

void ChartInteraction::OnLeave() {
    // The band timer's outside check runs at once rather than on the next tick.
    BandTimerTick();
}

void ChartInteraction::OnActivationChanged(bool activated) {
    // std::exchange clears the flag either way. Only the first activation after a press in an
    // inactive window is excused; a deactivation, or any later change, drops the band.
    if (std::exchange(m_bAwaitingActivation, false) && activated) {
        return;
    }
    if (m_bDragging) {
        DropBand();
    }
}

void ChartInteraction::BandTimerTick() {
    if (!m_bDragging) {
        return;
    }
    const QPoint pointer = m_host.pointerPosition();
    const QSize size = ClientSize();
    // The edges count as inside, so a pointer at x == width keeps the band.
    const bool inside = 0 <= pointer.x() && pointer.x() <= size.width() && 0 <= pointer.y() &&
                        pointer.y() <= size.height();
    if (!inside) {
        DropBand();
    }
}

void ChartInteraction::DropBand() {
    ShowBand({});
    m_bDragging = false;
    m_bAwaitingActivation = false;
    m_bandTimer.stop();
    // A chart paint refused during the drag (a command changed what the chart shows) is due now.
    if (std::exchange(m_bPaintHeldBack, false)) {
        m_host.repaintChart();
    }
}

void ChartInteraction::ShowBand(const BandRect& band) {
    QImage& image = m_host.windowImage();
    // Inverting the old frame and then the new one leaves inverted exactly the pixels that
    // belong to one of them.
    const auto show = [this](const QRect& r) { m_host.showPixels(r); };
    // The old frame is undone only in the image it was inverted in. After a resize that image is
    // gone, so only the new frame is inverted.
    if (image.size() == m_bandImageSize) {
        InvertBandFrame(image, m_bandOnWindow, show);
    }
    m_bandImageSize = image.size();
    InvertBandFrame(image, band, show);
    m_bandOnWindow = band;
}

bool ChartInteraction::BandBlocksPaint(QSize targetSize) {
    if (!m_bDragging) {
        return false;
    }
    // A same-sized target during a drag refuses the paint and sets m_bPaintHeldBack, so DropBand
    // or the release repaints later.
    if (targetSize != m_bandImageSize) {
        // The window changed size under the band: the image it was inverted in is gone, so
        // the band goes too and the chart is painted.
        m_bandOnWindow = {};
        m_bDragging = false;
        m_bandTimer.stop();
        return false;
    }
    m_bPaintHeldBack = true;
    return true;
}

void ChartInteraction::ApplyPendingZoom(const ChartLayout& layout) {
    // Every full paint draws over the cursor line, so the line counts as hidden before the pending
    // zoom is checked.
    m_bCursorHidden = true;
    if (!m_bZoomPending) {
        return;
    }
    m_bZoomPending = false;
    CDataLoggerDoc& doc = m_host.document();
    const std::optional<ChartWindow> next = ::ApplyPendingZoom(
        layout, m_ptAnchor, m_ptCorner, doc.Window(), IsFahrenheit(doc.m_config));
    // When no window comes back, the zoom stack stays as it was.
    if (next) {
        doc.PushZoom(next->first, next->last, next->top, next->bottom);
    }
}

ChartPaintHooks ChartInteraction::PaintHooks(QSize targetSize) {
    ChartPaintHooks hooks;
    hooks.bandDragging = [this, targetSize] {
        // An invalid size is resolved to the client size when the paint runs, not when the hooks
        // are made.
        return BandBlocksPaint(targetSize.isValid() ? targetSize : ClientSize());
    };
    hooks.applyPendingZoom = [this](const ChartLayout& layout) { ApplyPendingZoom(layout); };
    return hooks;
}

void ChartInteraction::ChartPainted(const ChartPaintReport& report) {
    if (report.outcome == ChartPaintReport::Outcome::Skipped) {
        return;
    }
    // Also an empty picture: the line that was there is gone.
    m_bCursorHidden = true;
    m_cursorLineOnWindow = {};
    // The layout is kept so the readout's text sizes follow what the screen last showed.
    m_lastPaintLayout = report.layout;
}

void ChartInteraction::ZoomOut() {
    CDataLoggerDoc& doc = m_host.document();
    // The chart is repainted only when the document reports that its view changed.
    if (doc.HasRecording() && doc.ZoomOut()) {
        m_host.repaintChart();
    }
}

void ChartInteraction::ViewAll() {
    CDataLoggerDoc& doc = m_host.document();
    if (doc.HasRecording() && doc.ViewAll()) {
        m_host.repaintChart();
    }
}

void ChartInteraction::EraseCursorLine() {
    // A hidden line is not in the image any more, and inverting again would bring it back.
    if (m_bCursorHidden) {
        return;
    }
    if (!m_cursorLineOnWindow.isEmpty()) {
        QImage& image = m_host.windowImage();
        // QRect::bottom() is the last row, so +1 restores the end row that DrawCursorLine passed
        // as layout.bottom.
        InvertCursorLine(image, m_cursorLineOnWindow.left(), m_cursorLineOnWindow.top(),
                         m_cursorLineOnWindow.bottom() + 1);
        m_host.showPixels(m_cursorLineOnWindow);
    }
    m_cursorLineOnWindow = {};
    m_bCursorHidden = true;
}

void ChartInteraction::DrawCursorLine(int x) {
    const ChartLayout layout = ClientLayout();
    // The returned rectangle may be empty; the line then counts as shown, with nothing to erase.
    m_cursorLineOnWindow = InvertCursorLine(m_host.windowImage(), x, layout.top, layout.bottom);
    if (!m_cursorLineOnWindow.isEmpty()) {
        m_host.showPixels(m_cursorLineOnWindow);
    }
    m_bCursorHidden = false;
}

const CellFont& ChartInteraction::ReadoutFont(int cellHeight) {
    QImage& image = m_host.windowImage();
    // The font is rebuilt only when the cell height changes; MakeCellFont also caches per height
    // and resolution.
    if (!m_readoutFont || m_readoutFontHeight != cellHeight) {
        m_readoutFont.emplace(MakeCellFont(cellHeight, &image));
        m_readoutFontHeight = cellHeight;
    }
    return *m_readoutFont;
}

void ChartInteraction::ReadoutTick() {
    // The position is taken at every tick, even during a drag.
    m_ptReadout = m_ptMouse;
    // The text cannot change while a band is dragged, and drawing it again over the band's
    // inverted pixels would spoil them where the two meet.
    if (m_bDragging) {
        return;
    }
    const CDataLoggerDoc& doc = m_host.document();
    const ChartLayout layout = ClientLayout();
    if (layout.plotHeight <= 0 || layout.plotWidth <= 0 || !doc.HasRecording()) {
        return;
    }
    const std::string text =
        ReadoutTextAt(layout, doc.Window(), doc.Samples(), doc.m_config, m_ptReadout);
    // An empty text draws nothing, and whatever readout is already there stays.
    if (text.empty()) {
        return;
    }
    // The text's size and place follow the sizes of the last screen paint.
    ChartLayout place = layout;
    // Before the first screen paint, the current layout's own sizes are used.
    if (m_lastPaintLayout) {
        place.labelHeight = m_lastPaintLayout->labelHeight;
        place.titleHeight = m_lastPaintLayout->titleHeight;
        place.tickLength = m_lastPaintLayout->tickLength;
    }
    const ChartColors colours = SchemeColors(m_host.settings());
    QImage& image = m_host.windowImage();
    // The readout is drawn in the title's cell height, with the window colour behind it, and only
    // the covered pixels are shown.
    const QRect covered = DrawOpaqueText(
        image, QString::fromStdString(text), ReadoutFont(place.titleHeight), image.width() / 2,
        ReadoutTextTop(place), ToQColor(colours.m_clrReadout), ToQColor(colours.m_clrWindow));
    if (!covered.isEmpty()) {
        m_host.showPixels(covered);
    }
}
