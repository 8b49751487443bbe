// SPDX-License-Identifier: GPL-3.0-or-later
// The README's procedure for a team's server, line by line as an administrator would follow it,
// on the test server, and what each role it makes can then do with the real program.
#include "ArchiveTestSupport.h"

#include <fstream>
#include <regex>

namespace {

// Reads the indented code lines of one README section and follows them against the server in
// TERMIX_TEST_PG_URI. Role, database and host names are first swapped for per-process ones, so the
// shared server is not disturbed. Lines starting with "termix-cli " run through the program, and
// lines starting with an upper-case letter run through psql as the superuser; the fixture counts
// both. The test then checks what the alice and bob roles may each do. SetUp skips without a
// server, and TearDown drops the database and roles it named.
constexpr int kGuardSeconds = 120; // a hang becomes a failure; no test waits for it

// The code lines of the README's section on a team's server, in order.
std::vector<std::string> ServerProcedure() {
    std::ifstream readme(TERMIX_README_PATH);
    std::vector<std::string> lines;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        // Every heading toggles the section, so only lines under that exact heading and before the
        // next heading of any level are taken.
        if (line.starts_with("#")) {
            inSection = line == "### A team's archive on PostgreSQL";
            continue;
        }
        // Four leading spaces mark a Markdown code block; the indent is stripped.
        if (inSection && line.starts_with("    ")) {
            lines.push_back(line.substr(4));
        }
    }
    return lines;
}

std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& by) {
    for (const auto& [from, to] : by) {
        // Each key is a regex, which is why the host is written with escaped dots. The word
        // boundaries treat '_' as a word character, so "termix_owner" is not matched inside a
        // longer identifier.
        text = std::regex_replace(text, std::regex("\\b" + from + "\\b"), to);
    }
    return text;
}

class ReadmeServerProcedure : public ::testing::Test {
protected:
    void SetUp() override {
        const char* server = std::getenv("TERMIX_TEST_PG_URI");
        if (server == nullptr || *server == '\0') {
            GTEST_SKIP() << "TERMIX_TEST_PG_URI is not set: no PostgreSQL server to test against";
        }
        m_server = server;
        // The README's names, made this test's own: the server is shared with other tests.
        const std::string unique = "readme_" + std::to_string(::getpid());
        const std::string host =
            m_server.substr(m_server.find('@') + 1, m_server.rfind('/') - m_server.find('@') - 1);
        m_names = {{"termix_owner", unique + "_owner"},
                   {"termix_archive", unique + "_archive"},
                   {"alice", unique + "_alice"},
                   {"bob", unique + "_bob"},
                   {"db\\.example\\.org", host}};
        m_database = unique + "_archive";
        m_roles = {unique + "_alice", unique + "_bob", unique + "_owner"};
        m_alice = Uri(m_roles[0]);
        m_bob = Uri(m_roles[1]);
    }

    void TearDown() override {
        // A skipped SetUp leaves m_server empty, so there is nothing to drop.
        if (m_server.empty()) {
            return;
        }
        // FORCE ends sessions still connected, which would otherwise make the drop fail.
        Psql("DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)");
        for (const std::string& role : m_roles) {
            Psql("DROP ROLE IF EXISTS " + role);
        }
    }

    std::string Uri(const std::string& user) const {
        const std::string afterUser = m_server.substr(m_server.find('@'));
        return "postgresql://" + user + afterUser.substr(0, afterUser.rfind('/') + 1) + m_database;
    }

    // As postgres: the test server's superuser.
    Ran Psql(const std::string& sql) const {
        // -X ignores any psqlrc, and ON_ERROR_STOP turns a failing statement into a nonzero exit
        // code.
        return RunProgramWithin(kGuardSeconds, "/usr/bin/psql",
                                {"-X", "-q", "-v", "ON_ERROR_STOP=1", m_server, "-c", sql});
    }

    Ran Cli(std::vector<std::string> args) const {
        // HOME and XDG paths point into the temporary directory, and TERMIX_ARCHIVE is emptied, so
        // nothing of the machine's user is read.
        return RunProgramWithin(kGuardSeconds, TERMIX_CLI_PATH, args,
                                {"HOME=" + m_dir.Path().string(),
                                 "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
                                 "XDG_DATA_HOME=" + (m_dir / "data").string(), "TERMIX_ARCHIVE="});
    }

    // Each line as its kind of reader takes it: psql runs the SQL, the shell termix-cli.
    void Follow(const std::vector<std::string>& lines) {
        for (const std::string& written : lines) {
            const std::string line = Replaced(written, m_names);
            if (line.starts_with("termix-cli ")) {
                std::vector<std::string> args;
                // Arguments are split on whitespace with no quoting.
                std::istringstream words(line.substr(std::string("termix-cli ").size()));
                for (std::string word; words >> word;) {
                    args.push_back(word);
                }
                const Ran ran = Cli(args);
                EXPECT_EQ(ran.exitCode, 0) << written << "\n" << ran.err;
                ++m_commands;
            } else if (!line.empty() && std::isupper(static_cast<unsigned char>(line[0])) != 0) {
                ASSERT_TRUE(line.ends_with(";")) << written;
                const Ran ran = Psql(line);
                // The groups are the server's: another test may have made them already.
                const bool groupThere = line.starts_with("CREATE ROLE termix_") &&
                                        ran.err.find("already exists") != std::string::npos;
                EXPECT_TRUE(ran.exitCode == 0 || groupThere) << written << "\n" << ran.err;
                ++m_statements;
            }
        }
    }

    TempDir m_dir;
    std::string m_server;
    std::vector<std::pair<std::string, std::string>> m_names;
    std::string m_database;
    std::vector<std::string> m_roles; // alice, bob, the owner
    std::string m_alice;
    std::string m_bob;
    int m_commands = 0;
    int m_statements = 0;
};

TEST_F(ReadmeServerProcedure, RunsAsWrittenAndGivesEachRoleItsShare) {
    Follow(ServerProcedure());
    // Exactly one termix-cli line is expected in the section.
    ASSERT_EQ(m_commands, 1) << "the README names no set-up command";
    ASSERT_GE(m_statements, 8) << "the README's statements were not found";

    const auto run = m_dir / "run.rec0";
    WriteBytes(run, RunBytes("Камера 3", 1));
    const Ran added = Cli({"archive", "add", run.string(), "--archive", m_alice});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(Cli({"archive", "place", "1", "Полка 2", "--archive", m_alice}).exitCode, 0);
    const Ran log = Cli({"archive", "log", "--archive", m_bob});
    EXPECT_EQ(log.exitCode, 0) << log.err;
    // Bob reads a log whose actor is alice's role name.
    EXPECT_NE(log.out.find(m_roles[0]), std::string::npos) << log.out;
    EXPECT_EQ(Cli({"archive", "verify", "--archive", m_bob}).exitCode, 0);

    WriteBytes(m_dir / "other.rec0", RunBytes("Камера 4", 2));
    const Ran refused =
        Cli({"archive", "add", (m_dir / "other.rec0").string(), "--archive", m_bob});
    // Bob's add must fail with the read-only message.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("только для чтения"), std::string::npos) << refused.err;
    const Ran listed = Cli({"archive", "list", "--json", "--archive", m_bob});
    // Alice's placement shows in bob's listing, while the refused run is absent.
    EXPECT_NE(listed.out.find("Полка 2"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("Камера 4"), std::string::npos) << listed.out;
}

} // namespace
