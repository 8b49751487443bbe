// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The part of the recording the chart shows: sample numbers first ... last (from 1) and the
// Y range bottom ... top in tenths of a degree.
struct ChartWindow {
    int first = 0;
    int last = 0;
    int top = 0;
    int bottom = 0;

    bool operator==(const ChartWindow&) const = default;
};
