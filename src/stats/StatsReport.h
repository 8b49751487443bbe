// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stats/RecordingStats.h"

#include <string>

// The figures as lines for a reader (the statistics window, termix-cli stats) and as one JSON
// object for scripts. Times are the recording's own clock: "dd-mm-yyyy hh:mm:ss" in text,
// ISO 8601 in JSON; temperatures carry one decimal and a point whatever the locale.
std::string StatsText(const RecordingStats& stats, const LoggerConfig& config,
                      double activationEnergy = kDefaultActivationEnergy);
std::string StatsJson(const RecordingStats& stats);

// "dd-mm-yyyy hh:mm:ss" on the recording's clock; "--" for a time that cannot be told.
std::string StampText(const std::optional<CivilDateTime>& t);
// "2 ч 05 мин", "45 с", "3 сут 4 ч 00 мин".
std::string DurationText(std::int64_t seconds);
// Degrees with one decimal, "-0.5".
std::string OneDecimalText(double degrees);
