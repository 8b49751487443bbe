// SPDX-License-Identifier: GPL-3.0-or-later
// The event chain, what verify finds, the guards, migration and adders at once.
#include "ArchiveBackends.h"
#include "archive/ArchiveSchema.h"
#include "archive/ArchiveVerify.h"
#include "archive/EventChain.h"
#include "archive/RunColumns.h"
#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <iomanip>
#include <random>
#include <sstream>
#include <thread>

namespace {

using ArchiveChainTest = ArchiveBackendTest;

// Five events are logged: two adds, a place change, an export note, and an add of bytes the
// archive already holds, which still logs its own event.
TEST_P(ArchiveChainTest, EveryChangeIsAnEventChainedToTheOneBefore) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    const auto bytes = RunBytes("Склад", 50);
    const std::int64_t id = AddRun(*archive, bytes, "/a.rec0");
    const std::int64_t other = AddRun(*archive, RunBytes("Склад", 20), "/b.rec0");
    ASSERT_TRUE(archive->SetPlace(id, "Камера 3, полка 2").Ok());
    ASSERT_TRUE(archive->Note(ArchiveEventKind::Exported, id, "/tmp/report.txt").Ok());
    ASSERT_TRUE(archive->Add(bytes, "/again.rec0").value->alreadyThere);

    EXPECT_EQ(archive->Find(id).value->place, "Камера 3, полка 2");
    const auto log = archive->Log(std::nullopt);
    ASSERT_TRUE(log.Ok());
    ASSERT_EQ(log.value->size(), 5U);
    const std::vector<ArchiveEventKind> kinds = {
        ArchiveEventKind::Added, ArchiveEventKind::Added, ArchiveEventKind::PlaceChanged,
        ArchiveEventKind::Exported, ArchiveEventKind::Added};
    // The first event links to 64 zeros; each later event must carry the hash of the event before
    // it, and every hash is 64 hex characters.
    std::string previous(64, '0');
    for (std::size_t i = 0; i < log.value->size(); ++i) {
        const ArchiveEvent& event = (*log.value)[i];
        EXPECT_EQ(event.kind, kinds[i]) << i;
        EXPECT_EQ(event.previousHash, previous) << i;
        EXPECT_EQ(event.hash.size(), 64U);
        // A server names the login and keeps its own clock, whatever the client says.
        EXPECT_EQ(event.user, IsSqlite() ? "tester" : m_backend->Location().user);
        EXPECT_EQ(event.host, "bench-host");
        if (IsSqlite()) {
            EXPECT_EQ(event.timeUtc, "2026-03-01T10:00:00Z");
        }
        previous = event.hash;
    }
    // A place change records the old and the new value; the old one here is empty.
    EXPECT_EQ((*log.value)[2].detail, "«» → «Камера 3, полка 2»");
    EXPECT_NE((*log.value)[4].detail.find("/again.rec0"), std::string::npos);

    // The log for one run holds only that run's events, here its single add with the source path.
    const auto ofOther = archive->Log(other);
    ASSERT_TRUE(ofOther.Ok());
    ASSERT_EQ(ofOther.value->size(), 1U);
    EXPECT_EQ(ofOther.value->front().detail, "/b.rec0");

    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok()) << report.error->message;
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
    EXPECT_EQ(report.value->runsChecked, 2);
    EXPECT_EQ(report.value->eventsChecked, 5);
}

// Note accepts only kinds that have no operation of their own, so Added and PlaceChanged are
// refused; a run number that does not exist gives NotFound.
TEST_P(ArchiveChainTest, NotesOnlyWhatHasNoChangeOfItsOwn) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    const std::int64_t id = AddRun(*archive, RunBytes("A", 5));
    EXPECT_FALSE(archive->Note(ArchiveEventKind::Added, id, "x").Ok());
    EXPECT_FALSE(archive->Note(ArchiveEventKind::PlaceChanged, id, "x").Ok());
    EXPECT_EQ(archive->Note(ArchiveEventKind::Printed, id + 7, "x").error->kind,
              ArchiveErrorKind::NotFound);
    EXPECT_EQ(archive->SetPlace(id + 7, "x").error->kind, ArchiveErrorKind::NotFound);
    // None of the refused calls left an event behind; the log holds only the first add.
    EXPECT_EQ(archive->Log(std::nullopt).value->size(), 1U);
}

// A change made behind the archive's back, and the run and event verify must name.
struct Tampering {
    // What is bound to the last statement: nothing, run B's bytes with one bit flipped, or nothing
    // with the statements of a forged event added instead.
    enum class Bind { Nothing, ChangedBytes, BackdatedEvent };
    const char* name;
    QStringList sql;     // with the guards set aside, as a superuser may
    QStringList asOwner; // with the guards in force, as the tables' owner may
    Bind bind;           // what goes with the last statement of sql
    bool bytesDamaged;   // the broken run's bytes are no longer handed out
    // The first run and event the report must name; nullopt means the report must name none.
    std::optional<std::int64_t> brokenRun;
    std::optional<std::int64_t> brokenEvent;
    std::string named = {}; // what the report must name: a column, a trigger
    // Set when the case applies to one back end only; the other back end skips it.
    std::optional<ArchiveBackend::Kind> only = {};
};

// The three runs' log, as each case below starts from it: added 1, 2, 3, printed 1.
constexpr int kEventsBefore = 4;

// An "added" event dated long before the others, chained on correctly: a forgery only its time
// gives away.
QStringList BackdatedEvent(Archive& archive) {
    // The forged event links to the current last hash and is hashed over run 1's digest, so the
    // chain checks out; the second statement moves the chain head to it as well.
    const auto log = archive.Log(std::nullopt);
    const auto run = archive.Find(1);
    ArchiveEvent forged;
    forged.timeUtc = "2015-06-01T09:00:00Z";
    forged.user = "boss";
    forged.host = "boss-pc";
    forged.runId = 1;
    forged.kind = ArchiveEventKind::Added;
    forged.detail = "/old.rec0";
    forged.previousHash = log.value->back().hash;
    forged.hash = EventHash(forged, run.value->sha256);
    return {
        QString("INSERT INTO events (time_utc, user_name, host, run_id, run_sha256, kind,"
                " detail, previous_hash, hash) VALUES ('%1', 'boss', 'boss-pc', 1, '%2',"
                " 'added', '/old.rec0', '%3', '%4')")
            .arg(QString::fromStdString(forged.timeUtc), QString::fromStdString(run.value->sha256),
                 QString::fromStdString(forged.previousHash), QString::fromStdString(forged.hash)),
        QString("UPDATE archive_meta SET value = '%1' WHERE key = 'chain_head'")
            .arg(QString::fromStdString(forged.hash))};
}

// Each case starts from a fresh location and the same three runs, makes its change, and then
// checks what the report names.
TEST_P(ArchiveChainTest, VerifyNamesTheFirstChangedRunAndEvent) {
    using Bind = Tampering::Bind;
    using Kind = ArchiveBackend::Kind;
    // Deleting event 2 is expected to show as run 2 and event 3, whose link no longer matches;
    // deleting the last event, 4, is expected to show as event 3, the last left; guard cases name
    // the trigger or function instead of a run or event.
    const Tampering cases[] = {
        {"a byte of a run",
         {"UPDATE run_bytes SET bytes = ? WHERE run_id = 2"},
         {},
         Bind::ChangedBytes,
         true,
         2,
         std::nullopt},
        {"a run and its hash",
         {"UPDATE runs SET sha256 = 'f00d' WHERE id = 2",
          "UPDATE run_bytes SET bytes = ? WHERE run_id = 2"},
         {},
         Bind::ChangedBytes,
         true,
         2,
         std::nullopt},
        {"a run's bytes taken out",
         {"DELETE FROM run_bytes WHERE run_id = 2"},
         {},
         Bind::Nothing,
         true,
         2,
         std::nullopt},
        {"an event's detail",
         {"UPDATE events SET detail = '/elsewhere.rec0' WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         std::nullopt,
         2},
        {"an event's time",
         {"UPDATE events SET time_utc = '2020-01-01T00:00:00Z' WHERE id = 3"},
         {},
         Bind::Nothing,
         false,
         std::nullopt,
         3},
        {"an event taken out", {"DELETE FROM events WHERE id = 2"}, {}, Bind::Nothing, false, 2, 3},
        {"the last event taken out",
         {"DELETE FROM events WHERE id = 4"},
         {},
         Bind::Nothing,
         false,
         std::nullopt,
         3},
        {"a run's excursions hidden",
         {"UPDATE runs SET max_temp = 7.9, excursion_count = 0, time_above_sec = 0 WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         2,
         std::nullopt,
         "max_temp"},
        {"a logger's name",
         {"UPDATE runs SET logger_name = 'Другой', logger_fold = 'другой' WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         2,
         std::nullopt,
         "logger_name"},
        {"a run's first time",
         {"UPDATE runs SET first_sample_time = '2025-02-01 08:00:00' WHERE id = 3"},
         {},
         Bind::Nothing,
         false,
         3,
         std::nullopt,
         "first_sample_time"},
        {"a run's count",
         {"UPDATE runs SET sample_count = -5 WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         2,
         std::nullopt,
         "sample_count"},
        {"a run's unit",
         {"UPDATE runs SET unit = 1"},
         {},
         Bind::Nothing,
         false,
         1,
         std::nullopt,
         "unit"},
        {"a searched name only",
         {"UPDATE runs SET logger_fold = 'x' WHERE id = 3"},
         {},
         Bind::Nothing,
         false,
         3,
         std::nullopt,
         "logger_fold"},
        {"who added a run",
         {"UPDATE runs SET added_by = 'boss' WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         2,
         std::nullopt,
         "added_by"},
        {"where a run came from",
         {"UPDATE runs SET source_path = '/elsewhere.rec0' WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         2,
         std::nullopt,
         "source_path"},
        {"when a run was added",
         {"UPDATE runs SET added_at = '2024-01-01T00:00:00Z' WHERE id = 1"},
         {},
         Bind::Nothing,
         false,
         1,
         std::nullopt,
         "added_at"},
        {"a place changed without an event",
         {"UPDATE runs SET place = 'Склад 9', place_fold = 'склад 9' WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         2,
         std::nullopt,
         "Склад 9"},
        {"figures of rules no Termix had",
         {"UPDATE runs SET stats_version = 7 WHERE id = 2"},
         {},
         Bind::Nothing,
         false,
         2,
         std::nullopt,
         "версии 7"},
        {"a backdated event",
         {},
         {},
         Bind::BackdatedEvent,
         false,
         std::nullopt,
         kEventsBefore + 1,
         "2015-06-01T09:00:00Z"},
        {"a guard dropped",
         {},
         {"DROP TRIGGER run_bytes_no_replace"},
         Bind::Nothing,
         false,
         std::nullopt,
         std::nullopt,
         "run_bytes_no_replace",
         Kind::Sqlite},
        {"a guard that no longer refuses",
         {},
         {"DROP TRIGGER events_no_update",
          "CREATE TRIGGER events_no_update BEFORE UPDATE ON events BEGIN SELECT 1; END"},
         Bind::Nothing,
         false,
         std::nullopt,
         std::nullopt,
         "events_no_update",
         Kind::Sqlite},
        {"an emptied archive",
         {},
         {"DROP TRIGGER runs_no_truncate ON runs",
          "DROP TRIGGER run_bytes_no_truncate ON run_bytes",
          "DROP TRIGGER events_no_truncate ON events", "TRUNCATE runs, run_bytes, events",
          "UPDATE archive_meta SET value = '" + QString(kChainStart) +
              "' WHERE key = 'chain_head'"},
         Bind::Nothing,
         false,
         std::nullopt,
         std::nullopt,
         "events_no_truncate",
         Kind::Postgres},
        {"a guard switched off",
         {},
         {"ALTER TABLE events DISABLE TRIGGER events_append_only"},
         Bind::Nothing,
         false,
         std::nullopt,
         std::nullopt,
         "events_append_only",
         Kind::Postgres},
        {"the guards' function emptied",
         {},
         {"CREATE OR REPLACE FUNCTION termix_archive_refuse() RETURNS trigger"
          " LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$"},
         Bind::Nothing,
         false,
         std::nullopt,
         std::nullopt,
         "termix_archive_refuse",
         Kind::Postgres},
    };
    for (const Tampering& c : cases) {
        // Cases tied to the other back end are skipped.
        if (c.only && *c.only != GetParam()) {
            continue;
        }
        SCOPED_TRACE(c.name);
        // Replacing the back end destroys the previous one, so a PostgreSQL case's database is
        // dropped before the next case makes its own.
        m_backend = std::make_unique<ArchiveBackend>(GetParam());
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        AddRun(*archive, RunBytes("A", 30), "/a.rec0");
        // Run B rises from 7.0 through the 8.0 limit, so it has one excursion and the case that
        // hides excursions has something to hide.
        const auto bytes = RunBytes("B", 30, 1, 70); // rises through the upper limit
        AddRun(*archive, bytes, "/b.rec0");
        AddRun(*archive, RunBytes("C", 30), "/c.rec0");
        ASSERT_TRUE(archive->Note(ArchiveEventKind::Printed, 1, "").Ok());
        ASSERT_EQ(archive->Find(2).value->excursionCount, 1);

        QStringList sql = c.sql;
        QVariantList values;
        if (c.bind == Bind::ChangedBytes) {
            QByteArray changed(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size()));
            // The lowest bit of byte 100 of run B's file is flipped, and the result is written
            // over the stored bytes.
            changed[100] = static_cast<char>(changed[100] ^ 0x01);
            values << changed;
        } else if (c.bind == Bind::BackdatedEvent) {
            sql << BackdatedEvent(*archive);
        }
        if (!sql.isEmpty()) {
            // These statements run with the guards set aside.
            ASSERT_TRUE(m_backend->Tamper(sql, values));
        }
        if (!c.asOwner.isEmpty()) {
            // These statements run on an ordinary connection with the guards in force, as the
            // owner of the tables may run them.
            ASSERT_TRUE(RunSql(m_backend->Location(), c.asOwner));
        }
        const auto report = archive->Verify();
        ASSERT_TRUE(report.Ok()) << report.error->message;
        EXPECT_FALSE(report.value->Whole());
        EXPECT_EQ(report.value->firstBrokenRun, c.brokenRun) << report.value->detail;
        EXPECT_EQ(report.value->firstBrokenEvent, c.brokenEvent) << report.value->detail;
        // Every report names the archive it checked and whatever the case says it must name.
        EXPECT_NE(report.value->detail.find(archive->DisplayName()), std::string::npos);
        EXPECT_NE(report.value->detail.find(c.named), std::string::npos) << report.value->detail;
        if (c.bytesDamaged) {
            // A run whose bytes were changed or removed is not handed out again: reading it fails
            // as Damaged.
            const auto stored = archive->Bytes(*c.brokenRun);
            ASSERT_FALSE(stored.Ok());
            EXPECT_EQ(stored.error->kind, ArchiveErrorKind::Damaged);
        }
    }
}

TEST_P(ArchiveChainTest, APlaceIsWhatItsLastPlaceEventSays) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    const std::int64_t id = AddRun(*archive, RunBytes("A", 30));
    // A place that looks like the log's own notation must not confuse reading it back.
    ASSERT_TRUE(archive->SetPlace(id, "Камера » → «1").Ok());
    ASSERT_TRUE(archive->SetPlace(id, "").Ok());
    ASSERT_TRUE(archive->SetPlace(id, "Камера 2").Ok());
    const auto whole = archive->Verify();
    ASSERT_TRUE(whole.Ok()) << whole.error->message;
    EXPECT_TRUE(whole.value->Whole()) << whole.value->detail;

    // Changed behind the log's back and then changed again the proper way: the place is right
    // once more, but the event that found another place than the log's gives it away.
    ASSERT_TRUE(m_backend->Sql("UPDATE runs SET place = 'Подвал', place_fold = 'подвал'"));
    ASSERT_TRUE(archive->SetPlace(id, "Камера 2").Ok());
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok()) << report.error->message;
    // The run is named because an event found a place other than the log's; no event in the chain
    // is broken.
    EXPECT_EQ(report.value->firstBrokenRun, id) << report.value->detail;
    EXPECT_EQ(report.value->firstBrokenEvent, std::nullopt) << report.value->detail;
}

// A workstation whose clock is behind the last event's never writes the log backwards, and a
// run's row says the time its "added" event says.
TEST_P(ArchiveChainTest, AClockBehindTheLogStampsNoEarlierTime) {
    if (!IsSqlite()) {
        GTEST_SKIP() << "a server stamps events with its own clock";
    }
    // The clock reads 1 March for its first call and 1 February for every call after that.
    std::vector<std::string> clock = {"2026-03-01T10:00:00Z", "2026-02-01T09:00:00Z"};
    ArchiveActor actor = TestActor();
    // The front value is removed only while more than one is left, so the last value stays for
    // every later call.
    actor.nowUtc = [&clock] {
        const std::string now = clock.front();
        if (clock.size() > 1) {
            clock.erase(clock.begin());
        }
        return now;
    };
    auto archive = OpenArchive(actor);
    ASSERT_TRUE(archive);
    AddRun(*archive, RunBytes("A", 30));
    const std::int64_t late = AddRun(*archive, RunBytes("B", 30));
    ASSERT_TRUE(archive->SetPlace(late, "Камера 1").Ok());
    const auto log = archive->Log(std::nullopt);
    ASSERT_TRUE(log.Ok());
    // Every event, even those made when the clock read February, is stamped no earlier than the
    // last event.
    for (const ArchiveEvent& event : *log.value) {
        EXPECT_EQ(event.timeUtc, "2026-03-01T10:00:00Z") << event.id;
    }
    EXPECT_EQ(archive->Find(late).value->addedAtUtc, "2026-03-01T10:00:00Z");
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok()) << report.error->message;
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
}

TEST_P(ArchiveChainTest, TheDatabaseRefusesToChangeEventsAndBytes) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    const auto bytes = RunBytes("A", 30);
    AddRun(*archive, bytes);
    // Each statement comes from an ordinary client and must be refused by the database's guards.
    EXPECT_FALSE(m_backend->Sql("UPDATE events SET detail = 'x'"));
    EXPECT_FALSE(m_backend->Sql("DELETE FROM events"));
    EXPECT_FALSE(m_backend->Sql("UPDATE run_bytes SET bytes = ?", {QByteArray("TVX")}));
    EXPECT_FALSE(m_backend->Sql("DELETE FROM run_bytes"));
    EXPECT_FALSE(m_backend->Sql("UPDATE runs SET sha256 = 'x'"));
    EXPECT_FALSE(m_backend->Sql("UPDATE runs SET id = 7"));
    EXPECT_FALSE(m_backend->Sql("DELETE FROM runs"));
    if (IsSqlite()) {
        // REPLACE deletes the row it replaces without firing a delete trigger.
        EXPECT_FALSE(m_backend->Sql(
            "INSERT OR REPLACE INTO run_bytes (run_id, bytes) VALUES (1, ?)", {QByteArray("TVX")}));
        EXPECT_FALSE(m_backend->Sql("REPLACE INTO events SELECT id, time_utc, 'boss', host, run_id,"
                                    " run_sha256, kind, detail, previous_hash, hash FROM events"));
        EXPECT_FALSE(m_backend->Sql("INSERT OR REPLACE INTO runs SELECT * FROM runs"));
        // The same bytes under a new number: left alone, as adding them again would.
        EXPECT_TRUE(m_backend->Sql(
            "INSERT OR REPLACE INTO runs (sha256, logger_name, period_sec, sample_count, unit,"
            " time_above_sec, time_below_sec, excursion_count, added_at, added_by,"
            " added_on_host, source_path) SELECT sha256, 'forged', 1, 1, 0, 0, 0, 0, 'x', 'x',"
            " 'x', 'x' FROM runs"));
    } else {
        for (const char* table : {"events", "run_bytes", "runs"}) {
            // On PostgreSQL, TRUNCATE of each guarded table is refused, even with CASCADE.
            EXPECT_FALSE(m_backend->Sql(QString("TRUNCATE %1 CASCADE").arg(table))) << table;
        }
    }
    const auto kept = archive->Bytes(1);
    ASSERT_TRUE(kept.Ok()) << kept.error->message;
    // After all the refused statements, the stored bytes are exactly what was added.
    EXPECT_EQ(*kept.value, bytes);
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok());
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
    EXPECT_EQ(report.value->runsChecked, 1);

    // A run's place may be changed by anyone who may write, but only with an event.
    EXPECT_TRUE(m_backend->Sql("UPDATE runs SET place = 'allowed'"));
    const auto changed = archive->Verify();
    ASSERT_TRUE(changed.Ok());
    EXPECT_EQ(changed.value->firstBrokenRun, 1) << changed.value->detail;
}

TEST_P(ArchiveChainTest, AnOlderArchiveIsMigratedInPlace) {
    const SqlDialect dialect = IsSqlite() ? SqlDialect::Sqlite : SqlDialect::Postgres;
    const auto bytes = RunBytes("Камера Север", 3);
    // A version 1 schema is built directly, and one run with its bytes is written by hand as that
    // version stored them.
    ASSERT_TRUE(WithDatabase(m_backend->Location(), [&](QSqlDatabase& db) {
        const auto failed = UpgradeArchiveSchema(db, dialect, 0, 1);
        EXPECT_FALSE(failed) << failed->toStdString();
        QSqlQuery insert(db);
        insert.prepare("INSERT INTO runs (sha256, logger_name, place, period_sec,"
                       " sample_count, unit, time_above_sec, time_below_sec, excursion_count,"
                       " added_at, added_by, added_on_host, source_path) VALUES"
                       " (?, 'Камера Север', 'Полка ВЕРХ', 60, 3, 0, 0, 0, 0, 't',"
                       " 'u', 'h', '/p')");
        insert.addBindValue(QString::fromStdString(Sha256Hex(bytes)));
        if (!insert.exec()) {
            return false;
        }
        // Only one run exists, so the bytes go to that run.
        insert.prepare("INSERT INTO run_bytes (run_id, bytes) SELECT id, ? FROM runs");
        insert.addBindValue(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
        return insert.exec();
    }));
    // On a server the archive is upgraded only by an explicit Upgrade setup, which reports that it
    // started from version 1; on SQLite opening the archive is enough.
    if (!IsSqlite()) {
        // A shared archive is migrated only at its owner's word.
        const auto upgraded =
            Archive::SetUp(m_backend->Location(), TestActor(), ArchiveSetupKind::Upgrade);
        ASSERT_TRUE(upgraded.Ok()) << upgraded.error->message;
        EXPECT_EQ(upgraded.value->fromVersion, 1);
    }
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    RunFilter filter;
    // Lower-case search terms must find "Север" and "ВЕРХ" in the migrated row.
    filter.loggerContains = "север";
    filter.placeContains = "верх";
    const auto listed = archive->List(filter);
    ASSERT_TRUE(listed.Ok()) << listed.error->message;
    ASSERT_EQ(listed.value->size(), 1U);
    EXPECT_EQ(listed.value->front().loggerName, "Камера Север");
    const auto stored = archive->Bytes(listed.value->front().id);
    ASSERT_TRUE(stored.Ok()) << stored.error->message;
    EXPECT_EQ(*stored.value, bytes);
    ASSERT_TRUE(RunSql(m_backend->Location(),
                       {"SELECT 1 FROM archive_meta WHERE key = 'schema_version' AND value = '" +
                        QString::number(kArchiveSchemaVersion) + "'"}));
    // Adding a run works once the archive has been migrated.
    EXPECT_TRUE(archive->Add(RunBytes("New", 3), "/n.rec0").Ok());
}

// An archive that the program before version 3 made: its runs are taken as computed by the first
// statistics rules, it gains the new guards, and it verifies whole.
TEST_P(ArchiveChainTest, AVersionTwoArchiveMigratesAndVerifiesWhole) {
    {
        // The archive is closed at the end of the block, before its schema is taken back to
        // version 2.
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        AddRun(*archive, RunBytes("A", 30, 1, 70));
        ASSERT_TRUE(archive->SetPlace(1, "Камера 1").Ok());
    }
    const SqlDialect dialect = IsSqlite() ? SqlDialect::Sqlite : SqlDialect::Postgres;
    QStringList backToTwo;
    // Guards present in version 3 but not in version 2 are dropped; on PostgreSQL the table comes
    // from the part of the name before "_no_", for example events_no_update on events.
    for (const ArchiveGuard& guard : ArchiveGuards(dialect, 3)) {
        if (std::ranges::none_of(ArchiveGuards(dialect, 2),
                                 [&](const ArchiveGuard& g) { return g.name == guard.name; })) {
            backToTwo << "DROP TRIGGER " + guard.name +
                             (IsSqlite() ? "" : " ON " + guard.name.section("_no_", 0, 0));
        }
    }
    // Version 3 adds exactly three guards compared with version 2.
    ASSERT_EQ(backToTwo.size(), 3);
    backToTwo << "ALTER TABLE runs DROP COLUMN stats_version"
              << "UPDATE archive_meta SET value = '2' WHERE key = 'schema_version'";
    if (!IsSqlite()) {
        // Version 2 had no functions of its own on a server.
        backToTwo << "DO $$ DECLARE f regprocedure; BEGIN FOR f IN SELECT oid::regprocedure"
                     " FROM pg_proc WHERE proname LIKE 'termix\\_%' AND proname <>"
                     " 'termix_archive_refuse' AND pronamespace = current_schema()::regnamespace"
                     " LOOP EXECUTE 'DROP FUNCTION ' || f; END LOOP; END $$";
    }
    ASSERT_TRUE(RunSql(m_backend->Location(), backToTwo));
    if (!IsSqlite()) {
        // A server's archive is migrated by its owner's word alone.
        const auto upgraded =
            Archive::SetUp(m_backend->Location(), TestActor(), ArchiveSetupKind::Upgrade);
        ASSERT_TRUE(upgraded.Ok()) << upgraded.error->message;
    }

    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // Once migrated, run 1 counts as computed under the first statistics rules.
    EXPECT_TRUE(RunSql(m_backend->Location(), {"SELECT stats_version FROM runs WHERE id = 1"
                                               " AND stats_version = 1"}));
    AddRun(*archive, RunBytes("B", 30));
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok()) << report.error->message;
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
    EXPECT_TRUE(report.value->olderRules.empty());
}

// Rules that a later version changed: the mean is half a degree higher by version 2. Figures
// of version 1 are no damage; figures nobody's rules give are.
TEST_P(ArchiveChainTest, FiguresOfOlderRulesAreToldFromForgedOnes) {
    // Test rules: version 2 gives a mean half a degree above version 1, and any other version
    // gives nothing, so figures no version produces cannot be matched.
    StatsRules rules;
    rules.current = 2;
    rules.compute = [](const Recording& recording, int version) -> std::optional<ArchivedRun> {
        ArchivedRun run = RunColumns(recording);
        if (version == 2 && run.mean) {
            *run.mean += 0.5;
        }
        return version == 1 || version == 2 ? std::optional(run) : std::nullopt;
    };
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    AddRun(*archive, RunBytes("A", 30));
    AddRun(*archive, RunBytes("B", 30, 2));
    AddRun(*archive, RunBytes("C", 30, 3));
    const double mean = *archive->Find(3).value->mean;
    // Run 2 as version 2 computes it; run 3 claims version 2 but holds version 1's figures.
    ASSERT_TRUE(m_backend->Tamper(
        {"UPDATE runs SET stats_version = 2, mean_temp = mean_temp + 0.5 WHERE id = 2",
         "UPDATE runs SET stats_version = 2 WHERE id = 3"}));
    // Verification runs on a connection of its own and is given these rules; a failed run yields
    // an empty report.
    const auto verify = [&] {
        ArchiveResult<VerifyReport> result;
        EXPECT_TRUE(WithDatabase(m_backend->Location(), [&](QSqlDatabase& db) {
            result = VerifyArchive(db, IsSqlite() ? SqlDialect::Sqlite : SqlDialect::Postgres,
                                   archive->DisplayName(), rules);
            return result.Ok();
        }));
        return result.Ok() ? *result.value : VerifyReport{};
    };
    const VerifyReport report = verify();
    // Run 3 claims version 2 but holds version 1's figures, so it is broken; run 1 is listed only
    // as computed under older rules.
    EXPECT_EQ(report.firstBrokenRun, 3) << report.detail;
    EXPECT_EQ(report.olderRules, std::vector<std::int64_t>{1}) << report.detail;

    ASSERT_TRUE(m_backend->Tamper({"UPDATE runs SET stats_version = 1 WHERE id = 3"}));
    const VerifyReport older = verify();
    // With run 3 marked as version 1 its figures match, so the archive is whole and runs 1 and 3
    // are both listed under older rules.
    EXPECT_TRUE(older.Whole()) << older.detail;
    EXPECT_EQ(older.olderRules, (std::vector<std::int64_t>{1, 3}));

    // A mean three degrees off matches no version of the rules, so run 3 is broken and the report
    // names the column.
    ASSERT_TRUE(m_backend->Tamper({"UPDATE runs SET mean_temp = ? WHERE id = 3"}, {mean + 3.0}));
    const VerifyReport forged = verify();
    EXPECT_EQ(forged.firstBrokenRun, 3) << forged.detail;
    EXPECT_NE(forged.detail.find("mean_temp"), std::string::npos) << forged.detail;
}

// Everything a reader of the archive is shown, as text: every run, every event but its number
// (which no event vouches for), every run's bytes.
std::string Everything(Archive& archive) {
    std::ostringstream out;
    // Seventeen significant digits let every double print back as itself, so a changed bit in a
    // figure changes the text.
    out << std::setprecision(17);
    // A missing optional value is written as "-", so it is never confused with a value that is
    // present.
    const auto text = [](const auto& value) {
        std::ostringstream one;
        one << std::setprecision(17);
        if (value) {
            one << *value;
        } else {
            one << "-";
        }
        return one.str();
    };
    const auto runs = archive.List({});
    const auto log = archive.Log(std::nullopt);
    if (!runs.Ok() || !log.Ok()) {
        // On failure the error message is returned instead, and the comparison with the earlier
        // text then fails.
        return (runs.Ok() ? log.error : runs.error)->message;
    }
    for (const ArchivedRun& r : *runs.value) {
        out << r.id << '|' << r.sha256 << '|' << r.loggerName << '|' << r.place << '|'
            << text(r.firstSampleTime) << '|' << text(r.lastSampleTime) << '|' << r.periodSec << '|'
            << r.sampleCount << '|' << r.unit << '|' << text(r.lowLimit) << '|' << text(r.highLimit)
            << '|' << text(r.min) << '|' << text(r.max) << '|' << text(r.mean) << '|' << text(r.mkt)
            << '|' << r.timeAboveSec << '|' << r.timeBelowSec << '|' << r.excursionCount << '|'
            << text(r.firstAlarmTime) << '|' << r.addedAtUtc << '|' << r.addedBy << '|'
            << r.addedOnHost << '|' << r.sourcePath << '|' << archive.Bytes(r.id).Ok() << '\n';
    }
    for (const ArchiveEvent& e : *log.value) {
        // The event number is left out; the time, user, host, run, kind, detail and hash are
        // written.
        out << e.timeUtc << '|' << e.user << '|' << e.host << '|' << text(e.runId) << '|'
            << static_cast<int>(e.kind) << '|' << e.detail << '|' << e.hash << '\n';
    }
    return out.str();
}

// One bit flipped anywhere in the file: verify calls the archive whole only when everything it
// shows reads as before.
TEST(ArchiveSqliteFile, ABitFlippedAnywhereIsFoundOrChangesNothing) {
    TempDir dir;
    const auto pristine = *ParseArchiveLocation((dir / "pristine.sqlite").string());
    std::string before;
    {
        auto opened = Archive::Open(pristine, TestActor(), ArchiveOpenMode::CreateIfMissing);
        ASSERT_TRUE(opened.Ok()) << opened.error->message;
        Archive& archive = **opened.value;
        ASSERT_TRUE(archive.Add(RunBytes("Камера 1", 40, 1, 60), "/a.rec0").Ok());
        ASSERT_TRUE(archive.Add(RunBytes("Камера 2", 40, 2), "/b.rec0").Ok());
        ASSERT_TRUE(archive.SetPlace(1, "Полка 3").Ok());
        ASSERT_TRUE(archive.Note(ArchiveEventKind::Printed, 2, "/p.pdf").Ok());
        before = Everything(archive);
    } // closing the last connection folds the write-ahead log into the file
    const std::vector<unsigned char> bytes = ReadAll(pristine.sqlitePath);
    // A fixed seed makes the 200 flipped bits the same on every run.
    std::mt19937 random(25);
    for (int i = 0; i < 200; ++i) {
        std::vector<unsigned char> changed = bytes;
        // The bit index covers the whole file: bit 8195, for example, is bit 3 of byte 1024.
        const std::size_t bit = random() % (changed.size() * 8);
        changed[bit / 8] = static_cast<unsigned char>(changed[bit / 8] ^ (1U << (bit % 8)));
        const auto where = *ParseArchiveLocation((dir / ("flip.sqlite")).string());
        // Write-ahead and shared-memory files left by the previous trial are removed, so only the
        // changed file is opened.
        std::filesystem::remove(where.sqlitePath + "-wal");
        std::filesystem::remove(where.sqlitePath + "-shm");
        WriteAll(where.sqlitePath, changed);
        // Opening without creating; a file that will not open is skipped, because nothing is then
        // shown from it.
        auto opened = Archive::Open(where, TestActor());
        if (!opened.Ok()) {
            continue;
        }
        const auto report = (*opened.value)->Verify();
        if (report.Ok() && report.value->Whole()) {
            // When verify calls the file whole, everything a reader sees must match the pristine
            // archive.
            EXPECT_EQ(Everything(**opened.value), before) << "bit " << bit;
        }
    }
}

// Listing reads the runs table alone: it must stay small however large the runs are.
TEST_P(ArchiveChainTest, ARunsBytesAreKeptApartFromWhatListingReads) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    constexpr int kRuns = 4;
    // Four runs of 32767 two-byte samples make 4 × 2 × 32767 = 262136 bytes of samples.
    constexpr int kFullRun = 32767;
    std::mt19937 noise(1); // samples no back end can compress
    for (int i = 0; i < kRuns; ++i) {
        Recording run;
        run.config = ConfigBuilder()
                         .Name("Камера " + std::to_string(i))
                         .Count(kFullRun)
                         .Points(kFullRun)
                         .Period(60);
        for (int s = 0; s < kFullRun; ++s) {
            run.samples.push_back(static_cast<std::int16_t>(noise() % 400));
        }
        AddRun(*archive, EncodeRecording(run));
    }
    // Bytes on disk of each table, with PostgreSQL's out-of-line storage of it.
    const QString sizeOf = IsSqlite() ? "SELECT sum(pgsize) FROM dbstat WHERE name = '%1'"
                                      : "SELECT pg_table_size('%1')";
    const auto tableSize = [&](const QString& table) {
        qlonglong size = -1;
        EXPECT_TRUE(WithDatabase(m_backend->Location(), [&](QSqlDatabase& db) {
            QSqlQuery query(db);
            if (!query.exec(sizeOf.arg(table)) || !query.next()) {
                ADD_FAILURE() << query.lastError().text().toStdString();
                return false;
            }
            size = query.value(0).toLongLong();
            return true;
        }));
        return size;
    };
    const qlonglong allBytes = qlonglong{kRuns} * 2 * kFullRun;
    // The runs table must stay under one eighth of the sample bytes, 32767 bytes, while the bytes
    // table holds at least all of them.
    EXPECT_LT(tableSize("runs"), allBytes / 8);
    EXPECT_GE(tableSize("run_bytes"), allBytes);
    RunFilter filter;
    // Listing must still find one run by its logger name and report the full sample count.
    filter.loggerContains = "камера 2";
    const auto listed = archive->List(filter);
    ASSERT_TRUE(listed.Ok()) << listed.error->message;
    ASSERT_EQ(listed.value->size(), 1U);
    EXPECT_EQ(listed.value->front().sampleCount, kFullRun);
}

TEST_P(ArchiveChainTest, ArchivesOnSeveralThreadsLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kRunsEach = 8;
    ASSERT_TRUE(OpenArchive()); // made once, so the threads race over adding, not making
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread opens its own archive and, on each pass, adds one run of its own and the
        // same shared run; failures go to the thread's own slot.
        threads.emplace_back([&, t] {
            auto opened = Archive::Open(m_backend->Location(), TestActor("t" + std::to_string(t)));
            if (!opened.Ok()) {
                failures[t] = opened.error->message;
                return;
            }
            for (int i = 0; i < kRunsEach; ++i) {
                // Starting values t × 100 + i with i below 8 differ for every thread and pass, so
                // all 32 runs of their own are distinct.
                const auto own = (*opened.value)->Add(RunBytes("T", 10, 1, t * 100 + i), "/o");
                const auto shared = (*opened.value)->Add(RunBytes("Shared", 10, 2), "/s");
                if (!own.Ok() || !shared.Ok()) {
                    failures[t] = (own.Ok() ? shared : own).error->message;
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& failure : failures) {
        EXPECT_EQ(failure, "");
    }
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    // 32 runs of the threads' own plus the shared run stored once give 33.
    EXPECT_EQ(archive->List({}).value->size(), static_cast<std::size_t>(kThreads * kRunsEach + 1));
    // Every add logs an event, even when the bytes were already there: 2 × 4 × 8 = 64 events.
    EXPECT_EQ(archive->Log(std::nullopt).value->size(),
              static_cast<std::size_t>(2 * kThreads * kRunsEach));
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok());
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
}

// The suite runs once on SQLite and once on PostgreSQL, with test names ending in the back end's
// name.
TERMIX_ON_BOTH_BACKENDS(ArchiveChainTest);

} // namespace
