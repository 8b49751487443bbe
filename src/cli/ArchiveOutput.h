// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"

#include <string>
#include <vector>

// What the archive commands print: lines for a reader, made safe for a terminal, or JSON for
// scripts. Temperatures carry one decimal in the run's own unit.

// One line a run, tab-separated (a tab in a text is escaped as any control), under a heading;
// a line saying so when there is none.
std::string RunListText(const std::vector<ArchivedRun>& runs);
// An array of RunJson objects.
std::string RunListJson(const std::vector<ArchivedRun>& runs);

// Every field of one run, a line each.
std::string RunText(const ArchivedRun& run);
std::string RunJson(const ArchivedRun& run);

// One line an event, oldest first.
std::string EventLogText(const std::vector<ArchiveEvent>& events);
std::string EventLogJson(const std::vector<ArchiveEvent>& events);

// "added", "placeChanged", "exported", "printed", "restored".
const char* EventKindName(ArchiveEventKind kind);
