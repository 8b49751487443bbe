// SPDX-License-Identifier: GPL-3.0-or-later
// The event chain, what verify finds, the guards, migration and adders at once.
#include "ArchiveBackends.h"
#include "archive/ArchiveSchema.h"
#include "archive/EventChain.h"
#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"

#include <QSqlError>
#include <QSqlQuery>
#include <random>
#include <thread>

namespace {

using ArchiveChainTest = ArchiveBackendTest;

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
    EXPECT_EQ((*log.value)[2].detail, "«» → «Камера 3, полка 2»");
    EXPECT_NE((*log.value)[4].detail.find("/again.rec0"), std::string::npos);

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

TEST_P(ArchiveChainTest, NotesOnlyWhatHasNoChangeOfItsOwn) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    const std::int64_t id = AddRun(*archive, RunBytes("A", 5));
    EXPECT_FALSE(archive->Note(ArchiveEventKind::Added, id, "x").Ok());
    EXPECT_FALSE(archive->Note(ArchiveEventKind::PlaceChanged, id, "x").Ok());
    EXPECT_EQ(archive->Note(ArchiveEventKind::Printed, id + 7, "x").error->kind,
              ArchiveErrorKind::NotFound);
    EXPECT_EQ(archive->SetPlace(id + 7, "x").error->kind, ArchiveErrorKind::NotFound);
    EXPECT_EQ(archive->Log(std::nullopt).value->size(), 1U);
}

// A change made behind the archive's back, and the run and event verify must name.
struct Tampering {
    const char* name;
    QStringList sql;
    bool bindChangedBytes; // the run's bytes with one byte changed are bound to the last
    bool bytesDamaged;     // the broken run's bytes are no longer handed out
    std::optional<std::int64_t> brokenRun;
    std::optional<std::int64_t> brokenEvent;
};

TEST_P(ArchiveChainTest, VerifyNamesTheFirstChangedRunAndEvent) {
    const Tampering cases[] = {
        {"a byte of a run",
         {"UPDATE run_bytes SET bytes = ? WHERE run_id = 2"},
         true,
         true,
         2,
         std::nullopt},
        {"a run and its hash",
         {"UPDATE runs SET sha256 = 'f00d' WHERE id = 2",
          "UPDATE run_bytes SET bytes = ? WHERE run_id = 2"},
         true,
         true,
         2,
         std::nullopt},
        {"a run's bytes taken out",
         {"DELETE FROM run_bytes WHERE run_id = 2"},
         false,
         true,
         2,
         std::nullopt},
        {"an event's detail",
         {"UPDATE events SET detail = '/elsewhere.rec0' WHERE id = 2"},
         false,
         false,
         std::nullopt,
         2},
        {"an event's time",
         {"UPDATE events SET time_utc = '2020-01-01T00:00:00Z' WHERE id = 3"},
         false,
         false,
         std::nullopt,
         3},
        {"an event taken out", {"DELETE FROM events WHERE id = 2"}, false, false, 2, 3},
        {"the last event taken out",
         {"DELETE FROM events WHERE id = 4"},
         false,
         false,
         std::nullopt,
         3},
    };
    for (const Tampering& c : cases) {
        SCOPED_TRACE(c.name);
        m_backend = std::make_unique<ArchiveBackend>(GetParam());
        auto archive = OpenArchive();
        ASSERT_TRUE(archive);
        AddRun(*archive, RunBytes("A", 30));
        const auto bytes = RunBytes("B", 30);
        AddRun(*archive, bytes);
        AddRun(*archive, RunBytes("C", 30));
        ASSERT_TRUE(archive->Note(ArchiveEventKind::Printed, 1, "").Ok());

        QVariantList values;
        if (c.bindChangedBytes) {
            QByteArray changed(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size()));
            changed[100] = static_cast<char>(changed[100] ^ 0x01);
            values << changed;
        }
        ASSERT_TRUE(m_backend->Tamper(c.sql, values));
        const auto report = archive->Verify();
        ASSERT_TRUE(report.Ok()) << report.error->message;
        EXPECT_FALSE(report.value->Whole());
        EXPECT_EQ(report.value->firstBrokenRun, c.brokenRun) << report.value->detail;
        EXPECT_EQ(report.value->firstBrokenEvent, c.brokenEvent) << report.value->detail;
        EXPECT_NE(report.value->detail.find(archive->DisplayName()), std::string::npos);
        if (c.bytesDamaged) {
            const auto stored = archive->Bytes(*c.brokenRun);
            ASSERT_FALSE(stored.Ok());
            EXPECT_EQ(stored.error->kind, ArchiveErrorKind::Damaged);
        }
    }
}

TEST_P(ArchiveChainTest, TheDatabaseRefusesToChangeEventsAndBytes) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    AddRun(*archive, RunBytes("A", 30));
    EXPECT_FALSE(m_backend->Sql("UPDATE events SET detail = 'x'"));
    EXPECT_FALSE(m_backend->Sql("DELETE FROM events"));
    EXPECT_FALSE(m_backend->Sql("UPDATE run_bytes SET bytes = ?", {QByteArray("TVX")}));
    EXPECT_FALSE(m_backend->Sql("DELETE FROM run_bytes"));
    EXPECT_FALSE(m_backend->Sql("UPDATE runs SET sha256 = 'x'"));
    EXPECT_FALSE(m_backend->Sql("UPDATE runs SET id = 7"));
    EXPECT_FALSE(m_backend->Sql("DELETE FROM runs"));
    EXPECT_TRUE(m_backend->Sql("UPDATE runs SET place = 'allowed'"));
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok());
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
}

TEST_P(ArchiveChainTest, AnOlderArchiveIsMigratedInPlace) {
    const SqlDialect dialect = IsSqlite() ? SqlDialect::Sqlite : SqlDialect::Postgres;
    const auto bytes = RunBytes("Камера Север", 3);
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
        insert.prepare("INSERT INTO run_bytes (run_id, bytes) SELECT id, ? FROM runs");
        insert.addBindValue(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qsizetype>(bytes.size())));
        return insert.exec();
    }));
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
    EXPECT_TRUE(archive->Add(RunBytes("New", 3), "/n.rec0").Ok());
}

// Listing reads the runs table alone: it must stay small however large the runs are.
TEST_P(ArchiveChainTest, ARunsBytesAreKeptApartFromWhatListingReads) {
    auto archive = OpenArchive();
    ASSERT_TRUE(archive);
    constexpr int kRuns = 4;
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
    EXPECT_LT(tableSize("runs"), allBytes / 8);
    EXPECT_GE(tableSize("run_bytes"), allBytes);
    RunFilter filter;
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
        threads.emplace_back([&, t] {
            auto opened = Archive::Open(m_backend->Location(), TestActor("t" + std::to_string(t)));
            if (!opened.Ok()) {
                failures[t] = opened.error->message;
                return;
            }
            for (int i = 0; i < kRunsEach; ++i) {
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
    EXPECT_EQ(archive->List({}).value->size(), static_cast<std::size_t>(kThreads * kRunsEach + 1));
    EXPECT_EQ(archive->Log(std::nullopt).value->size(),
              static_cast<std::size_t>(2 * kThreads * kRunsEach));
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok());
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
}

TERMIX_ON_BOTH_BACKENDS(ArchiveChainTest);

} // namespace
