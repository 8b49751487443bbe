// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class QSqlDatabase;

enum class SqlDialect { Sqlite, Postgres };

// The version this program writes; an archive says its own in archive_meta.
inline constexpr int kArchiveSchemaVersion = 2;

// Takes an archive from version `from` (0: an empty database) to `to`, one step after the
// other, inside the caller's transaction. The error text of the first statement that failed.
std::optional<QString> UpgradeArchiveSchema(QSqlDatabase& db, SqlDialect dialect, int from, int to);
