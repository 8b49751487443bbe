// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartPainter.h"

#include "chart/ChartDrawing.h"
#include "document/DataLoggerDoc.h"
#include "platform/AppTitle.h"

#include <QPainter>
#include <algorithm>

namespace {

// The samples the window may read: never more than the array holds.
int UsableCount(const CDataLoggerDoc& doc) {
    // Clamps the document's count to the samples it actually holds. For example, a count of 500
    // over 300 stored samples gives 300, so a window reaching past sample 300 fails
    // IsDrawableWindow.
    return std::min<int>(doc.Count(), static_cast<int>(doc.Samples().size()));
}

} // namespace

bool CanDrawChart(const ChartLayout& layout, const CDataLoggerDoc& doc) {
    // Both checks must pass. The room check takes the document's own count, while the window check
    // takes the clamped count, so a window ending past the stored samples falls back to the empty
    // state.
    return HasRoomForChart(layout, doc.Count()) && IsDrawableWindow(doc.Window(), UsableCount(doc));
}

ChartPaintReport DrawScreenChart(QImage& target, const CDataLoggerDoc& doc,
                                 const ViewSettings& settings) {
    ChartPaintReport report;
    const QSize size = target.size();
    // The layout is computed before any early return, so every report, including one for a null
    // image, carries it for the readout.
    report.layout = ComputeLayout(size.width(), size.height());
    if (target.isNull()) {
        return report; // a window of no pixels has nothing to show
    }
    QPainter p(&target);
    PrepareChartPainter(p);
    if (!CanDrawChart(report.layout, doc)) {
        DrawEmptyChart(p, size);
        return report;
    }
    ChartStyle style;
    style.colors = SchemeColors(settings);
    const ChartData data{doc.Samples(), doc.Window(), &doc.m_config};
    // Only the marker flag is taken from DrawChart's result; the outcome is set to Full here.
    report.markersOn = DrawChart(p, size, data, settings, style).markersOn;
    report.outcome = ChartPaintReport::Outcome::Full;
    return report;
}

ChartPaintReport PaintChart(QImage& target, CDataLoggerDoc& doc, const ViewSettings& settings,
                            const ChartPaintHooks& hooks) {
    const ChartLayout layout = ComputeLayout(target.width(), target.height());
    std::optional<std::string> title;
    // The bookkeeping runs only when the current window can be drawn. Otherwise a pending title
    // stays pending and a pending zoom stays unapplied.
    if (CanDrawChart(layout, doc)) {
        // Returning here, before the title is taken, leaves m_bTitlePending set, so the next paint
        // that is not skipped still takes the title.
        if (hooks.bandDragging && hooks.bandDragging()) {
            ChartPaintReport skipped;
            skipped.outcome = ChartPaintReport::Outcome::Skipped;
            skipped.layout = layout;
            return skipped;
        }
        if (doc.m_bTitlePending) {
            title = std::string(kAppTitle) + " [" + doc.m_strFileName + "]";
            // Cleared as soon as the title is taken, so the title is reported at most once per
            // request.
            doc.m_bTitlePending = false;
        }
        if (hooks.applyPendingZoom) {
            // The zoom is applied before drawing so that this paint shows the new window.
            // DrawScreenChart checks drawability again because the zoom may have changed the
            // window.
            hooks.applyPendingZoom(layout);
        }
    }
    // A title once taken is handed on even should the zoom leave nothing to draw.
    ChartPaintReport report = DrawScreenChart(target, doc, settings);
    report.title = std::move(title);
    if (report.outcome == ChartPaintReport::Outcome::Full) {
        // Set only after a Full outcome; an Empty paint leaves m_bDrawn as it was.
        doc.m_bDrawn = true;
    }
    return report;
}
