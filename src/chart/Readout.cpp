// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/Readout.h"

#include "chart/ChartScales.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// "%.1f" in the C locale whatever the process locale is: the application object adopts the
// user's locale, which would write a decimal comma.
std::string OneDecimal(double value) {
    // std::to_chars with fixed format and precision 1 rounds to one decimal, so 23.46 gives
    // "23.5". A value whose fixed form does not fit the 64 bytes returns an error and reads as
    // "?".
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (result.ec != std::errc{}) {
        return "?";
    }
    return std::string(buffer, result.ptr);
}

template <typename... Args> std::string Format(const char* format, Args... args) {
    // A null buffer of size 0 makes snprintf only count the characters it would write. A negative
    // count (an encoding error) or a count of zero gives an empty string.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) {
        return {};
    }
    // One byte more for the terminator that snprintf always writes; pop_back drops it so the
    // string's size is the text's length.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

} // namespace

std::string SampleReadoutText(const CivilDateTime& time, int tenths) {
    // tenths is the value in tenths of a degree: 235 reads "23.5" and -57 reads "-5.7".
    return "                 Время:" + DateTimeLabel(time) +
           "            Температура:" + OneDecimal(tenths / 10.0) + "            ";
}

std::string SpanReadoutText(const CivilDateTime& begin, const CivilDateTime& end) {
    return "           Начало:" + DateTimeLabel(begin) + "   Конец:" + DateTimeLabel(end) +
           "           ";
}

std::string AlarmReadoutText(double lowAlarm, double highAlarm) {
    return Format("                      Температура.(LA: %s--HA: %s)                      ",
                  OneDecimal(lowAlarm).c_str(), OneDecimal(highAlarm).c_str());
}

std::string ReadoutTextAt(const ChartLayout& layout, const ChartWindow& window,
                          std::span<const std::int16_t> samples, const LoggerConfig& config,
                          PixelPoint point) {
    if (layout.plotHeight <= 0 || layout.plotWidth <= 0 || samples.size() < 2) {
        return {};
    }
    // A pointer level with the plot but left or right of it is pulled onto the plot's edge, so it
    // reads the first or last shown sample. A pointer above or below the plot is not moved.
    const bool besideThePlot = layout.top <= point.y && point.y <= layout.bottom;
    if (besideThePlot && point.x < layout.left) {
        point.x = layout.left;
    }
    if (besideThePlot && point.x > layout.right) {
        point.x = layout.right;
    }

    if (InPlot(layout, point)) {
        // k is 1-based, as samples[k - 1] below shows: the sample offset that MapToPlot finds is
        // added to the window's first sample number.
        const int k = window.first + MapToPlot(layout, window, point).samples;
        // A window always lies inside the recording; a sample number outside it reads nothing
        // rather than memory that is not there.
        if (k < 1 || static_cast<std::size_t>(k) > samples.size()) {
            return {};
        }
        return SampleReadoutText(SampleTime(config, k), samples[static_cast<std::size_t>(k - 1)]);
    }
    // Outside the plot, a point below its bottom edge reads the window's span; any other point
    // reads the alarm limits.
    if (point.y > layout.bottom) {
        return SpanReadoutText(SampleTime(config, window.first), SampleTime(config, window.last));
    }
    return AlarmReadoutText(config.tempLowAlarm, config.tempHighAlarm);
}

int ReadoutTextTop(const ChartLayout& layout) {
    return layout.bottom + 2 * (layout.labelHeight + layout.tickLength);
}
