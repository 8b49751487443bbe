// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/Study.h"
#include "platform/CivilTime.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// termix-cli compare FILE|archive:ID ... [-o OUT] [--json] ...: what was asked.
struct CompareCommand {
    enum class Format { None, Png, Pdf, Csv };
    std::vector<RunSource> sources; // at least kMinStudyRuns
    std::string output;             // empty with Format::None (--json alone)
    Format format = Format::None;
    bool json = false;
    std::optional<CivilDateTime> firstTime; // refused with alignStarts
    std::optional<CivilDateTime> lastTime;
    StudyOptions options;
    std::optional<std::string> location; // --archive, checked; only for archive:ID runs
};

// The arguments after "compare": the command, or the text naming what was refused.
std::variant<CompareCommand, std::string> ParseCompareArgs(const std::vector<std::string>& args);

// A moment as typed: "YYYY-MM-DD", "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" ("T" may stand
// for the space). A date alone is its first second, or its last with endOfDay.
std::optional<CivilDateTime> ParseMoment(const std::string& text, bool endOfDay);

// The comparison's part of --help.
std::string CompareUsageText();
