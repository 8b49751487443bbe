// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "platform/Sha256.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

inline constexpr const char* kChainStart =
    "0000000000000000000000000000000000000000000000000000000000000000";

// How an event kind is stored; nothing for a stored text no kind has.
std::string EventKindText(ArchiveEventKind kind);
std::optional<ArchiveEventKind> EventKindFromText(const std::string& text);

// The hash an event carries: of every field of its content, the run's SHA-256 as it was when
// the event was written (so an event also vouches for the run's bytes), and the previous
// event's hash. Each field is length-prefixed, so no two contents serialise alike.
std::string EventHash(const ArchiveEvent& event, const std::string& runSha256);
