// SPDX-License-Identifier: GPL-3.0-or-later
// The archive window with a PostgreSQL server that keeps it waiting.
#include "ArchiveFixture.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/RunTableModel.h"
#include "download/DownloadFakes.h"
#include "support/RecordingMessageBoxes.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Runs the statements on a connection of its own; false and a failure on the first refused.
bool RunSql(const ArchiveLocation& where, const QStringList& statements) {
    // A static counter gives each call its own Qt connection name, since addDatabase with a name
    // already in use replaces that connection.
    static int connections = 0;
    const QString name = QString("wait-test-%1").arg(++connections);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(Q(where.host));
        db.setPort(where.port);
        db.setUserName(Q(where.user));
        db.setDatabaseName(Q(where.database));
        // A refused connection returns false without reporting a failure; the statements are then
        // skipped.
        ok = db.open();
        for (const QString& sql : statements) {
            QSqlQuery query(db);
            // After the first refused statement ok stays false, so the rest are skipped and only
            // that one is reported.
            if (ok && !query.exec(sql)) {
                ADD_FAILURE() << sql.toStdString() << ": "
                              << query.lastError().text().toStdString();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Another workstation holding every run, so that reading them waits; let go at the end of the
// scope, or on its own after a while so that a test that waits for good still ends (Rescued()).
class HeldRuns {
public:
    explicit HeldRuns(ArchiveLocation where) {
        // The lock is taken on a thread of its own so the test thread stays free to drive the
        // window while it is held.
        m_thread = std::thread([this, where = std::move(where)] {
            const QString name = "wait-test-holder";
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
                db.setHostName(Q(where.host));
                db.setPort(where.port);
                db.setUserName(Q(where.user));
                db.setDatabaseName(Q(where.database));
                QSqlQuery query(db);
                // ACCESS EXCLUSIVE on runs blocks every other session's read of the table until
                // this transaction ends.
                const bool held = db.open() && query.exec("BEGIN") &&
                                  query.exec("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE");
                std::unique_lock lock(m_mutex);
                m_held = held;
                m_ready = true;
                m_wake.notify_all();
                // wait_for returns false when 30 s pass with no Release(); then m_rescued is true
                // and the lock is let go anyway.
                m_rescued = !m_wake.wait_for(lock, 30s, [this] { return m_released; });
                // Unlocked before the rollback so Held() and Release() from the test thread do not
                // block behind it.
                lock.unlock();
                // Rolling back ends the transaction and frees the lock for any reader waiting on
                // it.
                query.exec("ROLLBACK");
                query.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        std::unique_lock lock(m_mutex);
        // The constructor returns only once the holder has tried to lock, so Held() is final
        // straight away.
        m_wake.wait(lock, [this] { return m_ready; });
    }
    // Releasing in the destructor joins the thread, so it never outlives the object.
    ~HeldRuns() { Release(); }
    HeldRuns(const HeldRuns&) = delete;
    HeldRuns& operator=(const HeldRuns&) = delete;

    bool Held() {
        const std::lock_guard lock(m_mutex);
        return m_held;
    }
    // Calling it again is harmless: the flag is simply set once more and a joined thread is not
    // joined twice.
    void Release() {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Joins first so m_rescued is settled; true means the 30 s fallback, not the test, ended the
    // hold.
    bool Rescued() {
        Release();
        return m_rescued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ready = false;
    bool m_held = false;
    bool m_released = false;
    bool m_rescued = false;
    std::thread m_thread;
};

// A database of its own on the server of TERMIX_TEST_PG_URI, holding one run; the window reads
// it through $TERMIX_ARCHIVE.
class ArchiveServerWaitTest : public ArchiveFixture {
protected:
    void SetUp() override {
        const char* uri = std::getenv("TERMIX_TEST_PG_URI");
        if (uri == nullptr || *uri == '\0')
            GTEST_SKIP() << "TERMIX_TEST_PG_URI is not set: no PostgreSQL server to test against";
        const std::optional<ArchiveLocation> server = ParseArchiveLocation(uri);
        ASSERT_TRUE(server);
        m_server = *server;
        m_where = *server;
        // One database per process, e.g. termix_wait_4242 for pid 4242, so concurrent runs on one
        // server do not collide.
        m_where.database = "termix_wait_" + std::to_string(::getpid());
        ASSERT_TRUE(RunSql(m_server, {Q("CREATE DATABASE " + m_where.database)}));
        // Set as soon as the database exists, so TearDown drops it even if a later ASSERT ends
        // SetUp.
        m_made = true;
        auto opened = Archive::Open(m_where, Actor(), ArchiveOpenMode::CreateIfMissing);
        ASSERT_TRUE(opened.Ok()) << opened.error->message;
        const auto added =
            (*opened.value)
                ->Add(EncodeRecording(MakeRun("Склад", {2024, 3, 1, 8, 0, 0}, 5, 40)), "/a.rec0");
        ASSERT_TRUE(added.Ok()) << added.error->message;
    }
    void TearDown() override {
        // The window goes first so it opens no new connection to the database being dropped; WITH
        // (FORCE) ends any connection still open.
        window.reset();
        if (m_made)
            RunSql(m_server, {Q("DROP DATABASE IF EXISTS " + m_where.database + " WITH (FORCE)")});
    }

    std::unique_ptr<ArchiveWindow> MakeWindow(std::chrono::milliseconds answer) {
        ArchiveAccess access = Access();
        // The variable outranks the field, so the window reads this test's database.
        access.variable = [name = m_where.DisplayName()] { return std::optional(name); };
        ServerLimits limits;
        limits.answer = answer;
        limits.lock = 10min; // the client's bound, not the server's, is what is tried here
        access.limits = limits;
        return std::make_unique<ArchiveWindow>(ArchiveWindowServices{access, boxes, saves, nullptr},
                                               nullptr);
    }

    bool Reload(ArchiveWindow& w) {
        QSignalSpy reloaded(&w, &ArchiveWindow::Reloaded);
        w.Reload();
        // count() covers a Reloaded emitted while Reload() ran; otherwise it waits up to 20 s.
        return reloaded.count() > 0 || reloaded.wait(20000);
    }

    // Whether a reading of the archive is waiting for the held runs.
    bool SomeoneWaits() {
        bool waits = false;
        QStringList none;
        static int connections = 0;
        const QString name = QString("wait-test-look-%1").arg(++connections);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName(Q(m_where.host));
            db.setPort(m_where.port);
            db.setUserName(Q(m_where.user));
            db.setDatabaseName(Q(m_where.database));
            QSqlQuery query(db);
            // Any session of this database whose wait_event_type is 'Lock' is blocked on a lock;
            // the holder itself holds it and does not wait.
            waits = db.open() &&
                    query.exec("SELECT 1 FROM pg_stat_activity WHERE datname = current_database()"
                               " AND wait_event_type = 'Lock'") &&
                    query.next();
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return waits;
    }

    ArchiveLocation m_server;
    ArchiveLocation m_where;
    bool m_made = false;
    RecordingMessageBoxes boxes;
    FakeSaveDialog saves;
    std::unique_ptr<ArchiveWindow> window;
};

TEST_F(ArchiveServerWaitTest, AServerThatDoesNotAnswerIsSaidAndTheWindowGoesOn) {
    // A 300 ms answer bound, so the reload must give up on the held table well before the holder's
    // 30 s fallback.
    window = MakeWindow(300ms);
    {
        HeldRuns held(m_where);
        ASSERT_TRUE(held.Held());
        ASSERT_TRUE(Reload(*window));
        // Rescued() joins the holder now; false means the reload finished before the fallback
        // released the lock.
        EXPECT_FALSE(held.Rescued()) << "the window waited for the held runs";
        EXPECT_TRUE(window->StatusText().contains(QString::fromUtf8("не ответил")))
            << window->StatusText().toStdString();
        // A reload that gave up shows no rows rather than stale ones.
        EXPECT_EQ(window->Model().rowCount(), 0);
    }
    // The block has ended and the lock is gone, so the same window now reads the one run.
    ASSERT_TRUE(Reload(*window));
    EXPECT_EQ(window->Model().rowCount(), 1);
    // The socket folder's "%2F" in the name stays as it is.
    EXPECT_EQ(window->StatusText(),
              QString("Архив %1. Записей: 1.").replace("%1", Q(m_where.DisplayName())));
}

TEST_F(ArchiveServerWaitTest, ClosingWhileTheServerDoesNotAnswerWaitsForNothing) {
    // A ten-minute bound: the reload is still waiting when the window is closed.
    window = MakeWindow(10min);
    HeldRuns held(m_where);
    ASSERT_TRUE(held.Held());
    window->Reload();
    // Polls every 20 ms until a reader is seen waiting on the lock, or until loading has ended, in
    // which case the next ASSERT fails.
    while (!SomeoneWaits() && window->IsLoading())
        QTest::qWait(20);
    ASSERT_TRUE(window->IsLoading()) << window->StatusText().toStdString();
    // Destroying the window while its reload waits must not block; a false Rescued() shows it
    // returned before the holder's 30 s fallback.
    window.reset();
    EXPECT_FALSE(held.Rescued()) << "closing waited for the held runs";
}

} // namespace
