// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"

#include <QSqlError>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

class QSqlDatabase;

// A PostgreSQL archive is changed only through its own functions (ArchiveRoles.h): the server
// takes the chain and stamps its login and clock; the client gives the bytes, the figures it
// derived from them and its host's name. Each call is a transaction of its own.
std::variant<AddOutcome, QSqlError> AddOnServer(QSqlDatabase& db,
                                                std::span<const std::uint8_t> rec0Bytes,
                                                const ArchivedRun& columns, const std::string& host,
                                                const std::string& sourcePath);
std::optional<QSqlError> SetPlaceOnServer(QSqlDatabase& db, std::int64_t runId,
                                          const std::string& place, const std::string& host);
std::optional<QSqlError> NoteOnServer(QSqlDatabase& db, ArchiveEventKind kind, std::int64_t runId,
                                      const std::string& detail, const std::string& host);

// The server's word for a run that is not there.
bool IsNoSuchRun(const QSqlError& error);
