// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartScales.h"

#include "recording/LoggerConfig.h"

#include <cmath>
#include <cstdio>

namespace {

// trunc() of a pixel offset, held where the int arithmetic around it cannot overflow. Only
// absurd windows come near the bound; the pixel is far off the surface either way.
int TruncPixels(double v) {
    constexpr double kBound = 1 << 28;
    // Written as a negated comparison because every comparison with NaN is false, so NaN lands
    // here and maps to -2^28 rather than reaching the cast.
    if (!(v > -kBound)) { // also NaN
        return -static_cast<int>(kBound);
    }
    if (v > kBound) {
        return static_cast<int>(kBound);
    }
    // The cast truncates toward zero: 12.9 gives 12 and -3.7 gives -3.
    return static_cast<int>(v);
}

std::int64_t TickStep(std::int64_t span, std::int64_t maxTicks) {
    // Ceiling division with maxTicks > 0: span 100 over 20 gives 5, and span 101 gives 6.
    return span / maxTicks + (span % maxTicks != 0 ? 1 : 0);
}

// Spans and offsets in 64 bits: the span of any two ints, and an offset one step beyond it,
// fit there, so the loop ends after fewer than maxTicks steps whatever the window.
template <typename PositionOf>
std::vector<TickMark> MakeTicks(int origin, int base, std::int64_t span, int maxTicks,
                                PositionOf pos) {
    // The first tick, at the origin with the window's base value, is always present, even for a
    // window of one step.
    std::vector<TickMark> ticks{{origin, base}};
    if (span <= 1) {
        return ticks;
    }
    const std::int64_t step = TickStep(span, maxTicks);
    // Ticks fall at step, 2·step, and so on below span, so the last sample gets none of its own.
    // For example, span 100 with step 5 gives ticks at 5 to 95, which is 20 ticks with the origin.
    for (std::int64_t k = step; k < span; k += step) {
        // base + k stays below base + span, which is the window's far end, so the narrowing to int
        // keeps the value.
        ticks.push_back({pos(static_cast<double>(k)), static_cast<int>(base + k)});
    }
    return ticks;
}

std::string Format(const char* format, auto... args) {
    char buf[128];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    // snprintf returns the length it would have written. That length is clamped to the 127
    // characters the buffer holds, and an encoding error gives an empty string.
    return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(n, sizeof buf - 1));
}

} // namespace

bool IsDrawableWindow(const ChartWindow& w, int sampleCount) {
    // first ≥ 1 keeps samples[first - 1] in range. The strict inequalities keep both divisors in
    // MakeScales nonzero.
    return w.first >= 1 && w.first < w.last && w.last <= sampleCount && w.top > w.bottom;
}

ChartScales MakeScales(const ChartLayout& layout, const ChartWindow& window) {
    // The differences are taken in double so that extreme int windows cannot overflow. For
    // example, plotWidth 600 over samples 1 to 301 gives sx = 2.0.
    return {
        static_cast<double>(layout.plotWidth) / (static_cast<double>(window.last) - window.first),
        static_cast<double>(layout.plotHeight) / (static_cast<double>(window.top) - window.bottom)};
}

int SampleX(const ChartLayout& layout, const ChartScales& scales, int j) {
    return layout.left + TruncPixels(j * scales.sx);
}

int ValueY(const ChartLayout& layout, const ChartScales& scales, const ChartWindow& window,
           int tenths) {
    // Screen y grows downward, so the offset is subtracted from the plot's bottom. For example, B
    // = 400, window bottom 200, value 250 and sy = 2 give 400 - 100 = 300.
    return layout.bottom - TruncPixels((static_cast<double>(tenths) - window.bottom) * scales.sy);
}

PixelPoint SamplePixel(const ChartLayout& layout, const ChartScales& scales,
                       const ChartWindow& window, std::span<const std::int16_t> samples, int j) {
    // Index window.first - 1 + j is the sample first + j, because samples are numbered from 1.
    return {SampleX(layout, scales, j),
            ValueY(layout, scales, window, samples[window.first - 1 + j])};
}

std::vector<TickMark> MakeTimeTicks(const ChartLayout& layout, int first, int last, double sx) {
    // At most 20 ticks on the time axis and 15 on the value axis. The span is widened to 64 bits
    // before subtracting.
    return MakeTicks(layout.left, first, std::int64_t{last} - first, 20,
                     [&](double k) { return layout.left + TruncPixels(k * sx); });
}

std::vector<TickMark> MakeValueTicks(const ChartLayout& layout, int top, int bottom, double sy) {
    return MakeTicks(layout.bottom, bottom, std::int64_t{top} - bottom, 15,
                     [&](double k) { return layout.bottom - TruncPixels(k * sy); });
}

std::vector<bool> ThinLabels(int tickCount, int capacity) {
    // A negative tick count is treated as none.
    const int n = tickCount < 0 ? 0 : tickCount;
    if (n <= capacity) {
        return std::vector<bool>(n, true);
    }
    std::vector<bool> labelled(n, false);
    if (capacity <= 0) {
        return labelled;
    }
    // Every step-th tick, starting at index 0, is labelled. For example, 20 ticks with capacity 6
    // give step 4, so indices 0, 4, 8, 12 and 16 get labels: 5, which is within capacity.
    const std::int64_t step = TickStep(n, capacity);
    for (std::int64_t i = 0; i < n; i += step) {
        labelled[static_cast<std::size_t>(i)] = true;
    }
    return labelled;
}

int LabelCapacity(int length, int cell) {
    if (cell <= 0) {
        // A cell of no extent gives an unlimited capacity, so ThinLabels then labels every tick.
        return std::numeric_limits<int>::max();
    }
    return length / cell;
}

// A recording whose stamp is no date has no times: "--", never negative or made-up numbers.
std::string TimeLabel(const CivilDateTime& t) {
    return IsValid(t) ? Format("%02d:%02d:%02d", t.hour, t.minute, t.second) : "--";
}

std::string DateLabel(const CivilDateTime& t) {
    return IsValid(t) ? Format("%02d-%02d-%04d", t.day, t.month, t.year) : "--";
}

std::string DateTimeLabel(const CivilDateTime& t) {
    return IsValid(t) ? DateLabel(t) + " " + TimeLabel(t) : "--";
}

std::string ValueLabel(int tenths) {
    // The value is in tenths: 235 prints as "23.5", and -5 prints as "-0.5".
    return Format("%.1f", static_cast<double>(tenths) * 0.1);
}

std::string UnitLabel(const LoggerConfig& config) {
    return IsFahrenheit(config) ? "(F)" : "(C)";
}

std::string PeriodLabel(const LoggerConfig& config, int first, int last) {
    const CivilDateTime a = SampleTime(config, first);
    const CivilDateTime b = SampleTime(config, last);
    return "Начало:" + DateTimeLabel(a) + "    Конец:" + DateTimeLabel(b);
}

std::optional<int> AlarmTenths(float limit) {
    const double v = static_cast<double>(limit) * 10.0;
    // NaN and both infinities fail this test. The ±1e9 bound keeps the following cast within int
    // range.
    if (!(v > -1e9 && v < 1e9)) {
        return std::nullopt;
    }
    // Truncates toward zero, so -12.5 becomes -125. A float limit that is not exact in binary may
    // come out one tenth lower, for example 253 for a nominal 25.37.
    return static_cast<int>(v);
}
