// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/ArchiveSchema.h"

#include <QSqlError>
#include <string>
#include <variant>
#include <vector>

class QSqlDatabase;

// The guards of an archive of that schema version that are gone, disabled, or no longer do
// what they were made to do (on PostgreSQL, their shared function counts as one); or the error
// of the query that failed.
std::variant<std::vector<std::string>, QSqlError>
MissingGuards(QSqlDatabase& db, SqlDialect dialect, int schemaVersion);
