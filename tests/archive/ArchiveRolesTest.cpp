// SPDX-License-Identifier: GPL-3.0-or-later
// A team's archive on PostgreSQL: each role, on a connection of its own, can do its share and
// nothing more, and only the owner migrates it.
#include "ArchiveBackends.h"
#include "archive/ArchiveSchema.h"
#include "platform/Sha256.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <cstdlib>

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Copies the run bytes into a QByteArray so they can be bound as a query parameter in RunSql.
QByteArray Blob(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The procedure the README gives an administrator: an owner of the database, the groups
// made by postgres, the set-up run by the owner, and one login role of each kind.
class ArchiveRolesTest : public ::testing::Test {
protected:
    // Skips every test when the backend reports why PostgreSQL is unavailable. Login role names
    // are built from the backend's database name. The owner login role is given the database. The
    // two NOLOGIN groups are shared by every test, so their creation swallows duplicate_object and
    // unique_violation and may run again. Each login role joins its group.
    void SetUp() override {
        m_backend = std::make_unique<ArchiveBackend>(ArchiveBackend::Kind::Postgres);
        if (!m_backend->Unavailable().empty()) {
            GTEST_SKIP() << m_backend->Unavailable();
        }
        const std::string db = m_backend->Location().database;
        m_owner = As(db + "_owner");
        m_clerk = As(db + "_clerk");
        m_auditor = As(db + "_auditor");
        const QString owner = Q(m_owner.user);
        ASSERT_TRUE(RunSql(m_backend->Location(),
                           {"CREATE ROLE " + owner + " LOGIN",
                            "ALTER DATABASE " + Q(db) + " OWNER TO " + owner,
                            "DO $$ BEGIN CREATE ROLE termix_clerk NOLOGIN; EXCEPTION WHEN"
                            " duplicate_object OR unique_violation THEN NULL; END $$",
                            "DO $$ BEGIN CREATE ROLE termix_auditor NOLOGIN; EXCEPTION WHEN"
                            " duplicate_object OR unique_violation THEN NULL; END $$",
                            "CREATE ROLE " + Q(m_clerk.user) + " LOGIN IN ROLE termix_clerk",
                            "CREATE ROLE " + Q(m_auditor.user) + " LOGIN IN ROLE termix_auditor"}));
        // Set only after every statement above succeeded; TearDown drops roles only when this is
        // true.
        m_rolesMade = true;
    }

    void TearDown() override {
        if (!m_rolesMade) {
            return;
        }
        ArchiveLocation admin = m_backend->Location();
        // Connects through the database named in the environment URI, because the per-test
        // database goes away with m_backend.
        admin.database = ParseArchiveLocation(std::getenv("TERMIX_TEST_PG_URI"))->database;
        m_backend.reset(); // the database goes first: the owner's objects go with it
        RunSql(admin, {"DROP ROLE " + Q(m_clerk.user), "DROP ROLE " + Q(m_auditor.user),
                       "DROP ROLE " + Q(m_owner.user)});
    }

    // Same server, database and options as the backend, with only the user name replaced.
    ArchiveLocation As(const std::string& user) const {
        ArchiveLocation where = m_backend->Location();
        where.user = user;
        return where;
    }

    // Records a test failure instead of aborting, so callers can ASSERT on the null it returns.
    std::unique_ptr<Archive> Open(const ArchiveLocation& where,
                                  ArchiveActor actor = TestActor("boss")) {
        auto opened = Archive::Open(where, std::move(actor));
        EXPECT_TRUE(opened.Ok()) << opened.error->message;
        return opened.Ok() ? std::move(*opened.value) : nullptr;
    }

    // A first set-up on an empty database must report a migration from version 0 to the current
    // schema version.
    void SetUpAsOwner() {
        const auto done = Archive::SetUp(m_owner, TestActor(), ArchiveSetupKind::SetUp);
        ASSERT_TRUE(done.Ok()) << done.error->message;
        EXPECT_EQ(done.value->fromVersion, 0);
        EXPECT_EQ(done.value->toVersion, kArchiveSchemaVersion);
    }

    std::unique_ptr<ArchiveBackend> m_backend;
    ArchiveLocation m_owner;
    ArchiveLocation m_clerk;
    ArchiveLocation m_auditor;
    bool m_rolesMade = false;
};

// The run is credited to the clerk's login role rather than the actor name "boss", while the host
// comes from the actor. Adding the same bytes again reports alreadyThere. Ids past the only run
// give NotFound for both SetPlace and Note.
TEST_F(ArchiveRolesTest, AClerkAddsAndAnnotatesUnderItsOwnLogin) {
    SetUpAsOwner();
    auto archive = Open(m_clerk, TestActor("boss"));
    ASSERT_TRUE(archive);
    const auto added = archive->Add(RunBytes("Камера 3", 40), "/runs/k3.rec0");
    ASSERT_TRUE(added.Ok()) << added.error->message;
    const std::int64_t id = added.value->runId;
    ASSERT_TRUE(archive->Add(RunBytes("Камера 3", 40), "/again.rec0").value->alreadyThere);
    const auto placed = archive->SetPlace(id, "Полка «2», ряд 3");
    ASSERT_TRUE(placed.Ok()) << placed.error->message;
    const auto noted = archive->Note(ArchiveEventKind::Exported, id, "/tmp/отчёт.pdf");
    ASSERT_TRUE(noted.Ok()) << noted.error->message;
    EXPECT_EQ(archive->SetPlace(id + 9, "x").error->kind, ArchiveErrorKind::NotFound);
    EXPECT_EQ(archive->Note(ArchiveEventKind::Printed, id + 9, "x").error->kind,
              ArchiveErrorKind::NotFound);

    const auto run = archive->Find(id);
    ASSERT_TRUE(run.Ok());
    EXPECT_EQ(run.value->addedBy, m_clerk.user);
    EXPECT_EQ(run.value->addedOnHost, "bench-host");
    EXPECT_EQ(run.value->place, "Полка «2», ряд 3");
    const auto log = archive->Log(std::nullopt);
    ASSERT_TRUE(log.Ok());
    // Four events, all under the clerk's login, each stamped by the server in UTC.
    ASSERT_EQ(log.value->size(), 4U);
    for (const ArchiveEvent& event : *log.value) {
        EXPECT_EQ(event.user, m_clerk.user);
        // The server's clock, in UTC.
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")
                        .match(Q(event.timeUtc))
                        .hasMatch())
            << event.timeUtc;
    }
    // The third event is the place change, written as old → new in «», with the old place empty.
    EXPECT_EQ((*log.value)[2].detail, "«» → «Полка «2», ряд 3»");
    // The server's hashes are the program's: the chain checks out to the last event.
    const auto report = archive->Verify();
    ASSERT_TRUE(report.Ok()) << report.error->message;
    EXPECT_TRUE(report.value->Whole()) << report.value->detail;
}

// Each statement below, run directly on the clerk's connection, must fail. They edit meta rows or
// runs, insert or wipe events and bytes, call the chain's inner functions, create objects, shadow
// sha256, or switch to the auditor group.
TEST_F(ArchiveRolesTest, AClerksConnectionForgesNothing) {
    SetUpAsOwner();
    auto archive = Open(m_clerk);
    ASSERT_TRUE(archive);
    const std::int64_t id = archive->Add(RunBytes("A", 30), "/a.rec0").value->runId;
    const char* refused[] = {
        "UPDATE archive_meta SET value = '99' WHERE key = 'schema_version'",
        "UPDATE archive_meta SET value = repeat('0', 64) WHERE key = 'chain_head'",
        "INSERT INTO archive_meta (key, value) VALUES ('min_reader_version', '99')",
        "UPDATE runs SET place = 'elsewhere' WHERE id = 1",
        "UPDATE runs SET max_temp = 7.9, excursion_count = 0",
        "INSERT INTO events (time_utc, user_name, host, run_id, run_sha256, kind, detail,"
        " previous_hash, hash) SELECT '2024-01-01T00:00:00Z', 'boss', 'boss-pc', id, sha256,"
        " 'exported', '/x.pdf', '', '' FROM runs",
        "DELETE FROM run_bytes",
        "TRUNCATE events",
        "SELECT termix_append_event(1, 'exported', '/x.pdf', 'boss-pc', '2024-01-01T00:00:00Z')",
        "SELECT termix_lock_chain()",
        "SELECT termix_note('added', 1, 'forged', 'boss-pc')",
        "SELECT termix_note('place', 1, 'forged', 'boss-pc')",
        "CREATE TABLE runs_copy (id INTEGER)",
        "CREATE FUNCTION sha256(text) RETURNS text LANGUAGE sql AS 'SELECT 1::text'",
        "SET ROLE termix_auditor; UPDATE runs SET place = 'x'",
    };
    for (const char* sql : refused) {
        EXPECT_FALSE(RunSql(m_clerk, {sql}, {}, true)) << sql;
    }
    // Through the archive's own function, a client's names for who, when and which bytes are
    // not asked for.
    const auto bytes = RunBytes("B", 12);
    // The forged JSON supplies id, sha256, place, added_by, added_at and source_path. The
    // auditor's query then shows the server replaced all of them: the id is not 99, the hash is of
    // the bound bytes, the place is empty, the adder is the clerk's login, and the path is the
    // function's argument.
    ASSERT_TRUE(RunSql(m_clerk,
                       {"SELECT * FROM termix_add_run(?, CAST(? AS jsonb), 'pc', '/b.rec0')"},
                       {Blob(bytes),
                        R"({"id": 99, "sha256": "00", "place": "forged", "added_by": "boss",
                            "added_at": "2015-01-01T00:00:00Z", "source_path": "/boss",
                            "logger_name": "B", "logger_fold": "b", "period_sec": 60,
                            "sample_count": 12, "unit": 0, "time_above_sec": 0,
                            "time_below_sec": 0, "excursion_count": 0})"}));
    ASSERT_TRUE(WithDatabase(m_auditor, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec("SELECT id, sha256, place, added_by, added_at, source_path"
                               " FROM runs WHERE logger_name = 'B'"));
        EXPECT_TRUE(query.next());
        EXPECT_NE(query.value(0).toLongLong(), 99);
        EXPECT_EQ(query.value(1).toString().toStdString(), Sha256Hex(bytes));
        EXPECT_EQ(query.value(2).toString(), "");
        EXPECT_EQ(query.value(3).toString().toStdString(), m_clerk.user);
        EXPECT_NE(query.value(4).toString(), "2015-01-01T00:00:00Z");
        EXPECT_EQ(query.value(5).toString(), "/b.rec0");
        return true;
    }));

    // The owner still sees an empty place, so the refused UPDATE changed nothing, and
    // schema_version still holds the current version.
    auto owners = Open(m_owner);
    ASSERT_TRUE(owners);
    EXPECT_EQ(owners->Find(id).value->place, "");
    ASSERT_TRUE(RunSql(m_owner, {"SELECT 1 FROM archive_meta WHERE key = 'schema_version'"
                                 " AND value = '" +
                                 QString::number(kArchiveSchemaVersion) + "'"}));
    // Figures the function cannot check against the bytes are verify's: the clerk's missing
    // ones show there, and the chain stays whole.
    const auto report = owners->Verify();
    ASSERT_TRUE(report.Ok()) << report.error->message;
    // The run added through the raw function has the next id and fails on max_temp, which its JSON
    // set to 0. The event chain holds one event per add, two in all, and stays whole.
    EXPECT_EQ(report.value->firstBrokenRun, id + 1) << report.value->detail;
    EXPECT_NE(report.value->detail.find("max_temp"), std::string::npos) << report.value->detail;
    EXPECT_EQ(report.value->firstBrokenEvent, std::nullopt) << report.value->detail;
    EXPECT_EQ(report.value->eventsChecked, 2);
}

// An auditor can list, fetch bytes, read the log and verify. Every write through the archive
// reports ReadOnly, and direct SQL writes fail. The owner's log still shows only the clerk's one
// event.
TEST_F(ArchiveRolesTest, AnAuditorOnlyReads) {
    SetUpAsOwner();
    const auto bytes = RunBytes("A", 30);
    const std::int64_t id = Open(m_clerk)->Add(bytes, "/a.rec0").value->runId;
    auto archive = Open(m_auditor);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->List({}).value->size(), 1U);
    EXPECT_EQ(*archive->Bytes(id).value, bytes);
    EXPECT_EQ(archive->Log(id).value->size(), 1U);
    EXPECT_TRUE(archive->Verify().value->Whole());
    EXPECT_EQ(archive->Add(RunBytes("B", 30), "/b.rec0").error->kind, ArchiveErrorKind::ReadOnly);
    EXPECT_EQ(archive->SetPlace(id, "x").error->kind, ArchiveErrorKind::ReadOnly);
    EXPECT_EQ(archive->Note(ArchiveEventKind::Printed, id, "x").error->kind,
              ArchiveErrorKind::ReadOnly);
    for (const char* sql : {"UPDATE runs SET place = 'x'",
                            "INSERT INTO archive_meta VALUES"
                            " ('x', 'y')",
                            "SELECT termix_note('printed', 1, 'x', 'pc')"}) {
        EXPECT_FALSE(RunSql(m_auditor, {sql}, {}, true)) << sql;
    }
    EXPECT_EQ(Open(m_owner)->Log(std::nullopt).value->size(), 1U);
}

// An upgrade of an empty database fails with a message that points to archive setup. A clerk
// cannot set up. After the owner's set-up, a clerk's upgrade fails with a message naming the
// owner's role.
TEST_F(ArchiveRolesTest, OnlyItsOwnerSetsUpOrUpgradesIt) {
    // Nothing to upgrade in an empty database; no one but the owner sets it up.
    const auto nothing = Archive::SetUp(m_owner, TestActor(), ArchiveSetupKind::Upgrade);
    ASSERT_FALSE(nothing.Ok());
    EXPECT_NE(nothing.error->message.find("archive setup"), std::string::npos);
    EXPECT_FALSE(Archive::SetUp(m_clerk, TestActor(), ArchiveSetupKind::SetUp).Ok());
    SetUpAsOwner();
    const auto byClerk = Archive::SetUp(m_clerk, TestActor(), ArchiveSetupKind::Upgrade);
    ASSERT_FALSE(byClerk.Ok());
    EXPECT_NE(byClerk.error->message.find(m_owner.user), std::string::npos);
    // Again by the owner: the rights are given anew, nothing else changes.
    const auto again = Archive::SetUp(m_owner, TestActor(), ArchiveSetupKind::SetUp);
    ASSERT_TRUE(again.Ok()) << again.error->message;
    // A repeated set-up starts from the current version, and the clerk can still add afterwards.
    EXPECT_EQ(again.value->fromVersion, kArchiveSchemaVersion);
    EXPECT_TRUE(Open(m_clerk)->Add(RunBytes("A", 3), "/a.rec0").Ok());
}

// A table a later version adds is read by both groups; no one else reads anything.
TEST_F(ArchiveRolesTest, TheGroupsKeepTheirRightsOverWhatComesLater) {
    // A table the owner creates after set-up is readable by both groups without a new grant. A
    // role in neither group can read no table and call no function.
    SetUpAsOwner();
    ASSERT_TRUE(RunSql(m_owner, {"CREATE TABLE later_table (a INTEGER)"}));
    EXPECT_TRUE(RunSql(m_clerk, {"SELECT * FROM later_table"}));
    EXPECT_TRUE(RunSql(m_auditor, {"SELECT * FROM later_table"}));
    const QString stranger = Q(m_backend->Location().database + "_stranger");
    ASSERT_TRUE(RunSql(m_backend->Location(), {"CREATE ROLE " + stranger + " LOGIN"}));
    for (const char* sql : {"SELECT * FROM runs", "SELECT * FROM later_table",
                            "SELECT * FROM termix_add_run('', '{}', '', '')"}) {
        EXPECT_FALSE(RunSql(As(stranger.toStdString()), {sql}, {}, true)) << sql;
    }
    ArchiveLocation admin = m_backend->Location();
    // DROP OWNED BY also revokes any privileges granted to the stranger, which DROP ROLE requires
    // to be gone.
    RunSql(admin, {"DROP OWNED BY " + stranger, "DROP ROLE " + stranger});
}

TEST_F(ArchiveRolesTest, AnOlderArchiveWaitsForItsOwnersUpgrade) {
    // Migrates an empty database only from version 0 to 2, inside an explicit transaction.
    // UpgradeArchiveSchema returns an error text on failure and nothing on success.
    ASSERT_TRUE(WithDatabase(m_owner, [](QSqlDatabase& db) {
        QSqlQuery(db).exec("BEGIN");
        const auto failed = UpgradeArchiveSchema(db, SqlDialect::Postgres, 0, 2);
        EXPECT_FALSE(failed) << failed->toStdString();
        return QSqlQuery(db).exec("COMMIT");
    }));
    const QString older = "SELECT 1 FROM archive_meta WHERE key = 'schema_version' AND value = '2'";
    {
        // A newer program reads it as it is and leaves it so for the older ones.
        auto archive = Open(m_owner);
        ASSERT_TRUE(archive);
        // The version-2 archive opens and lists, but adding reports ReadOnly with the upgrade
        // command in its message. The schema still reads version 2, so opening migrated nothing.
        EXPECT_TRUE(archive->List({}).value->empty());
        const auto added = archive->Add(RunBytes("A", 3), "/a.rec0");
        ASSERT_FALSE(added.Ok());
        EXPECT_EQ(added.error->kind, ArchiveErrorKind::ReadOnly);
        EXPECT_NE(added.error->message.find("termix-cli archive upgrade"), std::string::npos);
        EXPECT_TRUE(RunSql(m_owner, {older}));
    }
    // The owner's upgrade runs from 2 to the current version, after which the clerk can add.
    const auto upgraded = Archive::SetUp(m_owner, TestActor(), ArchiveSetupKind::Upgrade);
    ASSERT_TRUE(upgraded.Ok()) << upgraded.error->message;
    EXPECT_EQ(upgraded.value->fromVersion, 2);
    EXPECT_EQ(upgraded.value->toVersion, kArchiveSchemaVersion);
    EXPECT_TRUE(Open(m_clerk)->Add(RunBytes("A", 3), "/a.rec0").Ok());
}

} // namespace
