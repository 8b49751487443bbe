// SPDX-License-Identifier: GPL-3.0-or-later
// Real termix-cli processes sharing one archive: at once, and killed in the middle of adding.
#include "ArchiveTestSupport.h"
#include "archive/ArchiveSettings.h"
#include "support/ChildProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <future>
#include <set>

namespace {

constexpr int kGuardSeconds = 300; // a hang becomes a failure; no test waits for it

// The program with a home of its own, so that no settings of the machine's user count.
class ArchiveProcesses : public ::testing::Test {
protected:
    Ran Cli(const std::vector<std::string>& args) const {
        return RunProgramWithin(kGuardSeconds, TERMIX_CLI_PATH, args, Env());
    }

    std::vector<std::string> Env() const {
        return {"HOME=" + m_dir.Path().string(), "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
                "XDG_DATA_HOME=" + (m_dir / "data").string(), "TERMIX_ARCHIVE="};
    }

    // count recordings of their own under files/, named PREFIX-N.rec0.
    std::vector<std::string> MakeRuns(const std::string& prefix, int count) {
        std::filesystem::create_directories(m_dir / "files");
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            const auto path = m_dir / "files" / (prefix + "-" + std::to_string(i) + ".rec0");
            WriteBytes(path, RunBytes(prefix, i + 1000 * static_cast<int>(prefix.size())));
            paths.push_back(path.string());
        }
        return paths;
    }

    // The archive's runs: their sha256, checked whole by verify first.
    std::set<std::string> VerifiedRuns(const std::string& archive) const {
        const Ran verify = Cli({"archive", "verify", "--archive", archive});
        EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
        const Ran list = Cli({"archive", "list", "--json", "--archive", archive});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        std::set<std::string> runs;
        for (const auto& run :
             QJsonDocument::fromJson(QByteArray::fromStdString(list.out)).array()) {
            runs.insert(run.toObject()["sha256"].toString().toStdString());
        }
        return runs;
    }

    int AddedEvents(const std::string& archive) const {
        const Ran log = Cli({"archive", "log", "--json", "--archive", archive});
        EXPECT_EQ(log.exitCode, 0) << log.err;
        int added = 0;
        for (const auto& e : QJsonDocument::fromJson(QByteArray::fromStdString(log.out)).array()) {
            added += e.toObject()["kind"].toString() == "added" ? 1 : 0;
        }
        return added;
    }

    // Only adding makes an archive; a team's is made before anyone lists it.
    static void MakeArchive(const std::string& archive) {
        const auto where = ParseArchiveLocation(archive);
        ASSERT_TRUE(where);
        const auto made = Archive::Open(*where, CurrentActor(), ArchiveOpenMode::CreateIfMissing);
        ASSERT_TRUE(made.Ok()) << made.error->message;
    }

    // Four processes, each adding its own batch, and the window's download hook in this
    // process adding a fifth, all at the same time.
    void FourAddersAtOnce(const std::string& archive) {
        // The archive exists before they start, as a team's does.
        MakeArchive(archive);
        ASSERT_EQ(Cli({"archive", "list", "--archive", archive}).exitCode, 0);
        std::vector<std::vector<std::string>> batches;
        for (const char* logger : {"Камера 1", "Камера 2", "Камера 3", "Камера 4"}) {
            batches.push_back(MakeRuns(logger, 15));
        }
        std::vector<std::future<Ran>> adders;
        for (const auto& batch : batches) {
            std::vector<std::string> args{"archive", "add", "--archive", archive};
            args.insert(args.end(), batch.begin(), batch.end());
            adders.push_back(std::async(std::launch::async, [this, args] { return Cli(args); }));
        }
        const auto where = ParseArchiveLocation(archive);
        ASSERT_TRUE(where);
        std::vector<std::vector<std::uint8_t>> downloads;
        for (int i = 0; i < 15; ++i) {
            downloads.push_back(RunBytes("Камера 5", 5000 + i));
        }
        auto window = std::async(std::launch::async, [&] {
            std::vector<std::string> warnings;
            for (std::size_t i = 0; i < downloads.size(); ++i) {
                const std::string saved = (m_dir / ("download-" + std::to_string(i))).string();
                if (auto warning =
                        ArchiveDownloadedRun(*where, CurrentActor(), downloads[i], saved))
                    warnings.push_back(*warning);
            }
            return warnings;
        });
        for (auto& adder : adders) {
            const Ran ran = adder.get();
            EXPECT_EQ(ran.exitCode, 0) << ran.err;
            EXPECT_EQ(ran.err, "");
            EXPECT_EQ(ran.err.find("locked"), std::string::npos) << ran.err;
        }
        EXPECT_EQ(window.get(), std::vector<std::string>());
        EXPECT_EQ(VerifiedRuns(archive).size(), 75U);
        EXPECT_EQ(AddedEvents(archive), 75);
    }

    TempDir m_dir;
};

} // namespace

TEST_F(ArchiveProcesses, FourAddersIntoOneSqliteFileLoseNothing) {
    FourAddersAtOnce((m_dir / "archive.sqlite").string());
}

TEST_F(ArchiveProcesses, FourAddersIntoOnePostgresDatabaseLoseNothing) {
    PgTestDatabase db;
    SKIP_WITHOUT_PG(db);
    FourAddersAtOnce(db.Uri());
}

TEST_F(ArchiveProcesses, TheSameRunFromTwoWorkstationsAtOnceIsOneRunWithTwoEvents) {
    PgTestDatabase db;
    SKIP_WITHOUT_PG(db);
    MakeArchive(db.Uri());
    ASSERT_EQ(Cli({"archive", "list", "--archive", db.Uri()}).exitCode, 0);
    // Each round is a fresh run, both processes racing to add it.
    for (int round = 0; round < 5; ++round) {
        const auto path = m_dir / ("same-" + std::to_string(round) + ".rec0");
        WriteBytes(path, RunBytes("Камера 7", 500 + round));
        const std::vector<std::string> args{"archive", "add", path.string(), "--archive", db.Uri()};
        auto first = std::async(std::launch::async, [&] { return Cli(args); });
        auto second = std::async(std::launch::async, [&] { return Cli(args); });
        const Ran a = first.get();
        const Ran b = second.get();
        EXPECT_EQ(a.exitCode, 0) << a.err;
        EXPECT_EQ(b.exitCode, 0) << b.err;
        // One added the run, the other found it there: the same number.
        const std::string added = "Добавлен, запись ";
        const std::string there = "Уже в архиве, запись ";
        const bool aFirst = a.out.starts_with(added);
        const std::string& newer = aFirst ? a.out : b.out;
        const std::string& older = aFirst ? b.out : a.out;
        ASSERT_TRUE(newer.starts_with(added)) << a.out << b.out;
        ASSERT_TRUE(older.starts_with(there)) << a.out << b.out;
        EXPECT_EQ(newer.substr(added.size()), older.substr(there.size()));
    }
    EXPECT_EQ(VerifiedRuns(db.Uri()).size(), 5U);
    const Ran log = Cli({"archive", "log", "--json", "--archive", db.Uri()});
    // Every run was added by the first and seen again by the second: two events each.
    std::map<int, int> eventsPerRun;
    for (const auto& e : QJsonDocument::fromJson(QByteArray::fromStdString(log.out)).array()) {
        ++eventsPerRun[e.toObject()["run"].toInt()];
    }
    EXPECT_EQ(eventsPerRun.size(), 5U) << log.out;
    for (const auto& [run, events] : eventsPerRun) {
        EXPECT_EQ(events, 2) << "run " << run;
    }
}

TEST_F(ArchiveProcesses, AnAdderKilledMidwayLeavesEveryRunWholeOrAbsent) {
    const std::string archive = (m_dir / "archive.sqlite").string();
    const auto batch = MakeRuns("Партия", 400);
    std::vector<std::string> args{"archive", "add", "--archive", archive};
    args.insert(args.end(), batch.begin(), batch.end());
    {
        ChildProcess adder(TERMIX_CLI_PATH, args, Env());
        const auto first = adder.ReadLine(kGuardSeconds);
        ASSERT_TRUE(first) << "no line from the adder";
        EXPECT_TRUE(first->starts_with("Добавлен, запись 1: ")) << *first;
        adder.Kill();
    }
    // Whatever got in is whole, with its event; the rest is not there at all.
    const std::set<std::string> kept = VerifiedRuns(archive);
    EXPECT_GE(kept.size(), 1U);
    EXPECT_EQ(AddedEvents(archive), static_cast<int>(kept.size()));

    // And the archive takes the whole batch afterwards: no lock or half a run is left behind.
    // The runs kept are found again, each with an event of its own.
    const Ran again = Cli(args);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(VerifiedRuns(archive).size(), batch.size());
    EXPECT_EQ(AddedEvents(archive), static_cast<int>(batch.size() + kept.size()));
}

// A file-size limit stops an addition as a full disk does: a message and exit 1, the archive
// still whole, never a process killed by SIGXFSZ.
TEST_F(ArchiveProcesses, AFileSizeLimitEndsAnAdditionWithAMessage) {
    const std::string archive = (m_dir / "limited.sqlite").string();
    ASSERT_EQ(Cli({"archive", "add", "--archive", archive, MakeRuns("Камера", 1)[0]}).exitCode, 0);
    const auto size = std::filesystem::file_size(archive);
    std::vector<std::string> args{"-c",
                                  "ulimit -f " + std::to_string(size / 512) +
                                      " && exec \"$0\" \"$@\"",
                                  TERMIX_CLI_PATH,
                                  "archive",
                                  "add",
                                  "--archive",
                                  archive};
    const std::vector<std::string> runs = MakeRuns("Склад", 40);
    args.insert(args.end(), runs.begin(), runs.end());
    const Ran limited = RunProgramWithin(kGuardSeconds, "/bin/sh", args, Env());
    EXPECT_EQ(limited.exitCode, 1) << limited.err;
    EXPECT_NE(limited.err.find("Не добавлен в архив"), std::string::npos) << limited.err;
    EXPECT_FALSE(VerifiedRuns(archive).empty());
}

// A reader who may not write the archive cannot log a restore, so the restore is refused and
// no file is left behind.
TEST_F(ArchiveProcesses, ARestoreTheLogCannotTakeIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    const std::string archive = (m_dir / "team.sqlite").string();
    ASSERT_EQ(Cli({"archive", "add", "--archive", archive, MakeRuns("Камера", 1)[0]}).exitCode, 0);
    const auto out = m_dir / "out";
    std::filesystem::create_directory(out);
    std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));
    std::filesystem::permissions(out, std::filesystem::perms(0777));
    const Ran get = RunProgramWithin(kGuardSeconds, "/usr/bin/setpriv",
                                     {"--reuid=65534", "--regid=65534", "--clear-groups",
                                      TERMIX_CLI_PATH, "archive", "get", "1", "-o",
                                      (out / "run.rec0").string(), "--archive", archive},
                                     Env());
    EXPECT_EQ(get.exitCode, 1) << get.out << get.err;
    EXPECT_FALSE(std::filesystem::exists(out / "run.rec0"));
    EXPECT_EQ(AddedEvents(archive), 1);
}
