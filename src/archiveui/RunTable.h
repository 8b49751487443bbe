// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"

#include <QString>
#include <optional>
#include <string>

// How the main window's title names a run opened from the archive: its logger and its start.
std::string RunTitle(const ArchivedRun& run);

// The columns of the archive's table of runs, in their order.
enum class RunColumn {
    Logger,
    Place,
    Start,
    End,
    Samples,
    Min,
    Max,
    Mkt,
    Excursions,
    Added,
    Id,
};
inline constexpr int kRunColumnCount = static_cast<int>(RunColumn::Id) + 1;

QString RunColumnTitle(RunColumn column);

// What a cell shows: times as stored, temperatures with one decimal and the run's unit,
// nothing for a value the run does not have.
QString RunCellText(const ArchivedRun& run, RunColumn column);

// The order of the column: numbers as numbers, texts without regard to case; a run without
// the value comes first.
bool RunLess(const ArchivedRun& a, const ArchivedRun& b, RunColumn column);

// What the window's filter asks: a text found in the logger's name or in the place (any
// case, any script), and a date range ("YYYY-MM-DD") that the run must touch.
struct RunViewFilter {
    QString text;
    std::optional<std::string> from; // the run ends on or after it
    std::optional<std::string> to;   // the run starts on or before it
};

// A run with no real dates touches no date range.
bool RunMatches(const ArchivedRun& run, const RunViewFilter& filter);
