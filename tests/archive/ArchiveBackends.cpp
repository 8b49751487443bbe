// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveBackends.h"

#include "archive/ArchiveSchema.h"
#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {

// Numbers the test databases made in this process; with the process id this gives each one a name
// of its own.
std::atomic<int> g_databases{0};

} // namespace

bool WithDatabase(const ArchiveLocation& where, const std::function<bool(QSqlDatabase&)>& body) {
    // Each call uses a new connection name, so calls from different threads or nested calls never
    // share a Qt connection.
    static std::atomic<int> connections{0};
    const QString name = QString("archive-test-admin-%1").arg(connections.fetch_add(1));
    bool ok = true;
    {
        const bool sqlite = where.kind == ArchiveLocation::Kind::Sqlite;
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", name);
        if (sqlite) {
            db.setDatabaseName(QString::fromStdString(where.sqlitePath));
        } else {
            db.setHostName(QString::fromStdString(where.host));
            db.setPort(where.port);
            db.setUserName(QString::fromStdString(where.user));
            db.setPassword(QString::fromStdString(where.password));
            db.setDatabaseName(QString::fromStdString(where.database));
        }
        ok = db.open();
        // A connection that fails to open is reported as a test failure, and body is not run.
        if (!ok) {
            ADD_FAILURE() << db.lastError().text().toStdString();
        } else {
            ok = body(db);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool RunSql(const ArchiveLocation& where, const QStringList& statements, const QVariantList& values,
            bool expectFailure) {
    // All statements run on one connection, so a session setting in an early statement still holds
    // for the later ones; the first statement that fails stops the rest.
    return WithDatabase(where, [&](QSqlDatabase& db) {
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            // Statements with nothing to bind are sent as they are: PostgreSQL prepares no
            // CREATE DATABASE.
            const bool bind = sql == statements.back() && !values.isEmpty();
            // Only the last statement is prepared and given the values, in order, one for each
            // placeholder.
            if (bind) {
                query.prepare(sql);
                for (const QVariant& value : values) {
                    query.addBindValue(value);
                }
            }
            if (!(bind ? query.exec() : query.exec(sql))) {
                // When failure is expected, for example a guard refusing, the call still returns
                // false but records no test failure.
                if (!expectFailure) {
                    ADD_FAILURE() << sql.toStdString() << ": "
                                  << query.lastError().text().toStdString();
                }
                return false;
            }
        }
        return true;
    });
}

// SQLite needs only a file in the fixture's own folder; for PostgreSQL a server must be named in
// the environment, and when it is not, the reason is kept so the test is skipped.
ArchiveBackend::ArchiveBackend(Kind kind) : m_kind(kind) {
    if (kind == Kind::Sqlite) {
        m_location.sqlitePath = (m_folder / "archive.sqlite").string();
        return;
    }
    const char* uri = std::getenv("TERMIX_TEST_PG_URI");
    if (uri == nullptr || uri[0] == '\0') {
        m_unavailable = "TERMIX_TEST_PG_URI is not set: no PostgreSQL server to test against";
        return;
    }
    const auto server = ParseArchiveLocation(uri);
    if (!server || server->kind != ArchiveLocation::Kind::Postgres) {
        m_unavailable = std::string("TERMIX_TEST_PG_URI is no postgresql:// URI: ") + uri;
        return;
    }
    m_location = *server;
    m_adminDatabase = server->database;
    // The database name is built from the process id and a counter, for example
    // termix_test_4242_0, so runs in parallel do not collide.
    m_location.database = "termix_test_" + std::to_string(::getpid()) + "_" +
                          std::to_string(g_databases.fetch_add(1));
    // The CREATE runs while connected to the database named in the URI; on failure the admin name
    // is cleared so the destructor drops nothing.
    if (!RunSql(*server,
                {QString("CREATE DATABASE %1").arg(QString::fromStdString(m_location.database))})) {
        m_unavailable = "cannot make a test database on " + server->DisplayName();
        m_adminDatabase.clear();
    }
}

ArchiveBackend::~ArchiveBackend() {
    if (m_kind == Kind::Postgres && !m_adminDatabase.empty()) {
        // The drop connects to the admin database, because PostgreSQL does not drop the database a
        // session is using; FORCE ends any connections still open to it.
        ArchiveLocation admin = m_location;
        admin.database = m_adminDatabase;
        RunSql(admin, {QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                           .arg(QString::fromStdString(m_location.database))});
    }
}

bool ArchiveBackend::Tamper(const QStringList& statements, const QVariantList& values) {
    if (m_kind == Kind::Postgres) {
        // The setting and the statements run in one call and so on one connection; in replica mode
        // ordinary triggers do not fire for that session.
        return RunSql(m_location,
                      QStringList{"SET session_replication_role = replica"} + statements, values);
    }
    // SQLite has no role above the triggers: they are dropped, and made again as they were so
    // that nothing shows but the change itself.
    QStringList aside;
    QStringList back;
    // All guards of the current schema are dropped before the statements and made again from their
    // own SQL afterwards; the second call runs only if the first succeeded.
    for (const ArchiveGuard& guard : ArchiveGuards(SqlDialect::Sqlite, kArchiveSchemaVersion)) {
        aside << "DROP TRIGGER IF EXISTS " + guard.name;
        back << guard.sql;
    }
    return RunSql(m_location, aside + statements, values) && RunSql(m_location, back);
}

bool ArchiveBackend::Sql(const QString& sql, const QVariantList& values) {
    // Failure is expected here, so a guard refusing the statement just returns false and does not
    // fail the test.
    return RunSql(m_location, {sql}, values, true);
}

ArchiveActor TestActor(const std::string& user) {
    ArchiveActor actor;
    actor.user = user;
    actor.host = "bench-host";
    // The clock always gives the same instant, so event times can be compared exactly.
    actor.nowUtc = [] { return std::string("2026-03-01T10:00:00Z"); };
    return actor;
}

std::vector<std::uint8_t> RunBytes(const std::string& name, int count, int day, int firstTenths,
                                   float low, float high) {
    Recording recording;
    recording.config = ConfigBuilder()
                           .Name(name)
                           .Count(static_cast<std::uint32_t>(count))
                           .Points(32000)
                           .Period(60)
                           .Stamp({2025, 3, day, 8, 0, 0})
                           .Delay(0)
                           .Alarms(low, high);
    for (int i = 0; i < count; ++i) {
        recording.samples.push_back(static_cast<std::int16_t>(firstTenths + i % 1000));
    }
    return EncodeRecording(recording);
}
