// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

class CDataLoggerDoc;
struct LoggerConfig;

// What `info` prints of a loaded recording: as lines for a reader, or as one JSON object.
// Temperatures are degrees of the recording's unit (JSON: "unit", "C" or "F"), the samples'
// and the axis's with one decimal, as `stats` gives them.
std::string RecordingInfoText(const CDataLoggerDoc& doc);
std::string RecordingInfoJson(const CDataLoggerDoc& doc);

// A clock stamp that is a calendar date the chart can count from.
bool HasValidStart(const LoggerConfig& config);

// What is odd about the recording's times (no date, period 0), for stderr.
std::vector<std::string> RecordingInfoWarnings(const CDataLoggerDoc& doc);

// The recording's low alarm limit above its high one, for stderr; such limits are counted as
// they stand, so every figure about excursions is suspect.
std::optional<std::string> InvertedLimitsWarning(const LoggerConfig& config);
