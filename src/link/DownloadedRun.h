// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recording/LoggerConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What a run read from the logger needs before it is saved or shown. The logger exchange does
// it for the window and termix-cli alike; the texts are the link's.

// Moves the block's clock stamp on by startDelaySec, so that it is the time of the first
// sample; startDelaySec stays. A stamp that is no calendar date cannot be moved on: it is kept
// as the logger sent it, so the run still holds every sample, and the answer is false.
bool MoveStampToFirstSample(LoggerConfig& config);

// The warning for a stamp that MoveStampToFirstSample had to keep.
std::string InvalidStampText(const LoggerConfig& config);

// The refusal of a block that counts more samples than the logger sent.
std::string ShortDataText(std::uint32_t counted, std::size_t held);
