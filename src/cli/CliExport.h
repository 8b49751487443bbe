// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "platform/CivilTime.h"

#include <filesystem>
#include <functional>

// The text report of a recording file, byte for byte as the save-as command writes it for the
// same samples; the language is asked for only when the command does not name one. A ".csv"
// output gets the CSV instead, which no language changes.
int RunReport(const ReportCommand& cmd, const std::function<int()>& systemLanguage, CliStreams& io);

// The chart of a recording file as BMP, PNG or PDF, in the display settings of "VIEW CONFIG"
// in settingsFile (read, never written). The BMP is the save-as command's bitmap for the same
// samples, settings and size.
int RunExport(const ExportCommand& cmd, const std::filesystem::path& settingsFile, CliStreams& io);

// The figures of samples first ... last of a recording file: text or JSON on standard output.
int RunStats(const StatsCommand& cmd, CliStreams& io);

// The one-page PDF summary of samples first ... last of a recording file, its chart its own
// (the display settings do not change a page that is signed); the clock stamps its foot.
int RunSummary(const SummaryCommand& cmd, const Clock& clock, CliStreams& io);
