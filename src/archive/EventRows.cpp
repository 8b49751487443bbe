// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/EventRows.h"

#include "archive/EventChain.h"

#include <QSqlQuery>
#include <QVariant>

std::optional<ArchiveEvent> EventFromRow(const QSqlQuery& q) {
    // The kind is read first, so a row whose stored kind text names no kind is dropped before any
    // other column is read.
    const auto kind = EventKindFromText(q.value(5).toString().toStdString());
    if (!kind) {
        return std::nullopt;
    }
    ArchiveEvent event;
    event.id = q.value(0).toLongLong();
    event.timeUtc = q.value(1).toString().toStdString();
    event.user = q.value(2).toString().toStdString();
    event.host = q.value(3).toString().toStdString();
    // Indexes follow the order of kEventColumns; a NULL run_id leaves runId empty.
    if (!q.value(4).isNull()) {
        event.runId = q.value(4).toLongLong();
    }
    event.kind = *kind;
    event.detail = q.value(6).toString().toStdString();
    event.previousHash = q.value(7).toString().toStdString();
    event.hash = q.value(8).toString().toStdString();
    return event;
}
