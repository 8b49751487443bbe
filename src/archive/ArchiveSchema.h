// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class QSqlDatabase;

enum class SqlDialect { Sqlite, Postgres };

// The version this program writes; an archive says its own in archive_meta.
inline constexpr int kArchiveSchemaVersion = 3;
// Beside it, the lowest version of a program that still reads and writes such an archive
// correctly: a newer archive whose steps since that version change nothing an older program
// relies on stays open to it.
inline constexpr int kArchiveMinReaderVersion = 3;

// The lowest program version an archive's archive_meta names; an archive that names none
// takes its own schema version.
std::optional<int> StoredMinReaderVersion(QSqlDatabase& db);

// Takes an archive from version `from` (0: an empty database) to `to`, one step after the
// other, inside the caller's transaction, and records kArchiveMinReaderVersion. On PostgreSQL
// the groups' rights are given again afterwards. The error text of the first statement that
// failed.
std::optional<QString> UpgradeArchiveSchema(QSqlDatabase& db, SqlDialect dialect, int from, int to);
