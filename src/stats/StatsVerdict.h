// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/RecordingStats.h"

#include <string>

// "1 выход", "3 выхода", "5 выходов", "21 выход", "12 выходов".
std::string ExcursionCount(std::size_t n);
// Every excursion's length added up.
std::int64_t TotalExcursionSec(const RecordingStats& stats);

// "Заключение: " and one sentence that says whether the samples kept within the limits: that they
// did, or how many excursions there were, how long they lasted together and which was the longest,
// and whether the last sample is still outside. The recording's clock and unit, as StatsText.
std::string VerdictText(const RecordingStats& stats, const LoggerConfig& config);
