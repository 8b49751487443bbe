// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/ChartLayout.h"

#include <QImage>
#include <functional>
#include <optional>
#include <string>

class CDataLoggerDoc;
struct ViewSettings;

// What one screen paint did, for the view to act on.
struct ChartPaintReport {
    enum class Outcome {
        Empty,   // the empty state was drawn: no title change, no zoom, m_bDrawn unchanged
        Skipped, // a band is being dragged: nothing drawn, the window keeps what it shows
        Full,    // the whole chart was drawn; the cursor line is gone from the new picture
    };
    Outcome outcome = Outcome::Empty;
    // Layout of this paint (also of an empty one): the readout places its text with
    // labelHeight, titleHeight and tickLength.
    ChartLayout layout;
    bool markersOn = false;
    // The main window's new title, when the document asked for one.
    std::optional<std::string> title;
};

struct ChartPaintHooks {
    // True while a zoom band is dragged.
    std::function<bool()> bandDragging;
    // Applies a zoom the mouse left pending; may change the document's window.
    std::function<void(const ChartLayout&)> applyPendingZoom;
};

// Whether the document's window can be drawn in a surface of this layout.
bool CanDrawChart(const ChartLayout& layout, const CDataLoggerDoc& doc);

// Draws the document's window into target (Format_RGB32, the view's size): the full chart when
// it can be drawn, else the empty state. Draws and nothing else: the outcome is Empty or Full.
ChartPaintReport DrawScreenChart(QImage& target, const CDataLoggerDoc& doc,
                                 const ViewSettings& settings);

// The view's paint handler without the widget: around DrawScreenChart it does the document's
// bookkeeping in the paint's order: skips while a band is dragged, takes a pending title
// (clearing m_bTitlePending), applies a pending zoom, draws, and sets m_bDrawn after a full
// picture. The caller copies target to the window unless the outcome is Skipped.
ChartPaintReport PaintChart(QImage& target, CDataLoggerDoc& doc, const ViewSettings& settings,
                            const ChartPaintHooks& hooks = {});
