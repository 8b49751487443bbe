// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

// A recording's bytes: the logger's name, and a seed that makes its samples its own.
inline std::vector<std::uint8_t> RunBytes(const std::string& logger, int seed, int count = 60,
                                          CivilDateTime start = {2024, 3, 1, 8, 0, 0}) {
    Recording run;
    run.config = ConfigBuilder()
                     .Points(32000)
                     .Count(static_cast<std::uint32_t>(count))
                     .Period(300)
                     .Stamp(start)
                     .Alarms(2, 8)
                     .Name(logger);
    for (int i = 0; i < count; ++i) {
        run.samples.push_back(static_cast<std::int16_t>(40 + (seed * 7 + i * 3) % 50));
    }
    run.samples[0] = static_cast<std::int16_t>(seed); // no two seeds give the same bytes
    return EncodeRecording(run);
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& b) {
    WriteAll(path, std::vector<unsigned char>(b.begin(), b.end()));
}

// A database of its own on the test server of TERMIX_TEST_PG_URI, dropped at the end: tests
// that run at once never see each other's runs. Empty uri when there is no server.
class PgTestDatabase {
public:
    PgTestDatabase() {
        const char* server = std::getenv("TERMIX_TEST_PG_URI");
        if (server == nullptr || *server == '\0') {
            return;
        }
        m_server = server;
        static std::atomic<int> counter{0};
        m_name = "termix_cli_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        const Ran made = Psql("CREATE DATABASE " + m_name);
        if (made.exitCode != 0) {
            ADD_FAILURE() << "cannot make a database on " << m_server << ": " << made.err;
            m_name.clear();
            return;
        }
        m_uri = m_server.substr(0, m_server.rfind('/') + 1) + m_name;
    }
    ~PgTestDatabase() {
        if (!m_uri.empty()) {
            Psql("DROP DATABASE " + m_name + " WITH (FORCE)");
        }
    }
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    const std::string& Uri() const { return m_uri; }

    // Runs SQL in this database as the server's superuser, behind the archive's back.
    Ran SqlInside(const std::string& sql) const {
        return RunProgramWithin(60, "/usr/bin/psql",
                                {"-X", "-q", "-v", "ON_ERROR_STOP=1", m_uri, "-c", sql});
    }

private:
    Ran Psql(const std::string& sql) const {
        return RunProgramWithin(60, "/usr/bin/psql", {"-X", "-q", m_server, "-c", sql});
    }

    std::string m_server;
    std::string m_name;
    std::string m_uri;
};

#define SKIP_WITHOUT_PG(db)                                                                        \
    if ((db).Uri().empty()) {                                                                      \
        GTEST_SKIP() << "TERMIX_TEST_PG_URI is not set: no PostgreSQL server for this test "       \
                        "(scripts/test.sh starts one)";                                            \
    }
