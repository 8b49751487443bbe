// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "compare/OverlayChart.h"
#include "compareui/CompareDialogs.h"
#include "platform/CivilTime.h"

#include <QSize>
#include <string>

// The comparison's files as `termix-cli compare` writes them, so both give the same bytes.
inline constexpr QSize kOverlayPngSize{1920, 1080};

// The bytes of one output for the study as shown; madeAt is the report's making.
std::string CompareOutputBytes(CompareOutput output, const Study& study, const OverlayView& view,
                               const CivilDateTime& madeAt);
// ".png", ".pdf" or ".csv".
std::string CompareOutputSuffix(CompareOutput output);
// The path with the output's extension added unless it ends in it already (any case).
std::string CompareOutputPath(const std::string& typed, CompareOutput output);
// What the archive's log calls the output, e.g. "сравнение, PNG"; the words termix-cli uses.
std::string CompareOutputFormat(CompareOutput output);
