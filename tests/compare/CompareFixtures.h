// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/Study.h"
#include "support/ConfigBuilder.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A run as a study receives it: a minute apart unless told, no limits unless told.
struct RunRecipe {
    // label and place are passed through to the LoadedRun; the infinite alarms stand for no limit.
    std::string label = "run.rec0";
    std::string name = "A";
    CivilDateTime start{2024, 1, 1, 0, 0, 0};
    std::vector<std::int16_t> samples;
    std::uint32_t periodSec = 60;
    std::uint8_t unit = 0;
    float low = std::numeric_limits<float>::infinity();
    float high = std::numeric_limits<float>::infinity();
    std::string place;
};

// The sample count comes from the size of samples, so the config and the recording always agree;
// the LoadedRun's third field is left empty.
inline LoadedRun MakeRun(const RunRecipe& recipe) {
    LoggerConfig config = ConfigBuilder()
                              .Name(recipe.name)
                              .Stamp(recipe.start)
                              .Period(recipe.periodSec)
                              .Unit(recipe.unit)
                              .Alarms(recipe.low, recipe.high)
                              .Count(static_cast<std::uint32_t>(recipe.samples.size()));
    return LoadedRun{recipe.label, recipe.place, "", Recording{config, recipe.samples}};
}

// A build with failures is reported through EXPECT, so the test goes on; the study is then moved
// out of the build.
inline Study MakeStudyOf(const std::vector<RunRecipe>& recipes, const StudyOptions& options = {}) {
    std::vector<LoadedRun> runs;
    for (const RunRecipe& s : recipes) {
        runs.push_back(MakeRun(s));
    }
    StudyBuild build = MakeStudy(std::move(runs), options);
    EXPECT_TRUE(build.failures.empty());
    return std::move(build.study);
}
