// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/Archive.h"
#include "archive/ArchiveRoles.h"
#include "archive/ArchiveSchema.h"
#include "archive/ArchiveVerify.h"
#include "archive/EventChain.h"
#include "archive/EventRows.h"
#include "archive/RunColumns.h"
#include "archive/ServerWatch.h"
#include "archive/ServerWrites.h"
#include "platform/FileErrorText.h"
#include "recording/RecordingFile.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Converts a std::string to a QString, treating its bytes as UTF-8; every text bound to SQL or
// shown to the user goes through here.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Wraps a name or text in guillemets, the quoting every user message in this file uses for archive
// names, paths and places.
std::string Quoted(const std::string& text) {
    return "«" + text + "»";
}

ArchiveError Fail(ArchiveErrorKind kind, std::string message) {
    return ArchiveError{kind, std::move(message)};
}

// An ArchiveResult holds either a value or an error; this helper and Success below fill exactly
// one of the two.
template <typename T> ArchiveResult<T> Failure(ArchiveError error) {
    return ArchiveResult<T>{std::nullopt, std::move(error)};
}

template <typename T> ArchiveResult<T> Success(T value) {
    return ArchiveResult<T>{std::move(value), std::nullopt};
}

// An empty optional becomes a null QVariant typed as a string, so the driver binds SQL NULL rather
// than an empty text. A present but empty string is stored as ''.
QVariant Nullable(const std::optional<std::string>& text) {
    return text ? QVariant(Q(*text)) : QVariant(QMetaType::fromType<QString>());
}

// Same as the text overload, but the null is typed as double so numeric columns receive NULL.
QVariant Nullable(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

// Only SQL NULL comes back as nullopt; a stored empty string stays an empty string.
std::optional<std::string> OptionalText(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(value.toString().toStdString());
}

std::optional<double> OptionalNumber(const QVariant& value) {
    return value.isNull() ? std::nullopt : std::optional(value.toDouble());
}

// ISO-8601 UTC text. StampTime compares stamps as strings, which follows time order only while
// every stamp has this same fixed-width form.
std::string SystemNowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

// Compared over 16 bytes, so the literal's terminating NUL is part of the match. A SQLite database
// file begins with exactly these 16 bytes.
constexpr const char* kSqliteMagic = "SQLite format 3";

// What a write's failure means to the user: a database that may only be read, or anything
// else that left the transaction undone.
bool IsReadOnlyError(const QSqlError& error, SqlDialect dialect) {
    // For SQLite the native code is the numeric result code, possibly an extended one. Its low
    // byte is the primary code, so every extended variant of SQLITE_READONLY (8) counts, and the
    // text check covers drivers that give no code. For PostgreSQL, SQLSTATE 25006 is a read-only
    // transaction and 42501 is insufficient privilege, so a role without write rights is also
    // reported as read-only.
    const QString code = error.nativeErrorCode();
    if (dialect == SqlDialect::Sqlite) {
        bool ok = false;
        const int value = code.toInt(&ok);
        return (ok && (value & 0xFF) == 8) || error.text().contains("readonly");
    }
    return code == "25006" || code == "42501";
}

// The driver's words for a failure, or ours when it has none: a connection that is gone leaves
// Qt with an error of no text at all.
std::string ErrorCause(const QSqlError& error, const ServerWatch* watch) {
    // simplified() collapses newlines and runs of spaces, so a multi-line server message fits into
    // one sentence. When the watch has seen the connection drop, its cause comes first and any
    // driver text follows in parentheses.
    std::string driver = error.text().simplified().toStdString();
    if (const std::optional<std::string> lost = watch ? watch->LostCause() : std::nullopt) {
        return driver.empty() ? *lost : *lost + " (" + driver + ")";
    }
    return driver.empty() ? "сервер или драйвер не назвал причину" : driver;
}

// Serves both SQLite and PostgreSQL archives over one named Qt connection. Reads use the same SQL
// for both dialects. SQLite writes build the event hash chain here, inside a transaction, while
// PostgreSQL writes are handed to the server's own functions.
class SqlArchive final : public Archive {
public:
    // The connection name must already be registered and open; the archive takes it over and
    // removes it from Qt's registry when destroyed.
    SqlArchive(QString connection, SqlDialect dialect, ArchiveActor actor, std::string name,
               bool readOnly, std::unique_ptr<ServerWatch> watch)
        : m_connection(std::move(connection)), m_dialect(dialect), m_actor(std::move(actor)),
          m_name(std::move(name)), m_readOnly(readOnly), m_watch(std::move(watch)) {}

    // The order matters. The watch stops first, then the connection closes, and it is removed only
    // after the inner scope has destroyed the last QSqlDatabase handle, because Qt warns and keeps
    // the connection if a handle is still alive at removal.
    ~SqlArchive() override {
        m_watch.reset(); // it must not touch the connection while it closes
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    SqlArchive(const SqlArchive&) = delete;
    SqlArchive& operator=(const SqlArchive&) = delete;

    ArchiveResult<AddOutcome> Add(std::span<const std::uint8_t> rec0Bytes,
                                  const std::string& sourcePath) override;
    ArchiveResult<std::vector<ArchivedRun>> List(const RunFilter& filter) override;
    ArchiveResult<ArchivedRun> Find(std::int64_t runId) override;
    ArchiveResult<std::vector<std::uint8_t>> Bytes(std::int64_t runId) override;
    ArchiveResult<ArchiveDone> SetPlace(std::int64_t runId, const std::string& place) override;
    ArchiveResult<ArchiveDone> Note(ArchiveEventKind kind, std::int64_t runId,
                                    const std::string& detail) override;
    ArchiveResult<std::vector<ArchiveEvent>> Log(std::optional<std::int64_t> runId) override;
    ArchiveResult<VerifyReport> Verify() override;
    std::string DisplayName() const override { return m_name; }
    ArchiveMade Made() const override { return m_made; }
    std::optional<std::string> StaleViewWarning() const override { return m_staleView; }
    void SetMade(ArchiveMade made) { m_made = made; }
    void SetStaleViewWarning(std::optional<std::string> warning) {
        m_staleView = std::move(warning);
    }

    // A PostgreSQL archive of an older schema reads but is not changed until its owner
    // upgrades it.
    void KeepUnchangedUntilUpgraded(int storedVersion) { m_olderSchema = storedVersion; }
    // Makes the groups that are missing and gives them their rights, in one transaction.
    std::optional<std::string> GrantRoles();

private:
    // The false argument means a closed connection is not reopened here; a lost server connection
    // stays closed.
    QSqlDatabase Db() const { return QSqlDatabase::database(m_connection, false); }
    // The actor's clock is used when it supplies one, otherwise the system clock in UTC.
    std::string Now() const { return m_actor.nowUtc ? m_actor.nowUtc() : SystemNowUtc(); }

    // Every read failure is reported as CannotOpen, even mid-session. connectionLost lets the
    // caller tell a dropped server apart from a failed query.
    ArchiveError ReadFailed(const QSqlError& error) const {
        ArchiveError failure =
            Fail(ArchiveErrorKind::CannotOpen, "Не удалось прочитать архив " + Quoted(m_name) +
                                                   ": " + ErrorCause(error, m_watch.get()));
        failure.connectionLost = m_watch && m_watch->LostCause();
        return failure;
    }
    // A failure caused by read-only access becomes the ReadOnly error, so the user is told the
    // archive cannot be changed instead of being given a driver message.
    ArchiveError WriteFailed(const QSqlError& error) const {
        if (IsReadOnlyError(error, m_dialect)) {
            return ReadOnlyError();
        }
        ArchiveError failure = Fail(ArchiveErrorKind::WriteFailed,
                                    "Не удалось записать в архив " + Quoted(m_name) + ": " +
                                        ErrorCause(error, m_watch.get()) + ". Архив не изменён.");
        failure.connectionLost = m_watch && m_watch->LostCause();
        return failure;
    }
    ArchiveError ReadOnlyError() const {
        return Fail(ArchiveErrorKind::ReadOnly,
                    "Архив " + Quoted(m_name) +
                        " доступен только для чтения: изменить его нельзя.");
    }
    // Checked by every write before any transaction starts. A read-only connection wins over an
    // older schema; nullopt means writing may go ahead.
    std::optional<ArchiveError> WriteRefusal() const {
        if (m_readOnly) {
            return ReadOnlyError();
        }
        if (m_olderSchema) {
            return Fail(ArchiveErrorKind::ReadOnly,
                        "Архив " + Quoted(m_name) + " сделан прежней версией Термикс (версия " +
                            "схемы " + std::to_string(*m_olderSchema) + "): его можно читать, " +
                            "а изменять — после обновления. Владелец базы обновляет его " +
                            "командой termix-cli archive upgrade.");
        }
        return std::nullopt;
    }
    ArchiveError NotFoundError(std::int64_t runId) const {
        return Fail(ArchiveErrorKind::NotFound,
                    "В архиве " + Quoted(m_name) + " нет записи № " + std::to_string(runId) + ".");
    }

    // Starts a transaction that holds the right to append to the chain until it ends, so the
    // chain stays one line however many add at once. The chain's head, or the error.
    std::optional<QSqlError> BeginWrite(std::string& chainHead);
    // On failure it rolls back, so no open transaction outlives a failed commit.
    std::optional<QSqlError> Commit();
    void Rollback();
    // The time to stamp on a change inside a write: never earlier than the last event's, so
    // the log's times only go forward even when this workstation's clock is behind.
    std::string StampTime();
    // Must run inside a transaction begun by BeginWrite. It advances chainHead, so a second event
    // in the same transaction would link to the first.
    std::optional<QSqlError> AppendEvent(std::string& chainHead, ArchiveEvent event,
                                         const std::string& runSha256);
    // Used for failures after BeginWrite succeeded: it undoes the whole transaction, then
    // classifies the error.
    template <typename T> ArchiveResult<T> AbortWrite(const QSqlError& error) {
        Rollback();
        return Failure<T>(WriteFailed(error));
    }
    // Maps a server function's result. The server's no-such-run error becomes NotFound; anything
    // else goes through WriteFailed, so read-only errors still read as such.
    ArchiveResult<ArchiveDone> ServerDone(const std::optional<QSqlError>& error,
                                          std::int64_t runId) const {
        if (!error) {
            return Success(ArchiveDone{});
        }
        return Failure<ArchiveDone>(IsNoSuchRun(*error) ? NotFoundError(runId)
                                                        : WriteFailed(*error));
    }

    // The name under which Qt's global registry holds this archive's connection.
    QString m_connection;
    SqlDialect m_dialect;
    ArchiveActor m_actor;
    std::string m_name;
    bool m_readOnly;
    // How the archive came to be when it was opened; set once by OpenSql after construction.
    ArchiveMade m_made = ArchiveMade::Existing;
    std::optional<std::string> m_staleView;
    // Set only for a PostgreSQL archive of an older schema opened for use; it blocks all writes.
    std::optional<int> m_olderSchema;
    std::unique_ptr<ServerWatch> m_watch; // PostgreSQL only
};

// SQLite's BEGIN IMMEDIATE takes the write lock at once, so a second writer waits out the busy
// time-out at the start instead of failing after it has read a head that is about to change. On
// PostgreSQL, FOR UPDATE locks the chain_head row until the transaction ends, with the same
// effect.
std::optional<QSqlError> SqlArchive::BeginWrite(std::string& chainHead) {
    QSqlDatabase db = Db();
    QSqlQuery query(db);
    if (!query.exec(m_dialect == SqlDialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN")) {
        return query.lastError();
    }
    if (!query.exec(m_dialect == SqlDialect::Sqlite
                        ? "SELECT value FROM archive_meta WHERE key = 'chain_head'"
                        : "SELECT value FROM archive_meta WHERE key = 'chain_head' FOR UPDATE") ||
        !query.next()) {
        // Captured before the rollback, so the error returned is the one from the select.
        const QSqlError error = query.lastError();
        Rollback();
        return error;
    }
    chainHead = query.value(0).toString().toStdString();
    return std::nullopt;
}

// COMMIT is sent as plain SQL, matching the BEGIN that BeginWrite issued the same way.
std::optional<QSqlError> SqlArchive::Commit() {
    QSqlQuery query(Db());
    if (!query.exec("COMMIT")) {
        const QSqlError error = query.lastError();
        Rollback();
        return error;
    }
    return std::nullopt;
}

// The result of ROLLBACK is ignored, because it only ever runs on a path that is already reporting
// an error.
void SqlArchive::Rollback() {
    QSqlDatabase db = Db();
    if (db.isOpen()) { // a lost connection took its transaction with it
        QSqlQuery(db).exec("ROLLBACK");
    }
}

// Reads the newest event by id, i.e. insertion order, and returns the later of it and the current
// time by string comparison. For example, a now of …T10:00:00Z and a last event at …T10:05:00Z
// give …T10:05:00Z. With no events, or a failed query, the current time is used. It is called
// inside the write transaction, so no other writer's event can land between this read and the
// insert.
std::string SqlArchive::StampTime() {
    const std::string now = Now();
    QSqlQuery query(Db());
    if (query.exec("SELECT time_utc FROM events ORDER BY id DESC LIMIT 1") && query.next()) {
        const std::string last = query.value(0).toString().toStdString();
        return std::max(now, last);
    }
    return now;
}

// User and host always come from this archive's actor, whatever the caller put in the event. The
// hash covers the event together with previousHash, so each event commits to the whole chain
// before it.
std::optional<QSqlError> SqlArchive::AppendEvent(std::string& chainHead, ArchiveEvent event,
                                                 const std::string& runSha256) {
    // A time set by the caller is kept; Add sets one so that the run row and its event match.
    if (event.timeUtc.empty()) {
        event.timeUtc = StampTime();
    }
    event.user = m_actor.user;
    event.host = m_actor.host;
    event.previousHash = chainHead;
    // Computed only after every field, previousHash included, is final. Changing any field of the
    // event after this would leave a hash that verification rejects.
    event.hash = EventHash(event, runSha256);
    QSqlQuery query(Db());
    query.prepare("INSERT INTO events (time_utc, user_name, host, run_id, run_sha256, kind,"
                  " detail, previous_hash, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    query.addBindValue(Q(event.timeUtc));
    query.addBindValue(Q(event.user));
    query.addBindValue(Q(event.host));
    // Binds a typed NULL when the event concerns no run.
    query.addBindValue(event.runId ? QVariant(static_cast<qlonglong>(*event.runId))
                                   : QVariant(QMetaType::fromType<qlonglong>()));
    query.addBindValue(Q(runSha256));
    query.addBindValue(Q(EventKindText(event.kind)));
    query.addBindValue(Q(event.detail));
    query.addBindValue(Q(event.previousHash));
    query.addBindValue(Q(event.hash));
    if (!query.exec()) {
        return query.lastError();
    }
    // Moving the head in the same transaction as the insert keeps the stored head equal to the
    // last event's hash. If either step fails, the caller rolls back both.
    query.prepare("UPDATE archive_meta SET value = ? WHERE key = 'chain_head'");
    query.addBindValue(Q(event.hash));
    if (!query.exec()) {
        return query.lastError();
    }
    // Assigned only after both statements succeed, so on failure the caller's head still names the
    // last committed event.
    chainHead = event.hash;
    return std::nullopt;
}

// The bytes are parsed before the write refusal is checked, so a non-recording is reported as such
// even on a read-only archive. The rest of the order is: derive the columns, hand off to the
// server for PostgreSQL, or for SQLite insert-or-ignore by SHA-256, fetch the id, store the bytes
// if the row is new, append an Added event, and commit.
ArchiveResult<AddOutcome> SqlArchive::Add(std::span<const std::uint8_t> rec0Bytes,
                                          const std::string& sourcePath) {
    // ReadRecording takes a stream, so the bytes are copied into a string-backed stream.
    std::istringstream in(
        std::string(reinterpret_cast<const char*>(rec0Bytes.data()), rec0Bytes.size()));
    const RecordingReadResult read = ReadRecording(in);
    if (read.status != RecordingReadStatus::Ok) {
        return Failure<AddOutcome>(
            Fail(ArchiveErrorKind::NotARecording, "Файл " + Quoted(sourcePath) +
                                                      " не является записью логгера; в архив " +
                                                      Quoted(m_name) + " он не добавлен."));
    }
    if (auto refusal = WriteRefusal()) {
        return Failure<AddOutcome>(*refusal);
    }
    const ArchivedRun run = RunColumns(read.recording);
    if (m_dialect == SqlDialect::Postgres) {
        QSqlDatabase db = Db();
        // Only the host is passed from the actor; per the header's contract, the server stamps the
        // login and time itself.
        auto added = AddOnServer(db, rec0Bytes, run, m_actor.host, sourcePath);
        if (const auto* error = std::get_if<QSqlError>(&added)) {
            return Failure<AddOutcome>(WriteFailed(*error));
        }
        return Success(std::get<AddOutcome>(added));
    }
    // The hex SHA-256 of the exact bytes identifies a run: adding identical bytes again finds the
    // existing row.
    const std::string sha256 = Sha256Hex(rec0Bytes);

    std::string chainHead;
    if (auto error = BeginWrite(chainHead)) {
        return Failure<AddOutcome>(WriteFailed(*error));
    }
    QSqlQuery query(Db());
    // The place starts as '' and is set later through SetPlace. ON CONFLICT on sha256 turns a
    // repeated add into no new row. The column list holds 25 columns, two of them given as
    // literals, so 23 values are bound below in exactly this order.
    query.prepare(
        "INSERT INTO runs (sha256, logger_name, logger_fold, place, place_fold,"
        " first_sample_time, last_sample_time, period_sec, sample_count, unit, low_limit,"
        " high_limit, min_temp, max_temp, mean_temp, mkt, time_above_sec, time_below_sec,"
        " excursion_count, first_alarm_time, added_at, added_by, added_on_host, source_path,"
        " stats_version)"
        " VALUES (?, ?, ?, '', '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (sha256) DO NOTHING");
    query.addBindValue(Q(sha256));
    query.addBindValue(Q(run.loggerName));
    query.addBindValue(Q(FoldedForSearch(run.loggerName)));
    query.addBindValue(Nullable(run.firstSampleTime));
    query.addBindValue(Nullable(run.lastSampleTime));
    query.addBindValue(run.periodSec);
    query.addBindValue(run.sampleCount);
    query.addBindValue(run.unit);
    query.addBindValue(Nullable(run.lowLimit));
    query.addBindValue(Nullable(run.highLimit));
    query.addBindValue(Nullable(run.min));
    query.addBindValue(Nullable(run.max));
    query.addBindValue(Nullable(run.mean));
    query.addBindValue(Nullable(run.mkt));
    query.addBindValue(static_cast<qlonglong>(run.timeAboveSec));
    query.addBindValue(static_cast<qlonglong>(run.timeBelowSec));
    query.addBindValue(run.excursionCount);
    query.addBindValue(Nullable(run.firstAlarmTime));
    // The row and its "added" event say the same time: verify holds the one to the other.
    const std::string addedAt = StampTime();
    query.addBindValue(Q(addedAt));
    query.addBindValue(Q(m_actor.user));
    query.addBindValue(Q(m_actor.host));
    query.addBindValue(Q(sourcePath));
    query.addBindValue(kStatsRulesVersion);
    if (!query.exec()) {
        return AbortWrite<AddOutcome>(query.lastError());
    }
    AddOutcome outcome;
    // Zero affected rows means the conflict clause fired and the run was already archived.
    outcome.alreadyThere = query.numRowsAffected() == 0;
    // This works for both cases: it finds the row just inserted or the one already there.
    query.prepare("SELECT id FROM runs WHERE sha256 = ?");
    query.addBindValue(Q(sha256));
    if (!query.exec() || !query.next()) {
        return AbortWrite<AddOutcome>(query.lastError());
    }
    outcome.runId = query.value(0).toLongLong();
    // Releases the select's result set before the same query object is reused for the insert.
    query.finish();
    // Bytes are stored only with a new row; an existing run keeps its original bytes, which by the
    // SHA-256 are the same.
    if (!outcome.alreadyThere) {
        query.prepare("INSERT INTO run_bytes (run_id, bytes) VALUES (?, ?)");
        query.addBindValue(static_cast<qlonglong>(outcome.runId));
        query.addBindValue(QByteArray(reinterpret_cast<const char*>(rec0Bytes.data()),
                                      static_cast<qsizetype>(rec0Bytes.size())));
        if (!query.exec()) {
            return AbortWrite<AddOutcome>(query.lastError());
        }
    }

    ArchiveEvent event;
    event.kind = ArchiveEventKind::Added;
    event.runId = outcome.runId;
    event.timeUtc = addedAt;
    // A repeated add is still logged, with its detail prefixed to show the run was already in the
    // archive.
    event.detail = outcome.alreadyThere ? "уже в архиве: " + sourcePath : sourcePath;
    if (auto error = AppendEvent(chainHead, event, sha256)) {
        return AbortWrite<AddOutcome>(*error);
    }
    // Commit has already rolled back on failure, so there is no AbortWrite here.
    if (auto error = Commit()) {
        return Failure<AddOutcome>(WriteFailed(*error));
    }
    return Success(outcome);
}

// The two damage reasons Bytes reports: stored bytes whose hash differs, and a run row with no
// bytes row.
constexpr const char* kBytesChanged = "её байты не совпадают с её SHA-256";
constexpr const char* kBytesMissing = "её байтов нет в архиве";

// What listing and finding read: everything but the bytes.
constexpr const char* kRunColumns =
    "id, sha256, logger_name, place, first_sample_time, last_sample_time, period_sec,"
    " sample_count, unit, low_limit, high_limit, min_temp, max_temp, mean_temp, mkt,"
    " time_above_sec, time_below_sec, excursion_count, first_alarm_time, added_at, added_by,"
    " added_on_host, source_path";

// Column indices follow kRunColumns exactly; reordering either one requires reordering the other.
// The folded search columns are not read back.
ArchivedRun RunFromRow(const QSqlQuery& q) {
    ArchivedRun run;
    run.id = q.value(0).toLongLong();
    run.sha256 = q.value(1).toString().toStdString();
    run.loggerName = q.value(2).toString().toStdString();
    run.place = q.value(3).toString().toStdString();
    run.firstSampleTime = OptionalText(q.value(4));
    run.lastSampleTime = OptionalText(q.value(5));
    run.periodSec = q.value(6).toInt();
    run.sampleCount = q.value(7).toInt();
    run.unit = q.value(8).toInt();
    run.lowLimit = OptionalNumber(q.value(9));
    run.highLimit = OptionalNumber(q.value(10));
    run.min = OptionalNumber(q.value(11));
    run.max = OptionalNumber(q.value(12));
    run.mean = OptionalNumber(q.value(13));
    run.mkt = OptionalNumber(q.value(14));
    run.timeAboveSec = q.value(15).toLongLong();
    run.timeBelowSec = q.value(16).toLongLong();
    run.excursionCount = q.value(17).toInt();
    run.firstAlarmTime = OptionalText(q.value(18));
    run.addedAtUtc = q.value(19).toString().toStdString();
    run.addedBy = q.value(20).toString().toStdString();
    run.addedOnHost = q.value(21).toString().toStdString();
    run.sourcePath = q.value(22).toString().toStdString();
    return run;
}

// A LIKE pattern that finds the text anywhere, its own % and _ taken literally.
QString ContainsPattern(const std::string& text) {
    QString escaped = Q(FoldedForSearch(text));
    escaped.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
    return "%" + escaped + "%";
}

// Conditions are joined with AND, and empty search texts are ignored. from is checked against a
// run's last sample and to against its first, so any run overlapping the range matches. to gets "
// 23:59:59" appended, so a day D includes runs starting at any time on D, compared as text.
ArchiveResult<std::vector<ArchivedRun>> SqlArchive::List(const RunFilter& filter) {
    QStringList conditions;
    QVariantList values;
    if (filter.loggerContains && !filter.loggerContains->empty()) {
        conditions << "logger_fold LIKE ? ESCAPE '\\'";
        values << ContainsPattern(*filter.loggerContains);
    }
    if (filter.placeContains && !filter.placeContains->empty()) {
        conditions << "place_fold LIKE ? ESCAPE '\\'";
        values << ContainsPattern(*filter.placeContains);
    }
    if (filter.from) {
        conditions << "last_sample_time >= ?";
        values << Q(*filter.from);
    }
    if (filter.to) {
        conditions << "first_sample_time <= ?";
        values << Q(*filter.to + " 23:59:59");
    }
    if (filter.withExcursionsOnly) {
        conditions << "excursion_count > 0";
    }
    QString sql = QString("SELECT %1 FROM runs").arg(kRunColumns);
    if (!conditions.isEmpty()) {
        sql += " WHERE " + conditions.join(" AND ");
    }
    sql += " ORDER BY id";
    QSqlQuery query(Db());
    // Forward-only iteration lets the driver skip caching rows for scrolling back, since rows are
    // read once in order.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        return Failure<std::vector<ArchivedRun>>(ReadFailed(query.lastError()));
    }
    std::vector<ArchivedRun> runs;
    while (query.next()) {
        runs.push_back(RunFromRow(query));
    }
    return Success(std::move(runs));
}

// No row for the id gives NotFound, while a failed query gives the read failure.
ArchiveResult<ArchivedRun> SqlArchive::Find(std::int64_t runId) {
    QSqlQuery query(Db());
    query.prepare(QString("SELECT %1 FROM runs WHERE id = ?").arg(kRunColumns));
    query.addBindValue(static_cast<qlonglong>(runId));
    if (!query.exec()) {
        return Failure<ArchivedRun>(ReadFailed(query.lastError()));
    }
    if (!query.next()) {
        return Failure<ArchivedRun>(NotFoundError(runId));
    }
    return Success(RunFromRow(query));
}

// The LEFT JOIN keeps a run whose bytes row is missing, so that case reads as damage rather than
// as a run not found. The stored hash is then checked again before any byte leaves the archive.
ArchiveResult<std::vector<std::uint8_t>> SqlArchive::Bytes(std::int64_t runId) {
    QSqlQuery query(Db());
    query.prepare("SELECT run_bytes.bytes, runs.sha256 FROM runs"
                  " LEFT JOIN run_bytes ON run_bytes.run_id = runs.id WHERE runs.id = ?");
    query.addBindValue(static_cast<qlonglong>(runId));
    if (!query.exec()) {
        return Failure<std::vector<std::uint8_t>>(ReadFailed(query.lastError()));
    }
    if (!query.next()) {
        return Failure<std::vector<std::uint8_t>>(NotFoundError(runId));
    }
    const auto damaged = [&](const std::string& why) {
        return Failure<std::vector<std::uint8_t>>(
            Fail(ArchiveErrorKind::Damaged, "Запись № " + std::to_string(runId) + " в архиве " +
                                                Quoted(m_name) + " повреждена: " + why + "."));
    };
    if (query.value(0).isNull()) {
        return damaged(kBytesMissing);
    }
    const QByteArray stored = query.value(0).toByteArray();
    std::vector<std::uint8_t> bytes(stored.begin(), stored.end());
    // Bytes that are no longer what was archived are never handed out as the run.
    if (Sha256Hex(bytes) != query.value(1).toString().toStdString()) {
        return damaged(kBytesChanged);
    }
    return Success(std::move(bytes));
}

// On SQLite the old place is read inside the same transaction, so the event's detail reads «old» →
// «new» for exactly the value replaced. place_fold is updated alongside place, so List's place
// filter finds the new text. Setting the same place again still logs an event.
ArchiveResult<ArchiveDone> SqlArchive::SetPlace(std::int64_t runId, const std::string& place) {
    if (auto refusal = WriteRefusal()) {
        return Failure<ArchiveDone>(*refusal);
    }
    if (m_dialect == SqlDialect::Postgres) {
        QSqlDatabase db = Db();
        return ServerDone(SetPlaceOnServer(db, runId, place, m_actor.host), runId);
    }
    std::string chainHead;
    if (auto error = BeginWrite(chainHead)) {
        return Failure<ArchiveDone>(WriteFailed(*error));
    }
    QSqlQuery query(Db());
    query.prepare("SELECT sha256, place FROM runs WHERE id = ?");
    query.addBindValue(static_cast<qlonglong>(runId));
    if (!query.exec()) {
        return AbortWrite<ArchiveDone>(query.lastError());
    }
    if (!query.next()) {
        Rollback();
        return Failure<ArchiveDone>(NotFoundError(runId));
    }
    const std::string sha256 = query.value(0).toString().toStdString();
    const std::string oldPlace = query.value(1).toString().toStdString();
    query.finish();
    query.prepare("UPDATE runs SET place = ?, place_fold = ? WHERE id = ?");
    query.addBindValue(Q(place));
    query.addBindValue(Q(FoldedForSearch(place)));
    query.addBindValue(static_cast<qlonglong>(runId));
    if (!query.exec()) {
        return AbortWrite<ArchiveDone>(query.lastError());
    }
    ArchiveEvent event;
    event.kind = ArchiveEventKind::PlaceChanged;
    event.runId = runId;
    event.detail = Quoted(oldPlace) + " → " + Quoted(place);
    if (auto error = AppendEvent(chainHead, event, sha256)) {
        return AbortWrite<ArchiveDone>(*error);
    }
    if (auto error = Commit()) {
        return Failure<ArchiveDone>(WriteFailed(*error));
    }
    return Success(ArchiveDone{});
}

ArchiveResult<ArchiveDone> SqlArchive::Note(ArchiveEventKind kind, std::int64_t runId,
                                            const std::string& detail) {
    // This check comes before WriteRefusal, so these two kinds are refused with WriteFailed even
    // on a read-only archive.
    if (kind == ArchiveEventKind::Added || kind == ArchiveEventKind::PlaceChanged) {
        // Those two are only ever written with the change they record.
        return Failure<ArchiveDone>(
            Fail(ArchiveErrorKind::WriteFailed, "Событие «" + EventKindText(kind) +
                                                    "» не записывается отдельно в архив " +
                                                    Quoted(m_name) + "."));
    }
    if (auto refusal = WriteRefusal()) {
        return Failure<ArchiveDone>(*refusal);
    }
    if (m_dialect == SqlDialect::Postgres) {
        QSqlDatabase db = Db();
        return ServerDone(NoteOnServer(db, kind, runId, detail, m_actor.host), runId);
    }
    std::string chainHead;
    if (auto error = BeginWrite(chainHead)) {
        return Failure<ArchiveDone>(WriteFailed(*error));
    }
    QSqlQuery query(Db());
    query.prepare("SELECT sha256 FROM runs WHERE id = ?");
    query.addBindValue(static_cast<qlonglong>(runId));
    if (!query.exec()) {
        return AbortWrite<ArchiveDone>(query.lastError());
    }
    if (!query.next()) {
        Rollback();
        return Failure<ArchiveDone>(NotFoundError(runId));
    }
    const std::string sha256 = query.value(0).toString().toStdString();
    query.finish();
    ArchiveEvent event;
    event.kind = kind;
    event.runId = runId;
    event.detail = detail;
    if (auto error = AppendEvent(chainHead, event, sha256)) {
        return AbortWrite<ArchiveDone>(*error);
    }
    if (auto error = Commit()) {
        return Failure<ArchiveDone>(WriteFailed(*error));
    }
    return Success(ArchiveDone{});
}

// Used only for PostgreSQL, from SetUp. Membership in the owning role of the runs table, checked
// via pg_has_role with USAGE, is required before any group is made. Every failure rolls back and
// is prefixed with the same sentence naming the archive.
std::optional<std::string> SqlArchive::GrantRoles() {
    QSqlDatabase db = Db();
    QSqlQuery query(db);
    // Rolls back on a separate query, so the failed query's error text is not replaced before it
    // is read into the message.
    const auto failed = [&](const std::string& why) {
        QSqlQuery(db).exec("ROLLBACK");
        return std::optional("Права групп в архиве " + Quoted(m_name) + " не выданы: " + why);
    };
    if (!query.exec("BEGIN")) {
        return failed(query.lastError().text().toStdString());
    }
    // Anyone else's grants and revokes would end in mere warnings, and nothing would change.
    if (!query.exec("SELECT pg_has_role(current_user, relowner, 'USAGE'),"
                    " pg_get_userbyid(relowner), current_user"
                    " FROM pg_class WHERE oid = 'runs'::regclass") ||
        !query.next()) {
        return failed(query.lastError().text().toStdString());
    }
    if (!query.value(0).toBool()) {
        return failed("настраивать архив может только его владелец (роль " +
                      Quoted(query.value(1).toString().toStdString()) + "), а не " +
                      Quoted(query.value(2).toString().toStdString()) + ".");
    }
    // Frees the ownership check's result before the group statements run on the same connection.
    query.finish();
    // When the groups cannot be made, the message tells the user which two CREATE ROLE statements
    // the server's administrator must run before setup is retried.
    if (auto error = MakeArchiveGroups(db)) {
        return failed(error->toStdString() + ". Группы " + kClerkGroup + " и " + kAuditorGroup +
                      " создаёт администратор сервера (postgres): CREATE ROLE " + kClerkGroup +
                      " NOLOGIN; CREATE ROLE " + kAuditorGroup +
                      " NOLOGIN; затем повторите termix-cli archive setup.");
    }
    if (auto error = GrantArchiveRoles(db)) {
        return failed(error->toStdString() + ".");
    }
    if (!query.exec("COMMIT")) {
        return failed(query.lastError().text().toStdString() + ".");
    }
    return std::nullopt;
}

// With a run id only that run's events are read; without one the whole log is read, in chain order
// by id. A single event of unknown kind fails the entire read, so no partial log is returned.
// Column 0 is reported as the event's number.
ArchiveResult<std::vector<ArchiveEvent>> SqlArchive::Log(std::optional<std::int64_t> runId) {
    QSqlQuery query(Db());
    query.setForwardOnly(true);
    query.prepare(QString("SELECT %1 FROM events%2 ORDER BY id")
                      .arg(kEventColumns, runId ? " WHERE run_id = ?" : ""));
    if (runId) {
        query.addBindValue(static_cast<qlonglong>(*runId));
    }
    if (!query.exec()) {
        return Failure<std::vector<ArchiveEvent>>(ReadFailed(query.lastError()));
    }
    std::vector<ArchiveEvent> events;
    while (query.next()) {
        auto event = EventFromRow(query);
        if (!event) {
            return Failure<std::vector<ArchiveEvent>>(
                Fail(ArchiveErrorKind::Damaged,
                     "Событие № " + query.value(0).toString().toStdString() + " в архиве " +
                         Quoted(m_name) + " неизвестного вида: журнал повреждён."));
        }
        events.push_back(std::move(*event));
    }
    return Success(std::move(events));
}

// Verification is delegated, with the dialect so that it can issue dialect-specific SQL.
ArchiveResult<VerifyReport> SqlArchive::Verify() {
    QSqlDatabase db = Db();
    return VerifyArchive(db, m_dialect, m_name);
}

// --- Opening -------------------------------------------------------------------------------

std::atomic<unsigned> g_connections{0};

// The atomic counter gives every connection a name unique within the process, even when archives
// are opened from several threads at once, since Qt's connection registry is global.
QString NewConnectionName() {
    return QString("termix-archive-%1").arg(g_connections.fetch_add(1));
}

// Removes a connection that did not become an archive.
class PendingConnection {
public:
    // Guards a connection registered during OpenSql. Every early return closes and removes it,
    // while Release hands the name to the new archive and leaves the guard empty, so its
    // destructor does nothing.
    explicit PendingConnection(QString name) : m_name(std::move(name)) {}
    ~PendingConnection() {
        if (m_name.isEmpty()) {
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    PendingConnection(const PendingConnection&) = delete;
    PendingConnection& operator=(const PendingConnection&) = delete;
    // Returns the name and empties the member in one step.
    QString Release() { return std::exchange(m_name, QString()); }

private:
    QString m_name;
};

using OpenResult = ArchiveResult<std::unique_ptr<Archive>>;

OpenResult OpenFailure(ArchiveErrorKind kind, const std::string& message) {
    return Failure<std::unique_ptr<Archive>>(Fail(kind, message));
}

// The sentence every open failure uses: the archive's name, then the cause.
std::string CannotOpenText(const std::string& name, const std::string& cause) {
    return "Не удалось открыть архив " + Quoted(name) + ": " + cause + ".";
}

std::string NotAnArchiveText(const std::string& name) {
    return Quoted(name) + " — не архив записей Термикс: там хранится что-то другое. " +
           "Он оставлен как есть; укажите другое место архива.";
}

// Makes the folders up to the file, private to the user, as the data folder should be.
bool MakeFolders(const std::filesystem::path& folder, int& errnoValue) {
    // Parents are made first, by recursion. An empty path, such as the parent of a bare file name,
    // or an existing folder ends the recursion. EEXIST is accepted in case another process makes
    // the folder at the same moment. The 0700 mode is still reduced by the umask.
    if (folder.empty() || std::filesystem::is_directory(folder)) {
        return true;
    }
    if (!MakeFolders(folder.parent_path(), errnoValue)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        errnoValue = errno;
        return false;
    }
    return true;
}

// Names the place and how to go on, since a typing slip is the likely cause.
ArchiveError NoArchiveError(const std::string& name, const std::string& why) {
    return Fail(ArchiveErrorKind::NoArchive,
                Quoted(name) + ": архив не найден" + why +
                    ". Проверьте место архива; новый архив создаётся только при добавлении "
                    "записи.");
}

// Filled in by InspectSqliteFile and read by OpenSql to choose read-only mode and to decide how an
// empty archive came to be.
struct SqliteFileState {
    bool exists = false;
    bool empty = false; // exists and holds not a byte
    bool writable = false;
};

// Looks at the file without letting SQLite near it, so something else is never touched, and
// makes no folder unless an archive may be made there.
std::optional<ArchiveError> InspectSqliteFile(const std::string& path, ArchiveOpenMode mode,
                                              SqliteFileState& state) {
    // There are four outcomes. A missing path is NoArchive unless creating, in which case its
    // folders are made and its folder must be writable. A directory is NotAnArchive. A file with 1
    // to 15 bytes or the wrong header is NotAnArchive. A zero-byte file counts as empty. Writable
    // needs both the file and its folder, because WAL mode makes the -wal and -shm files beside
    // it.
    const std::filesystem::path file(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            return Fail(ArchiveErrorKind::CannotOpen, CannotOpenText(path, FileErrorReason(errno)));
        }
        if (mode != ArchiveOpenMode::CreateIfMissing) {
            return NoArchiveError(path, "");
        }
        int errnoValue = 0;
        if (!MakeFolders(file.parent_path(), errnoValue)) {
            return Fail(ArchiveErrorKind::CannotOpen,
                        CannotOpenText(path, FileErrorReason(errnoValue)));
        }
        state.writable = ::access(file.parent_path().c_str(), W_OK) == 0;
        if (!state.writable) {
            return Fail(ArchiveErrorKind::CannotOpen,
                        CannotOpenText(path, FileErrorReason(EACCES)));
        }
        return std::nullopt;
    }
    state.exists = true;
    if (S_ISDIR(info.st_mode)) {
        return Fail(ArchiveErrorKind::NotAnArchive, NotAnArchiveText(path));
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(ArchiveErrorKind::CannotOpen, CannotOpenText(path, FileErrorReason(errno)));
    }
    char header[16] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    // Saved before close(), which may overwrite errno.
    const int readErrno = errno;
    ::close(fd);
    if (got < 0) {
        return Fail(ArchiveErrorKind::CannotOpen, CannotOpenText(path, FileErrorReason(readErrno)));
    }
    // A 10-byte text file gives got = 10, which is below 16, so it is rejected without SQLite ever
    // opening it. A file of 16 or more bytes must match the header exactly.
    if (got > 0 && (got < 16 || std::memcmp(header, kSqliteMagic, 16) != 0)) {
        return Fail(ArchiveErrorKind::NotAnArchive, NotAnArchiveText(path));
    }
    state.empty = got == 0;
    if (state.empty && mode != ArchiveOpenMode::CreateIfMissing) {
        return NoArchiveError(path, " (файл пуст)");
    }
    state.writable =
        ::access(path.c_str(), W_OK) == 0 && ::access(file.parent_path().c_str(), W_OK) == 0;
    return std::nullopt;
}

// Read as an unchanging file, the archive shows nothing of what its writers still keep in the
// journal beside it; a journal that is not empty may hold runs and events the file lacks.
std::optional<std::string> StaleViewText(const std::string& path) {
    // A warning is given only when a -wal file exists beside the archive and is not empty;
    // otherwise the immutable read misses nothing.
    struct stat info {};
    if (::stat((path + "-wal").c_str(), &info) != 0 || info.st_size == 0) {
        return std::nullopt;
    }
    return "Внимание: архив " + Quoted(path) +
           " открыт только для чтения без журнала записи рядом с ним (" + Quoted(path + "-wal") +
           ", нет права записи в папку): последние записи и события могут быть не видны, "
           "данные могут быть устаревшими.";
}

// The archive's schema version; 0 for an empty database; nothing when it holds something else.
std::optional<int> StoredVersion(QSqlDatabase& db, SqlDialect dialect, QSqlError& error) {
    // Returns 0 when there are no tables at all, -1 when there are tables but no archive_meta, or
    // a value that is missing, non-numeric or below 1, and nullopt with error set when a query
    // fails. A stored value of "abc" fails toInt and so gives -1, as does a missing schema_version
    // row.
    QSqlQuery query(db);
    const char* tables = dialect == SqlDialect::Sqlite
                             ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                             // The catalogue, not information_schema: a role without
                             // rights on the tables still sees that they are there.
                             : "SELECT tablename FROM pg_tables"
                               " WHERE schemaname = current_schema()";
    if (!query.exec(tables)) {
        error = query.lastError();
        return std::nullopt;
    }
    QStringList names;
    while (query.next()) {
        names << query.value(0).toString();
    }
    if (names.isEmpty()) {
        return 0;
    }
    if (!names.contains("archive_meta")) {
        return -1;
    }
    if (!query.exec("SELECT value FROM archive_meta WHERE key = 'schema_version'")) {
        error = query.lastError();
        return std::nullopt;
    }
    bool ok = false;
    const int version = query.next() ? query.value(0).toString().toInt(&ok) : 0;
    return ok && version >= 1 ? version : -1;
}

// libpq's parameters for the driver, which passes them on separated by semicolons: the
// bounds on connecting and on a quiet network first, then the URI's own, which may replace them.
std::string PostgresConnectOptions(const ArchiveLocation& where) {
    // Each value is quoted, with backslash and single quote escaped, so that semicolons or spaces
    // in it do not split the option. The value it's becomes 'it\'s'.
    const ServerLimits& limits = where.limits;
    std::string options =
        "connect_timeout=" + std::to_string(limits.connect.count()) +
        ";keepalives=1;keepalives_idle=" + std::to_string(limits.keepalivesIdle.count()) +
        ";keepalives_interval=" + std::to_string(limits.keepalivesInterval.count()) +
        ";keepalives_count=" + std::to_string(limits.keepalivesCount) +
        ";tcp_user_timeout=" + std::to_string(limits.tcpUserTimeout.count());
    for (const auto& [name, value] : where.parameters) {
        std::string quoted;
        for (const char c : value) {
            if (c == '\\' || c == '\'') {
                quoted += '\\';
            }
            quoted += c;
        }
        options += ";" + name + "='" + quoted + "'";
    }
    return options;
}

// Why an archive is opened: to be used, or by its owner's explicit set-up or upgrade, the only
// ways a PostgreSQL archive is migrated.
enum class OpenPurpose { Use, SetUp, Upgrade };

// This is the steps, in order: check the driver; inspect the SQLite file; register and open the
// connection; start the watch; set server time-outs; read the stored version, retrying an
// unwritable SQLite file as immutable; classify empty, foreign and newer archives; enable WAL;
// migrate inside a transaction that checks the version again; then build the archive. foundVersion
// receives the stored version before any migration.
OpenResult OpenSql(const ArchiveLocation& where, ArchiveActor actor, OpenPurpose purpose,
                   ArchiveOpenMode mode, int& foundVersion) {
    const std::string name = where.DisplayName();
    const bool sqlite = where.kind == ArchiveLocation::Kind::Sqlite;
    const SqlDialect dialect = sqlite ? SqlDialect::Sqlite : SqlDialect::Postgres;
    const char* driver = sqlite ? "QSQLITE" : "QPSQL";
    // Checked first, so a missing Qt SQL plugin is reported with the package that provides it
    // rather than as a failed open.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        return OpenFailure(ArchiveErrorKind::CannotOpen,
                           CannotOpenText(name, std::string("нет драйвера ") + driver +
                                                    (sqlite ? " (пакет libqt6sql6-sqlite)"
                                                            : " (пакет libqt6sql6-psql)")));
    }
    SqliteFileState file;
    if (sqlite) {
        if (auto error = InspectSqliteFile(where.sqlitePath, mode, file)) {
            return Failure<std::unique_ptr<Archive>>(*error);
        }
    }
    const QString connection = NewConnectionName();
    // Declared right after the connection is registered, so every return below removes it unless
    // Release is called.
    PendingConnection pending(connection);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
    if (sqlite) {
        db.setDatabaseName(Q(where.sqlitePath));
        // SQLite waits up to 10000 ms for another writer's lock before failing with busy.
        db.setConnectOptions(file.writable ? "QSQLITE_BUSY_TIMEOUT=10000"
                                           : "QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY");
    } else {
        db.setHostName(Q(where.host));
        db.setPort(where.port);
        db.setUserName(Q(where.user));
        db.setPassword(Q(where.password));
        db.setDatabaseName(Q(where.database));
        db.setConnectOptions(Q(PostgresConnectOptions(where)));
        // The interrupt is checked just before db.open(), which may block on the network until the
        // connect time-out.
        if (ArchiveWaitsInterrupted(std::this_thread::get_id())) {
            return OpenFailure(ArchiveErrorKind::CannotOpen,
                               CannotOpenText(name, "работа с сервером прервана: программа "
                                                    "завершается"));
        }
    }
    if (!db.open()) {
        return OpenFailure(ArchiveErrorKind::CannotOpen,
                           CannotOpenText(name, ErrorCause(db.lastError(), nullptr)));
    }
    // Declared after `pending`, so it stops before a connection that fails here is closed.
    std::unique_ptr<ServerWatch> watch =
        sqlite ? nullptr : ServerWatch::Start(db, where.limits.answer);
    if (!sqlite) {
        // The server ends what takes too long itself: a statement, a wait for a writer on
        // another workstation (as SQLite's busy time-out does), a transaction left open by a
        // client that stopped.
        const ServerLimits& limits = where.limits;
        QSqlQuery bounds(db);
        // false makes each setting last for the whole session rather than one transaction. The
        // counts are passed without a unit, which PostgreSQL reads as milliseconds for these three
        // settings.
        if (!bounds.exec(QString("SELECT set_config('statement_timeout', '%1', false),"
                                 " set_config('lock_timeout', '%2', false),"
                                 " set_config('idle_in_transaction_session_timeout', '%3', false)")
                             .arg(QString::number(limits.statement.count()),
                                  QString::number(limits.lock.count()),
                                  QString::number(limits.idleInTransaction.count())))) {
            return OpenFailure(ArchiveErrorKind::CannotOpen,
                               CannotOpenText(name, ErrorCause(bounds.lastError(), watch.get())));
        }
    }
    QSqlError error;
    std::optional<int> version = StoredVersion(db, dialect, error);
    std::optional<std::string> staleView;
    // Only for an unwritable SQLite file whose first read failed. The URI form with immutable=1
    // opens it without locks or shared memory, and percent-encoding keeps '/' so the path stays a
    // path.
    if (!version && sqlite && !file.writable) {
        // A WAL archive in a folder this user may not write: SQLite cannot make the shared
        // memory file beside it, so it is read as a file nobody changes meanwhile.
        db.close();
        db.setDatabaseName(
            "file:" + QString::fromLatin1(QUrl::toPercentEncoding(Q(where.sqlitePath), "/")) +
            "?immutable=1");
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
        if (db.open()) {
            version = StoredVersion(db, dialect, error);
        }
        staleView = StaleViewText(where.sqlitePath);
    }
    if (!version) {
        return OpenFailure(ArchiveErrorKind::CannotOpen,
                           CannotOpenText(name, ErrorCause(error, watch.get())));
    }
    if (*version < 0) {
        return OpenFailure(ArchiveErrorKind::NotAnArchive, NotAnArchiveText(name));
    }
    // An owner's upgrade of an empty database says what to run instead, below.
    const bool upgradeOfServer = !sqlite && purpose == OpenPurpose::Upgrade;
    // An empty database or missing file is an error unless creation was asked for. The hint
    // "database is empty" is shown for a server or an existing file, and nothing extra for a file
    // that is not there.
    if (*version == 0 && mode != ArchiveOpenMode::CreateIfMissing && !upgradeOfServer) {
        return Failure<std::unique_ptr<Archive>>(
            NoArchiveError(name, !sqlite || file.exists ? " (база данных пуста)" : ""));
    }
    ArchiveMade made = ArchiveMade::Existing;
    // Version 0 records how the archive is being made. On a server it goes into an empty database.
    // For SQLite, a zero-byte file gives IntoEmptyFile, an existing file with a SQLite header but
    // no tables gives IntoEmptyDatabase, and no file gives NewFile.
    if (*version == 0) {
        made = !sqlite       ? ArchiveMade::IntoEmptyDatabase
               : file.empty  ? ArchiveMade::IntoEmptyFile
               : file.exists ? ArchiveMade::IntoEmptyDatabase
                             : ArchiveMade::NewFile;
    }
    // A newer archive whose changes since this program's version leave it usable says so.
    const std::optional<int> minReader =
        *version > kArchiveSchemaVersion ? StoredMinReaderVersion(db) : std::nullopt;
    if (*version > kArchiveSchemaVersion &&
        (!minReader || *minReader > kArchiveSchemaVersion || purpose != OpenPurpose::Use)) {
        return OpenFailure(ArchiveErrorKind::NewerSchema,
                           "Архив " + Quoted(name) + " создан более новой версией Термикс " +
                               "(версия схемы " + std::to_string(*version) + ", эта программа " +
                               "знает версии до " + std::to_string(kArchiveSchemaVersion) +
                               "). Обновите программу; архив не изменён.");
    }
    bool readOnly = sqlite && !file.writable;
    QSqlQuery query(db);
    if (sqlite && !readOnly) {
        // Only now that the file is known to be ours (or empty) may its journal change.
        query.exec("PRAGMA journal_mode=WAL");
        query.exec("PRAGMA foreign_keys=ON");
    }
    foundVersion = *version;
    if (!sqlite && *version == 0 && purpose == OpenPurpose::Upgrade) {
        return OpenFailure(ArchiveErrorKind::CannotOpen,
                           "В базе " + Quoted(name) + " нет архива Термикс, обновлять нечего. " +
                               "Владелец базы создаёт архив командой termix-cli archive setup.");
    }
    // Migrating a shared archive would lock out every workstation with an older program: on a
    // server that waits for the owner's word.
    const bool migrateHere = sqlite || *version == 0 || purpose != OpenPurpose::Use;
    if (*version < kArchiveSchemaVersion && migrateHere) {
        if (readOnly) {
            return OpenFailure(ArchiveErrorKind::ReadOnly,
                               "Архив " + Quoted(name) +
                                   " доступен только для чтения, а его нужно обновить или " +
                                   "создать: откройте его с правом записи.");
        }
        // One transaction, taken before looking again: another process may have made or
        // migrated it meanwhile.
        if (!query.exec(sqlite ? "BEGIN IMMEDIATE" : "BEGIN") ||
            (!sqlite && !query.exec("SELECT pg_advisory_xact_lock(2020052001)"))) {
            const bool ro = IsReadOnlyError(query.lastError(), dialect);
            return OpenFailure(ro ? ArchiveErrorKind::ReadOnly : ArchiveErrorKind::CannotOpen,
                               CannotOpenText(name, ErrorCause(query.lastError(), watch.get())));
        }
        // Read again under the lock. The first reading may be stale if another process created or
        // migrated the archive between the two.
        version = StoredVersion(db, dialect, error);
        std::optional<QString> failed;
        if (!version) {
            failed = Q(ErrorCause(error, watch.get()));
        } else if (*version < 0 || *version > kArchiveSchemaVersion) {
            query.exec("ROLLBACK");
            // If another process has meanwhile made the database foreign or newer, the whole open
            // is run again on a fresh connection. This connection's guard removes it once the call
            // returns.
            return OpenSql(where, std::move(actor), purpose, mode, foundVersion);
        } else {
            if (*version != 0) {
                made = ArchiveMade::Existing; // another process made it meanwhile
            }
            // Migrates from the version just re-read. For 0 that builds the whole schema.
            failed = UpgradeArchiveSchema(db, dialect, *version, kArchiveSchemaVersion);
        }
        // The commit is attempted only if the migration succeeded, and its failure is handled like
        // a migration failure.
        if (!failed && !query.exec("COMMIT")) {
            failed = Q(ErrorCause(query.lastError(), watch.get()));
        }
        if (failed) {
            query.exec("ROLLBACK");
            return OpenFailure(ArchiveErrorKind::WriteFailed,
                               "Не удалось подготовить архив " + Quoted(name) + ": " +
                                   failed->toStdString() + ". Архив не изменён.");
        }
    }
    query.finish();
    // Release empties the guard, so the connection now belongs to the archive and is not removed
    // on return.
    auto archive = std::make_unique<SqlArchive>(pending.Release(), dialect, std::move(actor), name,
                                                readOnly, std::move(watch));
    archive->SetMade(made);
    archive->SetStaleViewWarning(std::move(staleView));
    // A server archive at an older schema opened for use stays readable but refuses all writes.
    if (*version < kArchiveSchemaVersion && !migrateHere) {
        archive->KeepUnchangedUntilUpgraded(*version);
    }
    return Success<std::unique_ptr<Archive>>(std::move(archive));
}

} // namespace

// A plain open for use; the version found is not reported to the caller.
ArchiveResult<std::unique_ptr<Archive>> Archive::Open(const ArchiveLocation& where,
                                                      ArchiveActor actor, ArchiveOpenMode mode) {
    int foundVersion = 0;
    return OpenSql(where, std::move(actor), OpenPurpose::Use, mode, foundVersion);
}

// SetUp creates the archive if it is missing, while Upgrade requires an existing one. Newer
// archives are refused for both, so toVersion is always this program's schema version whenever the
// open succeeds. On PostgreSQL the groups and their rights are granted on every run, even when no
// migration took place.
ArchiveResult<ArchiveSetupReport> Archive::SetUp(const ArchiveLocation& where, ArchiveActor actor,
                                                 ArchiveSetupKind kind) {
    ArchiveSetupReport report;
    auto opened =
        OpenSql(where, std::move(actor),
                kind == ArchiveSetupKind::SetUp ? OpenPurpose::SetUp : OpenPurpose::Upgrade,
                kind == ArchiveSetupKind::SetUp ? ArchiveOpenMode::CreateIfMissing
                                                : ArchiveOpenMode::OpenExisting,
                report.fromVersion);
    if (!opened.Ok()) {
        return Failure<ArchiveSetupReport>(*opened.error);
    }
    report.toVersion = std::max(report.fromVersion, kArchiveSchemaVersion);
    if (where.kind == ArchiveLocation::Kind::Postgres) {
        // OpenSql only ever builds a SqlArchive, and this cast relies on that.
        auto& archive = static_cast<SqlArchive&>(**opened.value);
        if (auto failed = archive.GrantRoles()) {
            return Failure<ArchiveSetupReport>(Fail(ArchiveErrorKind::WriteFailed, *failed));
        }
    }
    return Success(report);
}
