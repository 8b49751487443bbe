// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/PlotMapping.h"

#include <cstdlib>

// Flips both signs so the denominator is positive, then corrects C++'s truncated quotient by one
// step away from zero when the remainder is at least half; e.g. -7 / 2 truncates to -3 with rest
// 1, and 2 ≥ 2 gives -4.
std::int64_t RoundedQuotient(std::int64_t numerator, std::int64_t denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::int64_t quotient = numerator / denominator;
    // The remainder takes the numerator's sign in C++, so its magnitude is compared.
    const std::int64_t rest = std::llabs(numerator % denominator);
    // Integer comparison, so an exact half is recognised exactly.
    if (2 * rest >= denominator) {
        quotient += numerator < 0 ? -1 : 1;
    }
    return quotient;
}

PlotUnits MapToPlot(const ChartLayout& layout, const ChartWindow& window, PixelPoint point) {
    PlotUnits units;
    if (layout.plotWidth > 0) {
        // Scales the pixel offset from the plot's left edge by the window's span; e.g. 50 of 100
        // pixels over a span of 1000 gives 500.
        units.samples = static_cast<int>(
            RoundedQuotient(static_cast<std::int64_t>(point.x - layout.left) *
                                (static_cast<std::int64_t>(window.last) - window.first),
                            layout.plotWidth));
    }
    if (layout.plotHeight > 0) {
        // Measured up from the bottom edge, since pixel rows grow downward.
        units.tenths = static_cast<int>(
            RoundedQuotient(static_cast<std::int64_t>(layout.bottom - point.y) *
                                (static_cast<std::int64_t>(window.top) - window.bottom),
                            layout.plotHeight));
    }
    return units;
}

bool InPlot(const ChartLayout& layout, PixelPoint point) {
    return layout.left <= point.x && point.x <= layout.right && layout.top <= point.y &&
           point.y <= layout.bottom;
}
