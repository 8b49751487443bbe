// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"

#include <optional>

class QSqlQuery;

// What the log and verify read of an event, the run's hash as written last.
inline constexpr const char* kEventColumns =
    "id, time_utc, user_name, host, run_id, kind, detail, previous_hash, hash, run_sha256";

// An event as stored; nothing when the stored text names no kind.
std::optional<ArchiveEvent> EventFromRow(const QSqlQuery& q);
