// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Pixel layout of the chart on a surface of W x H pixels: the plot rectangle and the sizes of
// texts and ticks. Screen paint, print drawing, zoom band and readout all share this one
// rectangle. Signed 32-bit arithmetic, division truncating toward zero, products first.
struct ChartLayout {
    int left = 0;        // W / 10
    int top = 0;         // H / 10
    int right = 0;       // (W * 9) / 10
    int bottom = 0;      // (H * 8) / 10
    int plotWidth = 0;   // right - left
    int plotHeight = 0;  // bottom - top
    int labelHeight = 1; // cell height of the label font
    int titleHeight = 1; // cell height of the title font
    int tickLength = 1;
    int legendY = 0; // y of the legend row

    bool operator==(const ChartLayout&) const = default;
};

// The label height follows the plot's width (PW / 45) as long as the texts it sizes fit the
// surface's height; on a surface too wide for its height it is the largest that does.
ChartLayout ComputeLayout(int width, int height);

// The row below the legend texts, and the first row of the title's cell.
int LegendTextBottom(const ChartLayout& layout);
int TitleTop(int height, const ChartLayout& layout);
// Every text above and below the plot lies inside the surface, clear of its outermost pixels
// (the client border on the screen).
bool TextsFitVertically(int height, const ChartLayout& layout);

// A plot of at least one pixel each way and at least two samples; otherwise the surface shows
// the empty state (screen) or stays blank (paper).
bool HasRoomForChart(const ChartLayout& layout, int sampleCount);

struct PixelPoint {
    int x = 0;
    int y = 0;

    bool operator==(const PixelPoint&) const = default;
};

// Places of the items around the plot, for a surface of the given width and height.
int LegendSlotX(int width, int slot); // left end of legend slot 0, 1, 2
int LegendLineLength(int width);      // W / 10
PixelPoint LegendMarkerCentre(int width, const ChartLayout& layout);
PixelPoint UnitLabelAnchor(const ChartLayout& layout); // right / bottom
PixelPoint TitleAnchor(int width, int height);         // centre / bottom

// Room for the texts that are fitted to their place: each keeps half a tick length, at least a
// pixel, clear of its neighbour. A legend text runs from its slot's start towards the next slot; a
// value label from its tick towards the unit label's right end; the unit label from there towards
// the surface's left edge.
int LegendTextRoom(int width, const ChartLayout& layout);
int ValueLabelRoom(const ChartLayout& layout);
int UnitLabelRoom(const ChartLayout& layout);

// The largest cell height from 1 to `largest` at which a text's width (widthAt(cell)) is at
// most room; 1 when none fits. Widths grow with the cell, though hinting may leave a step
// out of line, so the search settles on the largest fitting height it walks to.
int FitCellHeight(int largest, int room, const std::function<int(int cell)>& widthAt);
