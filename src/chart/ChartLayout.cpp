// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

int AtLeastOne(int v) {
    return v == 0 ? 1 : v;
}

void SetTextSizes(ChartLayout& l, int labelHeight) {
    l.labelHeight = labelHeight;
    l.titleHeight = AtLeastOne((l.labelHeight * 20) / 15);
    l.tickLength = AtLeastOne((l.labelHeight * 5) / 15);
    l.legendY = l.bottom + 3 * l.tickLength + 2 * l.labelHeight + l.titleHeight;
}

} // namespace

int LegendTextBottom(const ChartLayout& layout) {
    return layout.legendY + layout.tickLength + layout.labelHeight;
}

int TitleTop(int height, const ChartLayout& layout) {
    return TitleAnchor(0, height).y - layout.titleHeight;
}

bool TextsFitVertically(int height, const ChartLayout& layout) {
    return LegendTextBottom(layout) <= height - 1 && TitleTop(height, layout) >= 1;
}

ChartLayout ComputeLayout(int width, int height) {
    ChartLayout l;
    l.left = width / 10;
    l.top = height / 10;
    l.right = (width * 9) / 10;
    l.bottom = (height * 8) / 10;
    l.plotWidth = l.right - l.left;
    l.plotHeight = l.bottom - l.top;
    int labelHeight = AtLeastOne(l.plotWidth / 45);
    SetTextSizes(l, labelHeight);
    // Texts sized by the width alone run off a surface much wider than high (a window at 200 %,
    // a maximised one under a tool bar): there they are made smaller until they fit.
    while (labelHeight > 1 && !TextsFitVertically(height, l)) {
        SetTextSizes(l, --labelHeight);
    }
    return l;
}

bool HasRoomForChart(const ChartLayout& layout, int sampleCount) {
    return layout.plotWidth >= 1 && layout.plotHeight >= 1 && sampleCount >= 2;
}

int LegendSlotX(int width, int slot) {
    return width / 24 + slot * (width / 25 + width / 10);
}

int LegendLineLength(int width) {
    return width / 10;
}

PixelPoint LegendMarkerCentre(int width, const ChartLayout& layout) {
    return {width / 24 + (width / 10) / 2, layout.legendY};
}

PixelPoint UnitLabelAnchor(const ChartLayout& layout) {
    // trunc(2.5 * u) in integers: u is never negative.
    return {layout.left - (layout.labelHeight * 5) / 2, layout.top + layout.labelHeight};
}

PixelPoint TitleAnchor(int width, int height) {
    return {width / 2, (height * 2) / 25};
}

namespace {

// What a fitted text leaves clear before its neighbour.
int FitGap(const ChartLayout& layout) {
    return std::max(1, layout.tickLength / 2);
}

} // namespace

int LegendTextRoom(int width, const ChartLayout& layout) {
    return (width / 25 + width / 10) - FitGap(layout);
}

int ValueLabelRoom(const ChartLayout& layout) {
    return (layout.labelHeight * 5) / 2 - layout.tickLength - FitGap(layout);
}

int UnitLabelRoom(const ChartLayout& layout) {
    return UnitLabelAnchor(layout).x - FitGap(layout);
}

int FitCellHeight(int largest, int room, const std::function<int(int)>& widthAt) {
    largest = std::max(1, largest);
    const int full = widthAt(largest);
    if (full <= room) {
        return largest;
    }
    // Widths are close to proportional to the cell: start at the proportional guess.
    int cell = room <= 0 ? 1
                         : std::clamp(static_cast<int>((std::int64_t{largest} * room) / full), 1,
                                      largest - 1);
    while (cell > 1 && widthAt(cell) > room) {
        --cell;
    }
    while (cell + 1 < largest && widthAt(cell + 1) <= room) {
        ++cell;
    }
    return cell;
}
