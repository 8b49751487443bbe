// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/SummaryAxis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The same bound as the chart's alarm lines: beyond it a limit is no temperature.
constexpr double kLimitBound = 1e9;

// Room beyond the extremes: a tenth of the span, at least half a degree.
constexpr double kMarginShare = 0.1;
constexpr double kMinimumMargin = 5.0;

std::int64_t FloorTo(double v, std::int64_t step) {
    return static_cast<std::int64_t>(std::floor(v / static_cast<double>(step))) * step;
}

std::int64_t CeilTo(double v, std::int64_t step) {
    return static_cast<std::int64_t>(std::ceil(v / static_cast<double>(step))) * step;
}

} // namespace

bool IsDrawableLimit(std::optional<double> limitTenths) {
    return limitTenths && *limitTenths > -kLimitBound && *limitTenths < kLimitBound;
}

SummaryValueAxis MakeSummaryValueAxis(int minTenths, int maxTenths,
                                      std::optional<double> lowLimitTenths,
                                      std::optional<double> highLimitTenths) {
    double low = std::min(minTenths, maxTenths);
    double high = std::max(minTenths, maxTenths);
    for (const std::optional<double>& limit : {lowLimitTenths, highLimitTenths}) {
        if (IsDrawableLimit(limit)) {
            low = std::min(low, *limit);
            high = std::max(high, *limit);
        }
    }
    const double margin = std::max((high - low) * kMarginShare, kMinimumMargin);
    low -= margin;
    high += margin;
    // 1, 2, 5, 10, 20, 50 ... tenths: the finest that needs no more than the allowed steps.
    // The span stays below 2.5e9 tenths, so a step of 5e8 always does and all fits an int.
    for (std::int64_t decade = 1;; decade *= 10) {
        for (const std::int64_t step : {decade, 2 * decade, 5 * decade}) {
            const std::int64_t bottom = FloorTo(low, step);
            const std::int64_t top = CeilTo(high, step);
            if ((top - bottom) / step <= kSummaryMaxValueSteps) {
                return {static_cast<int>(bottom), static_cast<int>(top), static_cast<int>(step)};
            }
        }
    }
}

std::vector<int> SummaryValueTicks(const SummaryValueAxis& axis) {
    std::vector<int> ticks;
    if (axis.step <= 0) {
        return ticks;
    }
    for (std::int64_t v = axis.bottom; v <= axis.top; v += axis.step) {
        ticks.push_back(static_cast<int>(v));
    }
    return ticks;
}
