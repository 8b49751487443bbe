// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "recording/RecordingFile.h"

#include <string>

// The version of the rules that compute a run's figures. It goes up whenever they change what
// they compute, and the rules of every earlier version stay known, so that verify can tell a
// figure an older rule computed from one nobody computed.
inline constexpr int kStatsRulesVersion = 1;

// The columns a run is found by, from its recording: everything of ArchivedRun but the id, the
// hash and who added it where and when. The statistics are those of the whole run.
ArchivedRun RunColumns(const Recording& recording);

// "YYYY-MM-DD HH:MM:SS"
std::string SampleTimeText(const CivilDateTime& t);

// The text as searches compare it: case-folded in every script.
std::string FoldedForSearch(const std::string& text);
