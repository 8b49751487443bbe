// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <vector>

// The value axis of the summary's chart in tenths of the recording's unit: bottom and top are
// multiples of step, a round step (1, 2 or 5 times a power of ten), and between them lie the
// samples and both limits with room to spare, so that no line runs along the frame.
struct SummaryValueAxis {
    int bottom = 0;
    int top = 0;
    int step = 1;

    bool operator==(const SummaryValueAxis&) const = default;
};

// At most this many steps from bottom to top.
inline constexpr int kSummaryMaxValueSteps = 10;

// The axis for samples minTenths ... maxTenths and the limits in tenths (limit x 10) that are
// set. A limit that is no number or beyond any pixel arithmetic (as the chart's alarm lines
// drop it) is left out.
SummaryValueAxis MakeSummaryValueAxis(int minTenths, int maxTenths,
                                      std::optional<double> lowLimitTenths,
                                      std::optional<double> highLimitTenths);

// bottom, bottom + step, ... top.
std::vector<int> SummaryValueTicks(const SummaryValueAxis& axis);

// Whether a limit in tenths is one the summary's chart draws and its axis holds.
bool IsDrawableLimit(std::optional<double> limitTenths);
