// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CivilTime.h"
#include "recording/LoggerConfig.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The default activation energy of the mean kinetic temperature: ΔH/R = 10,000 K.
inline constexpr double kGasConstant = 8.314462618e-3;                     // kJ/(mol·K)
inline constexpr double kDefaultActivationEnergy = 10000.0 * kGasConstant; // kJ/mol

// A maximal run of consecutive samples above the upper or below the lower limit.
struct Excursion {
    enum class Kind { High, Low };
    Kind kind = Kind::High;
    int firstSample = 0; // 1-based, within the recording
    int lastSample = 0;
    std::optional<CivilDateTime> start; // time of the first sample outside; none without dates
    std::optional<CivilDateTime> end;   // time of the last sample outside
    std::int64_t durationSec = 0;       // samples x period: every sample counts for one period
    int peakTenths = 0;                 // the farthest value outside
};

// What a summary of samples first ... last says. Temperatures are tenths of a degree in the
// recording's unit, except the mean, deviation and MKT, which are degrees of that unit.
struct RecordingStats {
    int first = 0;
    int last = 0;
    int count = 0;
    int minTenths = 0;
    int maxTenths = 0;
    int minSample = 0; // where the minimum first occurs
    int maxSample = 0;
    std::optional<CivilDateTime> minTime;
    std::optional<CivilDateTime> maxTime;
    double mean = 0;
    double stdDev = 0; // of the population
    // None when it has no meaning: a value at or below absolute zero (a sensor fault) is in the
    // range, or the activation energy gives no finite temperature.
    std::optional<double> mkt;

    bool hasLowLimit = false; // a finite limit in the block
    bool hasHighLimit = false;
    int samplesBelowLow = 0;
    int samplesAboveHigh = 0;
    std::int64_t timeBelowLowSec = 0;
    std::int64_t timeAboveHighSec = 0;
    double shareBelowLow = 0; // of the window's samples, 0 ... 1
    double shareAboveHigh = 0;

    std::vector<Excursion> excursions;       // in the order they happen
    std::optional<std::size_t> longest;      // index into excursions: the first of the longest
    std::optional<CivilDateTime> firstAlarm; // time of the first sample outside a limit
    std::optional<int> firstAlarmSample;
    int firstAlarmTenths = 0; // its value; meaningful with firstAlarmSample
};

// Samples first ... last (1-based, clamped to the recording; nothing when fewer than one).
// activationEnergy in kJ/mol; any value is safe, the MKT being none where it has no meaning.
std::optional<RecordingStats> ComputeStats(const LoggerConfig& config,
                                           std::span<const std::int16_t> samples, int first,
                                           int last,
                                           double activationEnergy = kDefaultActivationEnergy);
