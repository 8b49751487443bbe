// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/OverlayChart.h"
#include "compare/Study.h"
#include "recording/LoggerConfig.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Where the studies built by hand begin: 0 on their axis.
inline constexpr CivilDateTime kTestOrigin{2024, 2, 28, 22, 0, 0};

// Studies built by hand: runs already placed on the axis, in degrees Celsius, each logger's
// clock stamp at its first sample.
inline StudyRun MakeStudyRun(const std::string& name, const std::string& place,
                             std::int64_t startSec, std::int64_t periodSec,
                             std::vector<std::int16_t> samples) {
    StudyRun run;
    run.label = name + ".rec0";
    run.loggerName = name;
    run.place = place;
    run.sha256 = std::string(64, 'a');
    run.recording.config.periodSec = static_cast<std::uint32_t>(periodSec);
    run.recording.config.recordedCount = static_cast<std::uint32_t>(samples.size());
    SetClockStamp(run.recording.config, AddSeconds(kTestOrigin, startSec));
    run.recording.samples = std::move(samples);
    run.startSec = startSec;
    run.periodSec = periodSec;
    return run;
}

// Samples that wander and spike, so that most pixel columns hold many of them.
inline std::vector<std::int16_t> Wandering(int count, int seed) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        double v = 50.0 + 30.0 * std::sin((k + seed * 977) / 700.0) + ((k * 7 + seed) % 13) - 6;
        if ((k + seed * 31) % 4099 == 0) {
            v += 150; // a lone peak, the kind a thinned trace loses
        }
        samples[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(v);
    }
    return samples;
}

inline Study MakeTestStudy(int runs, int samples = 500, std::int64_t periodSec = 60) {
    Study study;
    study.origin = kTestOrigin;
    for (int i = 0; i < runs; ++i) {
        study.runs.push_back(
            MakeStudyRun("Логгер " + std::to_string(i + 1), "Стеллаж " + std::to_string(i % 7 + 1),
                         (i % 5) * periodSec * 3, periodSec, Wandering(samples, i)));
        study.endSec = std::max(study.endSec, study.runs.back().SampleSec(samples));
    }
    return study;
}

inline ChartWindow WholeWindow(const Study& study, int top = 300, int bottom = -100) {
    return {0, static_cast<int>(study.endSec), top, bottom};
}
