// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ServerWrites.h"

#include "archive/EventChain.h"
#include "archive/RunColumns.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonValue Json(const std::optional<std::string>& text) {
    return text ? QJsonValue(Q(*text)) : QJsonValue();
}

QJsonValue Json(const std::optional<double>& value) {
    // JSON has no NaN or infinity, so a non-finite figure becomes null, like an absent one.
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue();
}

// The columns a run's bytes give, by the runs table's names.
QString ColumnsJson(const ArchivedRun& run) {
    // Keys are the runs table's column names, as DerivedColumns gives them, plus stats_version,
    // the rules version that computed these figures.
    QJsonObject columns;
    columns["logger_name"] = Q(run.loggerName);
    columns["logger_fold"] = Q(FoldedForSearch(run.loggerName));
    columns["first_sample_time"] = Json(run.firstSampleTime);
    columns["last_sample_time"] = Json(run.lastSampleTime);
    columns["period_sec"] = run.periodSec;
    columns["sample_count"] = run.sampleCount;
    columns["unit"] = run.unit;
    columns["low_limit"] = Json(run.lowLimit);
    columns["high_limit"] = Json(run.highLimit);
    columns["min_temp"] = Json(run.min);
    columns["max_temp"] = Json(run.max);
    columns["mean_temp"] = Json(run.mean);
    columns["mkt"] = Json(run.mkt);
    columns["time_above_sec"] = static_cast<qint64>(run.timeAboveSec);
    columns["time_below_sec"] = static_cast<qint64>(run.timeBelowSec);
    columns["excursion_count"] = run.excursionCount;
    columns["first_alarm_time"] = Json(run.firstAlarmTime);
    columns["stats_version"] = kStatsRulesVersion;
    // The document is compact and is decoded from UTF-8 back into the text that the jsonb cast
    // receives.
    return QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact));
}

// Binds the values by position, in the order of the ? marks; an error is returned only when exec
// fails.
std::optional<QSqlError> Call(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    return query.exec() ? std::nullopt : std::optional(query.lastError());
}

} // namespace

std::variant<AddOutcome, QSqlError> AddOnServer(QSqlDatabase& db,
                                                std::span<const std::uint8_t> rec0Bytes,
                                                const ArchivedRun& columns, const std::string& host,
                                                const std::string& sourcePath) {
    QSqlQuery query(db);
    // QByteArray copies the recording's bytes, which are bound as the function's first argument.
    const QByteArray bytes(reinterpret_cast<const char*>(rec0Bytes.data()),
                           static_cast<qsizetype>(rec0Bytes.size()));
    // termix_add_run gets the columns as text cast to jsonb on the server, and answers with one
    // row holding added_run and was_there.
    if (auto error = Call(query,
                          "SELECT added_run, was_there FROM"
                          " termix_add_run(?, CAST(? AS jsonb), ?, ?)",
                          {bytes, ColumnsJson(columns), Q(host), Q(sourcePath)})) {
        return *error;
    }
    // If no row comes back, the query's last error is returned.
    if (!query.next()) {
        return query.lastError();
    }
    // added_run becomes the id and was_there the flag, in that order.
    return AddOutcome{query.value(0).toLongLong(), query.value(1).toBool()};
}

std::optional<QSqlError> SetPlaceOnServer(QSqlDatabase& db, std::int64_t runId,
                                          const std::string& place, const std::string& host) {
    QSqlQuery query(db);
    // The place is sent along with its case-folded copy, folded here by the same rules searches
    // use.
    return Call(query, "SELECT termix_set_place(?, ?, ?, ?)",
                {static_cast<qlonglong>(runId), Q(place), Q(FoldedForSearch(place)), Q(host)});
}

std::optional<QSqlError> NoteOnServer(QSqlDatabase& db, ArchiveEventKind kind, std::int64_t runId,
                                      const std::string& detail, const std::string& host) {
    QSqlQuery query(db);
    // The kind is sent as its stored text, the same text EventHash puts into the chain.
    return Call(query, "SELECT termix_note(?, ?, ?, ?)",
                {Q(EventKindText(kind)), static_cast<qlonglong>(runId), Q(detail), Q(host)});
}

bool IsNoSuchRun(const QSqlError& error) {
    // P0002 is PostgreSQL's SQLSTATE for no_data_found; only that code counts.
    return error.nativeErrorCode() == "P0002";
}
