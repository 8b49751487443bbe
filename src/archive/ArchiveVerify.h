// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "archive/ArchiveSchema.h"
#include "archive/RunColumns.h"

#include <functional>
#include <optional>
#include <string>

class QSqlDatabase;

// The statistics rules verify holds a run's figures against: today's version, and the rules of
// any version. Tests stand in for versions this program has not had yet.
struct StatsRules {
    int current = kStatsRulesVersion;
    std::function<std::optional<ArchivedRun>(const Recording&, int version)> compute =
        RunColumnsByRules;
};

// Checks the whole record in one snapshot: each run's bytes against its hash, every column of
// its row against its bytes, its "added" event and its place events; the chain of events, their
// order in time, the chain's head; and the guards. `name` is how messages name the archive.
ArchiveResult<VerifyReport> VerifyArchive(QSqlDatabase& db, SqlDialect dialect,
                                          const std::string& name, const StatsRules& rules = {});
