// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/RecordingStats.h"

#include <string>

// "Заключение: " and one sentence that says whether the samples kept within the limits: that they
// did, or how many excursions there were, how long they lasted together and which was the longest,
// and whether the last sample is still outside. The recording's clock and unit, as StatsText.
std::string VerdictText(const RecordingStats& stats, const LoggerConfig& config);
