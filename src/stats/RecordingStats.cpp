// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/RecordingStats.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kZeroCelsius = 273.15;

double ToKelvin(double degrees, bool fahrenheit) {
    return (fahrenheit ? (degrees - 32.0) * 5.0 / 9.0 : degrees) + kZeroCelsius;
}

double FromKelvin(double kelvin, bool fahrenheit) {
    const double celsius = kelvin - kZeroCelsius;
    return fahrenheit ? celsius * 9.0 / 5.0 + 32.0 : celsius;
}

std::optional<CivilDateTime> TimeOf(const LoggerConfig& config, int sample) {
    const CivilDateTime t = SampleTime(config, sample);
    return IsValid(t) ? std::optional(t) : std::nullopt;
}

// Compared in tenths against ten times the limit, so a sample exactly on the limit is inside.
bool Above(int tenths, float limit) {
    return static_cast<double>(tenths) > 10.0 * static_cast<double>(limit);
}

bool Below(int tenths, float limit) {
    return static_cast<double>(tenths) < 10.0 * static_cast<double>(limit);
}

// The Arrhenius mean of the values minTenths + i, histogram[i] times each: -ΔH/R divided by
// the logarithm of the mean of exp(-ΔH/(R T)). None where it has no meaning: a value at or
// below absolute zero, or an energy that gives no finite temperature.
std::optional<double> MeanKineticTemperature(const std::vector<int>& histogram, int minTenths,
                                             int count, bool fahrenheit, double activationEnergy) {
    const double energyOverR = activationEnergy / kGasConstant;
    const int maxTenths = minTenths + static_cast<int>(histogram.size()) - 1;
    const double coldest = ToKelvin(minTenths / 10.0, fahrenheit);
    const double warmest = ToKelvin(maxTenths / 10.0, fahrenheit);
    if (!(coldest > 0.0) || !std::isfinite(energyOverR)) {
        return std::nullopt;
    }
    // -ΔH/(R T) is monotonic in T, so the largest exponent belongs to an end of the range;
    // scaled by it, no term overflows and none underflows that matters, whatever the energy.
    const double largestExponent = std::max(-energyOverR / coldest, -energyOverR / warmest);
    double arrhenius = 0;
    for (std::size_t i = 0; i < histogram.size(); ++i) {
        if (histogram[i] != 0) {
            const double degrees = (minTenths + static_cast<int>(i)) / 10.0;
            arrhenius += histogram[i] *
                         std::exp(-energyOverR / ToKelvin(degrees, fahrenheit) - largestExponent);
        }
    }
    const double kelvin = -energyOverR / (std::log(arrhenius / count) + largestExponent);
    if (!std::isfinite(kelvin) || !(kelvin > 0.0)) {
        return std::nullopt;
    }
    return FromKelvin(kelvin, fahrenheit);
}

} // namespace

std::optional<RecordingStats> ComputeStats(const LoggerConfig& config,
                                           std::span<const std::int16_t> samples, int first,
                                           int last, double activationEnergy) {
    const int n = static_cast<int>(std::min<std::size_t>(samples.size(), 0x7FFFFFFF));
    first = std::max(first, 1);
    last = std::min(last, n);
    if (first > last) {
        return std::nullopt;
    }
    const bool fahrenheit = IsFahrenheit(config);
    const std::int64_t period = config.periodSec;

    RecordingStats s;
    s.first = first;
    s.last = last;
    s.count = last - first + 1;
    s.hasLowLimit = std::isfinite(config.tempLowAlarm);
    s.hasHighLimit = std::isfinite(config.tempHighAlarm);

    // Counted by index from 0 to last - first: a window ending at the largest int never steps
    // a sample number past it.
    const std::span<const std::int16_t> window =
        samples.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(s.count));
    double sum = 0;
    double sumSquares = 0;
    s.minTenths = s.maxTenths = window[0];
    s.minSample = s.maxSample = first;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const int v = window[i];
        const int k = first + static_cast<int>(i);
        if (v < s.minTenths) {
            s.minTenths = v;
            s.minSample = k;
        }
        if (v > s.maxTenths) {
            s.maxTenths = v;
            s.maxSample = k;
        }
    }
    // A run holds few distinct values: one exponential for each, weighted by its count.
    std::vector<int> histogram(static_cast<std::size_t>(s.maxTenths - s.minTenths) + 1);
    std::optional<Excursion> open;
    auto close = [&] {
        if (open) {
            open->end = TimeOf(config, open->lastSample);
            open->durationSec = (open->lastSample - open->firstSample + 1) * period;
            s.excursions.push_back(*open);
            open.reset();
        }
    };
    for (std::size_t i = 0; i < window.size(); ++i) {
        const int v = window[i];
        const int k = first + static_cast<int>(i);
        const double degrees = v / 10.0;
        sum += degrees;
        sumSquares += degrees * degrees;
        ++histogram[static_cast<std::size_t>(v - s.minTenths)];

        std::optional<Excursion::Kind> outside;
        if (s.hasHighLimit && Above(v, config.tempHighAlarm)) {
            outside = Excursion::Kind::High;
            ++s.samplesAboveHigh;
        } else if (s.hasLowLimit && Below(v, config.tempLowAlarm)) {
            outside = Excursion::Kind::Low;
            ++s.samplesBelowLow;
        }
        if (open && (!outside || *outside != open->kind)) {
            close();
        }
        if (!outside) {
            continue;
        }
        if (!s.firstAlarmSample) {
            s.firstAlarmSample = k;
            s.firstAlarm = TimeOf(config, k);
            s.firstAlarmTenths = v;
        }
        if (!open) {
            open = Excursion{*outside, k, k, TimeOf(config, k), std::nullopt, 0, v};
        }
        open->lastSample = k;
        open->peakTenths = *outside == Excursion::Kind::High ? std::max(open->peakTenths, v)
                                                             : std::min(open->peakTenths, v);
    }
    close();

    const double count = s.count;
    s.mean = sum / count;
    s.stdDev = std::sqrt(std::max(0.0, sumSquares / count - s.mean * s.mean));
    s.mkt = MeanKineticTemperature(histogram, s.minTenths, s.count, fahrenheit, activationEnergy);
    s.minTime = TimeOf(config, s.minSample);
    s.maxTime = TimeOf(config, s.maxSample);
    s.timeAboveHighSec = s.samplesAboveHigh * period;
    s.timeBelowLowSec = s.samplesBelowLow * period;
    s.shareAboveHigh = s.samplesAboveHigh / count;
    s.shareBelowLow = s.samplesBelowLow / count;
    for (std::size_t i = 0; i < s.excursions.size(); ++i) {
        if (!s.longest ||
            s.excursions[i].lastSample - s.excursions[i].firstSample >
                s.excursions[*s.longest].lastSample - s.excursions[*s.longest].firstSample) {
            s.longest = i;
        }
    }
    return s;
}
