// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/ArchiveVerify.h"

#include "archive/ArchiveGuardCheck.h"
#include "archive/EventChain.h"
#include "archive/EventRows.h"
#include "recording/RecordingFile.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <map>
#include <sstream>

namespace {

// Wraps text in the same «» marks that place events use, so NextPlace can build the prefix it
// expects.
std::string Quoted(const std::string& text) {
    return "«" + text + "»";
}

// What the log says of a run: its first "added" event, and its place replayed from "" through
// its place events. Only events that passed the chain's checks are believed.
struct RunHistory {
    // Set only by the first believed "added" event for the run; later ones are ignored.
    std::optional<ArchiveEvent> added;
    // Starts at "" and moves forward one believed place event at a time.
    std::string place;
    // Cleared by any event for this run that failed the chain's checks; what the log says of the
    // run is then not compared.
    bool believed = true;
    std::optional<std::int64_t> placeForgedBefore; // the place event that found another place
};

// The first thing found wrong with each run and each event; the report names the lowest.
struct Findings {
    // Keyed by id in a std::map, so begin() is the lowest id, and try_emplace keeps only the first
    // reason found for each id.
    std::map<std::int64_t, std::string> runs;
    std::map<std::int64_t, std::string> events;
    void Run(std::int64_t id, const std::string& why) { runs.try_emplace(id, why); }
    void Event(std::int64_t id, const std::string& why) { events.try_emplace(id, why); }
};

// Renders an expected value for the report: null as "пусто", numbers bare, strings in «».
std::string ValueText(const ColumnValue& value) {
    if (std::holds_alternative<std::monostate>(value)) {
        return "пусто";
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return QString::number(*real, 'g', 12).toStdString();
    }
    return Quoted(std::get<std::string>(value));
}

std::string StoredText(const QVariant& value) {
    if (value.isNull()) {
        return "пусто";
    }
    if (value.typeId() == QMetaType::QString) {
        return Quoted(value.toString().toStdString());
    }
    return value.toString().toStdString();
}

// A null expected value matches only a stored null, and a stored null matches nothing else.
// Strings are compared by the stored value's text form.
bool Matches(const QVariant& stored, const ColumnValue& expected) {
    if (std::holds_alternative<std::monostate>(expected)) {
        return stored.isNull();
    }
    if (stored.isNull()) {
        return false;
    }
    bool ok = false;
    if (const auto* number = std::get_if<std::int64_t>(&expected)) {
        if (stored.typeId() == QMetaType::Double) { // SQLite keeps whatever type it is given
            return stored.toDouble() == static_cast<double>(*number);
        }
        // `ok` guards against a stored value that does not convert, which would otherwise read as
        // 0 and match an expected 0.
        return stored.toLongLong(&ok) == *number && ok;
    }
    if (const auto* real = std::get_if<double>(&expected)) {
        const double value = stored.toDouble(&ok);
        // Exact: both back ends keep every bit of a double (PostgreSQL's text is asked for all
        // its digits below), so even a flipped last bit shows.
        return ok && value == *real;
    }
    return stored.toString().toStdString() == std::get<std::string>(expected);
}

// The columns of a stored row that differ from the expected ones, with both values; empty when
// all match. The row holds the derived columns from `first` on, in DerivedColumns' order.
std::string Differences(const QSqlQuery& row, int first, const std::vector<DerivedColumn>& want) {
    // Column i of `want` is read at row position first + i. Every mismatch is listed, joined with
    // "; ".
    std::string out;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const QVariant stored = row.value(first + static_cast<int>(i));
        if (!Matches(stored, want[i].value)) {
            out += (out.empty() ? "" : "; ") + std::string(want[i].name) + " = " +
                   StoredText(stored) + ", а по её байтам " + ValueText(want[i].value);
        }
    }
    return out;
}

// The run row and its event were written in one transaction, each stamped with the clock; a
// program before this one read the clock twice, so the row may be a moment earlier.
bool SameAddingTime(const std::string& addedAt, const std::string& eventTime) {
    // Identical text passes at once; otherwise both must parse as ISO times. secsTo is positive
    // when the event comes after the row. For example, a row 3 seconds before its event passes,
    // while one 6 seconds before, or any amount after, fails.
    if (addedAt == eventTime) {
        return true;
    }
    const QDateTime row = QDateTime::fromString(QString::fromStdString(addedAt), Qt::ISODate);
    const QDateTime event = QDateTime::fromString(QString::fromStdString(eventTime), Qt::ISODate);
    if (!row.isValid() || !event.isValid()) {
        return false;
    }
    const qint64 apart = row.secsTo(event);
    return apart >= 0 && apart <= 5;
}

// A place event's detail is «old» → «new»; the new place, when its old one is `place`.
std::optional<std::string> NextPlace(const std::string& place, const std::string& detail) {
    // Compares bytes. For example, with place "A" the detail "«A» → «B»" has the head "«A» → «"
    // and the tail "»" and gives "B". With place "C" the same detail gives nothing.
    const std::string head = Quoted(place) + " → «";
    const std::string tail = "»";
    if (detail.size() < head.size() + tail.size() || detail.compare(0, head.size(), head) != 0 ||
        detail.compare(detail.size() - tail.size(), tail.size(), tail) != 0) {
        return std::nullopt;
    }
    return detail.substr(head.size(), detail.size() - head.size() - tail.size());
}

// Collects findings rather than stopping at the first one. Only a failed query ends a check early.
// Run must be called once, before Found and FileDamage are read.
class Verifier {
public:
    Verifier(QSqlDatabase& db, SqlDialect dialect, const StatsRules& rules)
        : m_db(db), m_dialect(dialect), m_rules(rules) {}

    // The query that failed, or nothing when every step ran.
    std::optional<QSqlError> Run(VerifyReport& report);
    const Findings& Found() const { return m_found; }
    // What SQLite's own check found wrong with the file; empty when nothing.
    const std::string& FileDamage() const { return m_fileDamage; }

private:
    std::optional<QSqlError> ReadSchemaVersion();
    std::optional<QSqlError> IntegrityCheck();
    std::optional<QSqlError> ReadRunHashes();
    std::optional<QSqlError> ReadEvents(VerifyReport& report);
    std::optional<QSqlError> CheckRuns(VerifyReport& report);
    std::optional<QSqlError> CheckGuards(VerifyReport& report);
    void CheckFigures(std::int64_t id, int rulesVersion, const Recording& recording,
                      const QSqlQuery& row, int first, VerifyReport& report);
    void CheckHistory(std::int64_t id, const QSqlQuery& row);

    QSqlDatabase& m_db;
    SqlDialect m_dialect;
    const StatsRules& m_rules;
    // The schema version, which decides which columns exist and which guards are expected.
    int m_schemaVersion = 1;
    Findings m_found;
    std::string m_fileDamage;
    std::map<std::int64_t, std::string> m_runHashes;
    std::map<std::int64_t, RunHistory> m_history;
    // The hash the next event must name as its previous one; it starts at the chain's fixed start
    // value.
    std::string m_chainEnd = kChainStart;
    // The id of the last event read; 0 when the log has no events.
    std::int64_t m_lastEvent = 0;
};

// The order matters. The hashes are read before the events so each event can be matched to its
// run, and the events before the runs because CheckHistory uses what ReadEvents gathered. On file
// damage the tables are not read at all, and the caller reports the damage instead of findings.
std::optional<QSqlError> Verifier::Run(VerifyReport& report) {
    if (auto error = ReadSchemaVersion()) {
        return error;
    }
    if (auto error = IntegrityCheck()) {
        return error;
    }
    if (!m_fileDamage.empty()) {
        return std::nullopt;
    }
    if (auto error = ReadRunHashes()) {
        return error;
    }
    if (auto error = ReadEvents(report)) {
        return error;
    }
    if (auto error = CheckRuns(report)) {
        return error;
    }
    return CheckGuards(report);
}

std::optional<QSqlError> Verifier::ReadSchemaVersion() {
    QSqlQuery query(m_db);
    if (!query.exec("SELECT value FROM archive_meta WHERE key = 'schema_version'")) {
        return query.lastError();
    }
    // Open refused any archive without a version it knows; the guards expected follow it.
    m_schemaVersion = query.next() ? query.value(0).toString().toInt() : 1;
    return std::nullopt;
}

std::optional<QSqlError> Verifier::IntegrityCheck() {
    if (m_dialect != SqlDialect::Sqlite) {
        return std::nullopt;
    }
    QSqlQuery query(m_db);
    if (!query.exec("PRAGMA integrity_check")) {
        return query.lastError();
    }
    QStringList problems;
    while (query.next()) {
        problems << query.value(0).toString();
    }
    if (problems != QStringList{"ok"}) {
        m_fileDamage = problems.join("; ").toStdString();
    }
    return std::nullopt;
}

std::optional<QSqlError> Verifier::ReadRunHashes() {
    QSqlQuery query(m_db);
    // Forward-only, so rows are not kept once passed.
    query.setForwardOnly(true);
    if (!query.exec("SELECT id, sha256 FROM runs")) {
        return query.lastError();
    }
    while (query.next()) {
        m_runHashes[query.value(0).toLongLong()] = query.value(1).toString().toStdString();
    }
    return std::nullopt;
}

// Columns are used by position from kEventColumns: 0 is the id, 8 the stored hash and 9 the run's
// SHA-256.
std::optional<QSqlError> Verifier::ReadEvents(VerifyReport& report) {
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QString("SELECT %1 FROM events ORDER BY id").arg(kEventColumns))) {
        return query.lastError();
    }
    std::string previousTime;
    while (query.next()) {
        ++report.eventsChecked;
        const std::int64_t id = query.value(0).toLongLong();
        const std::string runSha256 = query.value(9).toString().toStdString();
        const auto event = EventFromRow(query);
        bool believed = false;
        if (!event) {
            m_found.Event(id, "неизвестный вид события");
        } else if (event->previousHash != m_chainEnd) {
            m_found.Event(id,
                          "цепочка прервана: событие перед ним изменено, удалено или вставлено");
        } else if (EventHash(*event, runSha256) != event->hash) {
            m_found.Event(id, "его содержимое не совпадает с его хешем");
        } else if (!previousTime.empty() && event->timeUtc < previousTime) {
            m_found.Event(id, "его время " + event->timeUtc +
                                  " раньше времени события перед ним (" + previousTime + ")");
        } else {
            believed = true;
        }
        if (event && event->runId) {
            const auto run = m_runHashes.find(*event->runId);
            // The history entry is made even for a run that is missing; CheckHistory never meets
            // such an id, because it walks only the runs that exist.
            RunHistory& history = m_history[*event->runId];
            if (run == m_runHashes.end()) {
                m_found.Event(id, "его запись пропала из архива");
            } else if (run->second != runSha256) {
                m_found.Run(run->first, "её SHA-256 не тот, что записан в журнале");
            } else if (!believed) {
                history.believed = false;
            } else if (event->kind == ArchiveEventKind::Added && !history.added) {
                history.added = *event;
            } else if (event->kind == ArchiveEventKind::PlaceChanged &&
                       !history.placeForgedBefore) {
                // After one place event that does not fit, later place events are not replayed,
                // since the starting place is no longer known.
                if (auto next = NextPlace(history.place, event->detail)) {
                    history.place = *next;
                } else {
                    history.placeForgedBefore = id;
                }
            }
        }
        if (event) {
            // Taken even from an event that was not believed, so each event's time is compared
            // only with the event just before it.
            previousTime = event->timeUtc;
        }
        m_chainEnd = query.value(8).toString().toStdString();
        m_lastEvent = id;
    }
    // Ends the events statement before the same query object runs the next one.
    query.finish();
    if (!query.exec("SELECT value FROM archive_meta WHERE key = 'chain_head'")) {
        return query.lastError();
    }
    // A missing chain_head row counts as a mismatch. With no events, m_chainEnd is still the start
    // value and the finding goes to event 0.
    if (!query.next() || query.value(0).toString().toStdString() != m_chainEnd) {
        m_found.Event(m_lastEvent, "конец журнала не тот, что записан: последние события удалены");
    }
    return std::nullopt;
}

std::optional<QSqlError> Verifier::CheckRuns(VerifyReport& report) {
    // A default ArchivedRun is used only to get the column names, in the order Differences reads
    // them.
    std::vector<DerivedColumn> derived = DerivedColumns(ArchivedRun{});
    QStringList names;
    for (const DerivedColumn& column : derived) {
        names << QString("runs.") + column.name;
    }
    // Position of the first derived column, after id, sha256, bytes, stats_version, place,
    // place_fold, added_at, added_by, added_on_host and source_path (positions 0 to 9).
    constexpr int kFirstDerived = 10;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // Runs one at a time, so a large archive is checked in little memory.
    if (!query.exec(
            QString("SELECT runs.id, runs.sha256, run_bytes.bytes, %1, runs.place,"
                    " runs.place_fold, runs.added_at, runs.added_by, runs.added_on_host,"
                    " runs.source_path, %2 FROM runs"
                    " LEFT JOIN run_bytes ON run_bytes.run_id = runs.id ORDER BY runs.id")
                .arg(m_schemaVersion >= 3 ? "runs.stats_version" : "1", names.join(", ")))) {
        return query.lastError();
    }
    while (query.next()) {
        ++report.runsChecked;
        const std::int64_t id = query.value(0).toLongLong();
        // The LEFT JOIN keeps a run whose bytes row is gone, showing its bytes as null.
        if (query.value(2).isNull()) {
            m_found.Run(id, "её байтов нет в архиве");
            continue;
        }
        const QByteArray bytes = query.value(2).toByteArray();
        const std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) !=
            query.value(1).toString().toStdString()) {
            m_found.Run(id, "её байты не совпадают с её SHA-256");
            // A run with no bytes, or bytes that fail their hash, skips both the figure check and
            // the history check.
            continue;
        }
        std::istringstream in(text);
        const RecordingReadResult read = ReadRecording(in);
        if (read.status != RecordingReadStatus::Ok) {
            m_found.Run(id, "её байты не читаются как запись логгера");
        } else {
            CheckFigures(id, query.value(3).toInt(), read.recording, query, kFirstDerived, report);
        }
        // The history check runs even when the bytes cannot be parsed, since it needs only the row
        // and the log.
        CheckHistory(id, query);
    }
    return std::nullopt;
}

void Verifier::CheckFigures(std::int64_t id, int rulesVersion, const Recording& recording,
                            const QSqlQuery& row, int first, VerifyReport& report) {
    // The figures are recomputed with the rules version the row says it used. A version this
    // program cannot compute, or one newer than its own, cannot be checked.
    const auto byItsRules = m_rules.compute(recording, rulesVersion);
    if (!byItsRules || rulesVersion > m_rules.current) {
        m_found.Run(id, "её показатели вычислены правилами статистики версии " +
                            std::to_string(rulesVersion) +
                            ", которых эта версия Термикс не знает: проверить их нельзя");
        return;
    }
    const std::string differences = Differences(row, first, DerivedColumns(*byItsRules));
    if (!differences.empty()) {
        m_found.Run(id, differences);
        return;
    }
    // Figures that are right by their own rules are not a finding. They are only listed when
    // today's rules would give different values.
    if (rulesVersion < m_rules.current) {
        const auto byToday = m_rules.compute(recording, m_rules.current);
        if (byToday && !Differences(row, first, DerivedColumns(*byToday)).empty()) {
            report.olderRules.push_back(id);
        }
    }
}

void Verifier::CheckHistory(std::int64_t id, const QSqlQuery& row) {
    const std::string place = row.value(4).toString().toStdString();
    // The stored fold must equal FoldedForSearch of the stored place.
    if (row.value(5).toString().toStdString() != FoldedForSearch(place)) {
        m_found.Run(id, "place_fold не совпадает с её местом");
    }
    const auto found = m_history.find(id);
    // There is no added event for the run, and no event that failed the checks could account for
    // that.
    if (found == m_history.end() || (!found->second.added && found->second.believed)) {
        m_found.Run(id, "в журнале нет события её добавления");
        return;
    }
    const RunHistory& history = found->second;
    // Given the check above, reaching here without an added event means the history is not
    // believed.
    if (!history.believed || !history.added) {
        return; // the broken event is reported; what it says of the run is not evidence
    }
    const ArchiveEvent& added = *history.added;
    const struct {
        const char* column;
        std::string stored;
        std::string logged;
    } recorded[] = {
        {"added_at", row.value(6).toString().toStdString(), added.timeUtc},
        {"added_by", row.value(7).toString().toStdString(), added.user},
        {"added_on_host", row.value(8).toString().toStdString(), added.host},
        {"source_path", row.value(9).toString().toStdString(), added.detail},
    };
    std::string differences;
    for (const auto& field : recorded) {
        // Only added_at is allowed the few seconds' gap; the other fields must match exactly.
        // source_path is compared with the first added event's detail.
        const bool same = std::string(field.column) == "added_at"
                              ? SameAddingTime(field.stored, field.logged)
                              : field.stored == field.logged;
        if (!same) {
            differences += (differences.empty() ? "" : "; ") + std::string(field.column) + " = " +
                           Quoted(field.stored) + ", а в событии её добавления " +
                           Quoted(field.logged);
        }
    }
    if (!differences.empty()) {
        m_found.Run(id, differences);
    }
    // A forged place event is reported in preference to a plain place mismatch, because after it
    // the replayed place is not known.
    if (history.placeForgedBefore) {
        m_found.Run(id, "её место изменено без события в журнале: событие № " +
                            std::to_string(*history.placeForgedBefore) +
                            " застало другое место, чем записано до него");
    } else if (place != history.place) {
        m_found.Run(id, "её место " + Quoted(place) +
                            " изменено без события в журнале (по журналу " + Quoted(history.place) +
                            ")");
    }
}

std::optional<QSqlError> Verifier::CheckGuards(VerifyReport& report) {
    // Either the query error or the names of the guards missing or altered.
    auto missing = MissingGuards(m_db, m_dialect, m_schemaVersion);
    if (const auto* error = std::get_if<QSqlError>(&missing)) {
        return *error;
    }
    report.missingGuards = std::get<std::vector<std::string>>(std::move(missing));
    return std::nullopt;
}

// Only the lowest-id run and the lowest-id event are named, each with its first reason. When the
// report is whole, everything gathered is replaced by the count line.
void Describe(VerifyReport& report, const Findings& found, const std::string& name) {
    if (!found.runs.empty()) {
        report.firstBrokenRun = found.runs.begin()->first;
        report.detail += "Запись № " + std::to_string(found.runs.begin()->first) + ": " +
                         found.runs.begin()->second + ". ";
    }
    if (!found.events.empty()) {
        report.firstBrokenEvent = found.events.begin()->first;
        report.detail += "Событие № " + std::to_string(found.events.begin()->first) + ": " +
                         found.events.begin()->second + ". ";
    }
    if (!report.missingGuards.empty()) {
        std::string names;
        for (const std::string& guard : report.missingGuards) {
            names += (names.empty() ? "" : ", ") + guard;
        }
        report.detail += "Защиты базы нет или она изменена: " + names + ". ";
    }
    if (report.Whole()) {
        report.detail = "Архив " + Quoted(name) + " цел: записей " +
                        std::to_string(report.runsChecked) + ", событий " +
                        std::to_string(report.eventsChecked) + ".";
    } else {
        report.detail = "Архив " + Quoted(name) + " изменён: " + report.detail;
        // Each part ends in ". ", so this drops the trailing space.
        while (!report.detail.empty() && report.detail.back() == ' ') {
            report.detail.pop_back();
        }
    }
}

} // namespace

ArchiveResult<VerifyReport> VerifyArchive(QSqlDatabase& db, SqlDialect dialect,
                                          const std::string& name, const StatsRules& rules) {
    // Ends the read transaction before returning the error, so the connection is not left inside
    // it.
    const auto failed = [&](const QSqlError& error) {
        QSqlQuery(db).exec("ROLLBACK");
        return ArchiveResult<VerifyReport>{
            std::nullopt, ArchiveError{ArchiveErrorKind::CannotOpen,
                                       "Не удалось прочитать архив " + Quoted(name) + ": " +
                                           error.text().toStdString()}};
    };
    QSqlQuery begin(db);
    // One snapshot, so runs and events added meanwhile do not look like a broken chain.
    if (!begin.exec(dialect == SqlDialect::Sqlite
                        ? "BEGIN"
                        : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) {
        return failed(begin.lastError());
    }
    // Servers before PostgreSQL 12 print 15 digits of a double unless told otherwise.
    if (dialect == SqlDialect::Postgres && !begin.exec("SET LOCAL extra_float_digits = 3")) {
        return failed(begin.lastError());
    }
    VerifyReport report;
    Verifier verifier(db, dialect, rules);
    if (auto error = verifier.Run(report)) {
        return failed(*error);
    }
    // Verification writes nothing, so the snapshot is simply rolled back.
    QSqlQuery(db).exec("ROLLBACK");
    // A damaged file is returned as an error, not a report, because its tables were not read.
    if (!verifier.FileDamage().empty()) {
        return ArchiveResult<VerifyReport>{
            std::nullopt,
            ArchiveError{ArchiveErrorKind::Damaged,
                         "Файл архива " + Quoted(name) + " повреждён: " + verifier.FileDamage()}};
    }
    Describe(report, verifier.Found(), name);
    return ArchiveResult<VerifyReport>{std::move(report), std::nullopt};
}
