// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QSqlDatabase;

// On a PostgreSQL server a clerk changes the archive only through the archive's own functions,
// which run with its owner's rights, take the chain in the server and stamp the login and the
// server's clock; an auditor only reads.
inline constexpr const char* kClerkGroup = "termix_clerk";
inline constexpr const char* kAuditorGroup = "termix_auditor";

// The schema step that makes those functions, for the archive's schema `schema`.
QStringList ServerFunctionStatements(const QString& schema);

// Takes every right from PUBLIC and gives each group that exists its share, inside the
// caller's transaction. Run after every migration, so columns and tables added stay covered.
std::optional<QString> GrantArchiveRoles(QSqlDatabase& db);

// Makes the groups that are missing. The server's text when a group is missing and this role
// may not make it.
std::optional<QString> MakeArchiveGroups(QSqlDatabase& db);
