// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "recording/RecordingFile.h"

#include <string>

// The columns a run is found by, from its recording: everything of ArchivedRun but the id, the
// hash and who added it where and when. The statistics are those of the whole run.
ArchivedRun RunColumns(const Recording& recording);

// "YYYY-MM-DD HH:MM:SS"
std::string SampleTimeText(const CivilDateTime& t);

// The text as searches compare it: case-folded in every script.
std::string FoldedForSearch(const std::string& text);
