// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL server that stops answering: the archive gives up within its bound.
#include "ArchiveBackends.h"
#include "support/StoppedProcess.h"

#include <QSqlQuery>
#include <QVariant>
#include <future>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The server process that serves the connection called `application`.
pid_t BackendOf(const ArchiveLocation& where, const std::string& application) {
    // Stays 0 when no connection carries the name, which callers treat as not found through
    // ASSERT_NE.
    pid_t pid = 0;
    WithDatabase(where, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        // pg_stat_activity has a row per server process, and its application_name is the value the
        // client sent when connecting.
        query.prepare("SELECT pid FROM pg_stat_activity WHERE application_name = ?");
        query.addBindValue(QString::fromStdString(application));
        // Only the first matching row is read; two connections with the same name would give
        // either pid.
        if (query.exec() && query.next()) {
            pid = static_cast<pid_t>(query.value(0).toLongLong());
        }
        return true;
    });
    return pid;
}

// The archive is created once here with CreateIfMissing, so the tests' later Open calls without
// that mode find an existing schema.
class ArchiveServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A non-empty Unavailable() is the reason no PostgreSQL backend can be used, and it
        // becomes the skip message.
        if (!m_backend.Unavailable().empty()) {
            GTEST_SKIP() << m_backend.Unavailable();
        }
        auto made =
            Archive::Open(m_backend.Location(), TestActor(), ArchiveOpenMode::CreateIfMissing);
        // The streamed message is evaluated only when the assertion fails, so made.error is
        // dereferenced only when Open has reported an error.
        ASSERT_TRUE(made.Ok()) << made.error->message;
    }

    // The archive's location, its connection named so that the test finds its server process.
    ArchiveLocation Named(const std::string& application, std::chrono::milliseconds answer) {
        // The copy adds an application_name so BackendOf can tell this connection's server process
        // from the fixture's own, and sets the per-answer bound the test exercises.
        ArchiveLocation where = m_backend.Location();
        where.parameters.emplace_back("application_name", application);
        where.limits.answer = answer;
        return where;
    }

    // Opens a fresh connection with the plain location, so neither the test's name nor its bound
    // applies, and checks that the failed add stored no run and left the archive whole.
    void ExpectWholeAndEmpty() {
        auto archive = Archive::Open(m_backend.Location(), TestActor());
        ASSERT_TRUE(archive.Ok()) << archive.error->message;
        EXPECT_TRUE((*archive.value)->List({}).value->empty());
        EXPECT_TRUE((*archive.value)->Verify().value->Whole());
    }

    ArchiveBackend m_backend{ArchiveBackend::Kind::Postgres};
};

TEST_F(ArchiveServerTest, AServerThatStopsAnsweringEndsTheCommandWithinTheBound) {
    // A 300 ms answer bound: the add must give up long before a stopped server could answer.
    const ArchiveLocation where = Named("termix-stalled-add", 300ms);
    auto opened = Archive::Open(where, TestActor());
    ASSERT_TRUE(opened.Ok()) << opened.error->message;
    Archive& archive = **opened.value;
    // Looked up through a separate connection, since the archive's own connection is the one about
    // to be frozen.
    const pid_t server = BackendOf(m_backend.Location(), "termix-stalled-add");
    ASSERT_NE(server, 0);
    {
        // stopped lives only to the end of this block, so ExpectWholeAndEmpty runs after it is
        // destroyed.
        StoppedProcess stopped(server);
        ASSERT_TRUE(stopped.Stopped());
        const auto added = archive.Add(RunBytes("A", 5), "/a.rec0");
        // A true Rescued() is reported as the add having waited for the stopped server rather than
        // ending within its bound.
        EXPECT_FALSE(stopped.Rescued()) << "the add waited for the stopped server";
        ASSERT_FALSE(added.Ok());
        EXPECT_EQ(added.error->kind, ArchiveErrorKind::WriteFailed);
        // connectionLost marks that the connection itself failed, not just the statement.
        EXPECT_TRUE(added.error->connectionLost);
        EXPECT_NE(added.error->message.find("не ответил"), std::string::npos)
            << added.error->message;
        EXPECT_NE(added.error->message.find(where.DisplayName()), std::string::npos);
        // What follows fails at once, saying why, instead of waiting again.
        const auto listed = archive.List({});
        // The archive keeps the lost connection in mind: a later List fails with the same reason
        // instead of waiting on the stopped server again.
        ASSERT_FALSE(listed.Ok());
        EXPECT_TRUE(listed.error->connectionLost);
        EXPECT_NE(listed.error->message.find("не ответил"), std::string::npos);
    }
    ExpectWholeAndEmpty();
}

TEST_F(ArchiveServerTest, AnInterruptEndsAWaitAtOnceAndEveryOneAfter) {
    // A ten-minute bound, so only the interrupt can end the worker's wait within the test's run.
    const ArchiveLocation where = Named("termix-stalled-quit", 10min);
    // openedSignal lets the main thread look up the server process only after the worker's
    // connection exists; stoppedSignal holds the worker back until that process is stopped.
    std::promise<void> openedSignal;
    std::promise<void> stoppedSignal;
    std::shared_future<void> stoppedFuture = stoppedSignal.get_future().share();
    std::optional<ArchiveError> addFailure;
    std::optional<ArchiveError> reopenFailure;
    // The worker writes addFailure and reopenFailure; join() below orders those writes before the
    // main thread reads them.
    std::thread worker([&] {
        auto opened = Archive::Open(where, TestActor());
        // Signalled even when Open fails, so the main thread never blocks on it.
        openedSignal.set_value();
        if (!opened.Ok()) {
            return;
        }
        stoppedFuture.wait();
        addFailure = (*opened.value)->Add(RunBytes("A", 5), "/a.rec0").error;
        // A reopen on the same thread after the interrupt must also fail at once, showing the
        // interrupt holds for every later wait on that thread, not just the current one.
        reopenFailure = Archive::Open(where, TestActor()).error;
    });
    openedSignal.get_future().wait();
    const pid_t server = BackendOf(m_backend.Location(), "termix-stalled-quit");
    ASSERT_NE(server, 0);
    StoppedProcess stopped(server);
    stoppedSignal.set_value();
    // The worker is on its way into the stopped server, or already waiting there.
    InterruptArchiveWaits(worker.get_id());
    // Saved before join(), since a joined std::thread reports a default id.
    const std::thread::id workerId = worker.get_id();
    worker.join();
    // Called with the id that was interrupted, so the interrupt is not left keyed to that id for a
    // later thread.
    ForgetArchiveInterrupt(workerId);
    EXPECT_FALSE(stopped.Rescued()) << "the interrupted add waited for the stopped server";
    ASSERT_TRUE(addFailure);
    EXPECT_TRUE(addFailure->connectionLost);
    // The interrupt's message carries «прервана» rather than the no-answer text of the bound.
    EXPECT_NE(addFailure->message.find("прервана"), std::string::npos) << addFailure->message;
    ASSERT_TRUE(reopenFailure);
    EXPECT_NE(reopenFailure->message.find("прервана"), std::string::npos);
    // Resumed explicitly here before the archive is checked again through a new connection.
    stopped.Resume();
    ExpectWholeAndEmpty();
}

TEST_F(ArchiveServerTest, TheUrisParametersReachLibpqAndItsRefusalNamesNoPassword) {
    // The parameters ride in the URI's query; sslmode=bogus is a value libpq itself refuses.
    auto where = ParseArchiveLocation(m_backend.Location().DisplayName() +
                                      "?sslmode=bogus&application_name=termix");
    ASSERT_TRUE(where);
    where->password = "s3cret";
    const auto opened = Archive::Open(*where, TestActor());
    ASSERT_FALSE(opened.Ok());
    EXPECT_NE(opened.error->message.find("sslmode"), std::string::npos) << opened.error->message;
    // The refusal names the bad parameter but never the password.
    EXPECT_EQ(opened.error->message.find("s3cret"), std::string::npos);

    where = ParseArchiveLocation(m_backend.Location().DisplayName() +
                                 "?sslmode=disable&connect_timeout=2");
    ASSERT_TRUE(where);
    // connect_timeout is read in seconds into limits.connect: 2 becomes 2s.
    EXPECT_EQ(where->limits.connect, 2s);
    const auto plain = Archive::Open(*where, TestActor());
    // With sslmode=disable and a valid timeout the same parameters open normally.
    EXPECT_TRUE(plain.Ok()) << plain.error->message;
}

} // namespace
