// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "recording/RecordingFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The version of the rules that compute a run's figures. It goes up whenever they change what
// they compute, and the rules of every earlier version stay known, so that verify can tell a
// figure an older rule computed from one nobody computed.
inline constexpr int kStatsRulesVersion = 1;

// The columns a run is found by, from its recording: everything of ArchivedRun but the id, the
// hash and who added it where and when. The statistics are those of the whole run.
ArchivedRun RunColumns(const Recording& recording);

// The same by the rules of an earlier version; nothing for a version this program never had.
std::optional<ArchivedRun> RunColumnsByRules(const Recording& recording, int rulesVersion);

// A column's value as the archive should hold it: NULL, an integer, a real or a text.
using ColumnValue = std::variant<std::monostate, std::int64_t, double, std::string>;

struct DerivedColumn {
    const char* name; // as the runs table calls it
    ColumnValue value;
};

// Every column of a run's row that its bytes determine, the case-folded search copy of the
// logger's name included.
std::vector<DerivedColumn> DerivedColumns(const ArchivedRun& run);

// "YYYY-MM-DD HH:MM:SS"
std::string SampleTimeText(const CivilDateTime& t);

// The text as searches compare it: case-folded in every script.
std::string FoldedForSearch(const std::string& text);
