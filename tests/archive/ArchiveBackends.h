// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "support/TempDir.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// Where a test's archive lives: a file in a fresh folder, or a fresh database on the server
// TERMIX_TEST_PG_URI names, dropped again at the end, so tests never see each other's runs.
class ArchiveBackend {
public:
    enum class Kind { Sqlite, Postgres };
    explicit ArchiveBackend(Kind kind);
    ~ArchiveBackend();
    ArchiveBackend(const ArchiveBackend&) = delete;
    ArchiveBackend& operator=(const ArchiveBackend&) = delete;

    // Empty when the back end can be used; else why the test is skipped.
    const std::string& Unavailable() const { return m_unavailable; }
    const ArchiveLocation& Location() const { return m_location; }
    Kind BackendKind() const { return m_kind; }
    const TempDir& Folder() const { return m_folder; }

    // Raw SQL behind the archive's back, with its guards set aside (as a superuser may); the
    // values are bound to the last statement.
    bool Tamper(const QStringList& statements, const QVariantList& values = {});
    // Raw SQL as any other client would send it: the guards hold.
    bool Sql(const QString& sql, const QVariantList& values = {});

private:
    Kind m_kind;
    TempDir m_folder;
    ArchiveLocation m_location;
    std::string m_unavailable;
    std::string m_adminDatabase;
};

inline const char* BackendName(ArchiveBackend::Kind kind) {
    return kind == ArchiveBackend::Kind::Sqlite ? "Sqlite" : "Postgres";
}

// Runs body on a connection of its own to the database, removed again afterwards.
bool WithDatabase(const ArchiveLocation& where, const std::function<bool(QSqlDatabase&)>& body);

// Runs each statement with the values bound to its placeholders; ADD_FAILURE on the first
// that fails unless expectFailure.
bool RunSql(const ArchiveLocation& where, const QStringList& statements,
            const QVariantList& values = {}, bool expectFailure = false);

// A fixed user, host and clock, so events are what the test expects.
ArchiveActor TestActor(const std::string& user = "tester");

// The bytes of a recording of `count` samples of a logger called `name`, starting at the
// given day, values rising from `firstTenths` by one tenth.
std::vector<std::uint8_t> RunBytes(const std::string& name, int count, int day = 1,
                                   int firstTenths = 20, float low = 2.0F, float high = 8.0F);

// A test run once on each back end, with a fresh archive location.
class ArchiveBackendTest : public ::testing::TestWithParam<ArchiveBackend::Kind> {
protected:
    void SetUp() override {
        m_backend = std::make_unique<ArchiveBackend>(GetParam());
        if (!m_backend->Unavailable().empty()) {
            GTEST_SKIP() << m_backend->Unavailable();
        }
    }

    std::unique_ptr<Archive> OpenArchive(ArchiveActor actor = TestActor()) {
        auto opened = Archive::Open(m_backend->Location(), std::move(actor),
                                    ArchiveOpenMode::CreateIfMissing);
        EXPECT_TRUE(opened.Ok()) << opened.error->message;
        return opened.Ok() ? std::move(*opened.value) : nullptr;
    }

    std::int64_t AddRun(Archive& archive, const std::vector<std::uint8_t>& bytes,
                        const std::string& path = "/runs/a.rec0") {
        const auto added = archive.Add(bytes, path);
        EXPECT_TRUE(added.Ok()) << added.error->message;
        return added.Ok() ? added.value->runId : 0;
    }

    bool IsSqlite() const { return GetParam() == ArchiveBackend::Kind::Sqlite; }

    std::unique_ptr<ArchiveBackend> m_backend;
};

#define TERMIX_ON_BOTH_BACKENDS(suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Backends, suite,                                                                           \
        ::testing::Values(ArchiveBackend::Kind::Sqlite, ArchiveBackend::Kind::Postgres),           \
        [](const auto& info) { return BackendName(info.param); })
