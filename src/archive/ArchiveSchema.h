// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>
#include <vector>

class QSqlDatabase;

enum class SqlDialect { Sqlite, Postgres };

// The version this program writes; an archive says its own in archive_meta.
inline constexpr int kArchiveSchemaVersion = 4;
// Beside it, the lowest version of a program that still reads and writes such an archive
// correctly: a newer archive whose steps since that version change nothing an older program
// relies on stays open to it.
inline constexpr int kArchiveMinReaderVersion = 4;

// The lowest program version an archive's archive_meta names; an archive that names none
// takes its own schema version.
std::optional<int> StoredMinReaderVersion(QSqlDatabase& db);

// Takes an archive from version `from` (0: an empty database) to `to`, one step after the
// other, inside the caller's transaction, and records kArchiveMinReaderVersion. On PostgreSQL
// the groups' rights are given again afterwards. The error text of the first statement that
// failed.
std::optional<QString> UpgradeArchiveSchema(QSqlDatabase& db, SqlDialect dialect, int from, int to);

// A trigger that keeps the record append-only. Verify looks for each by name; on SQLite the
// statement is also the text the database keeps, so a trigger rewritten to do nothing shows.
struct ArchiveGuard {
    QString name;
    QString sql;
};

// The guards an archive of that schema version holds.
std::vector<ArchiveGuard> ArchiveGuards(SqlDialect dialect, int schemaVersion);

// What the trigger function of PostgreSQL's guards must run (its stored source, trimmed).
QString PostgresGuardFunctionBody();
