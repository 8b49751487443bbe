// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CompareArgs.h"
#include "platform/CivilTime.h"

struct ArchiveSources;
struct CliStreams;

// termix-cli compare: reads every run (files, and the archive only when a run is in it), builds
// the study, writes the chart, report or CSV atomically and prints the table with --json. The
// exit code: 0 when every run was compared; 1 when a run was left out (named on standard error,
// the rest still compared and written while two or more remain) or fewer than two remain
// (nothing written); 2 for a window that holds none of the study or an output that is a
// recording.
int RunCompare(const CompareCommand& cmd, const ArchiveSources& sources, const Clock& clock,
               CliStreams& io);
