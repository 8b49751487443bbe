// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "archive/Archive.h"
#include "support/TempDir.h"

#include <QString>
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

    // Raw SQL behind the archive's back, with its guards set aside (as a superuser may).
    bool Tamper(const QString& sql);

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

// A fixed user, host and clock, so events are what the test expects.
ArchiveActor TestActor(const std::string& user = "tester");

// The bytes of a recording of `count` samples of a logger called `name`, starting at the
// given day, values rising from `firstTenths` by one tenth.
std::vector<std::uint8_t> RunBytes(const std::string& name, int count, int day = 1,
                                   int firstTenths = 20, float low = 2.0F, float high = 8.0F);
