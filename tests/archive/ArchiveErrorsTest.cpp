// SPDX-License-Identifier: GPL-3.0-or-later
// What the archive says when it cannot do what was asked, and that it then changed nothing.
#include "ArchiveBackends.h"
#include "archive/ArchiveSchema.h"
#include "archive/ArchiveSettings.h"
#include "archive/EventChain.h"
#include "support/Privileges.h"

#include <QSqlQuery>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

bool Names(const ArchiveError& error, const std::string& name) {
    return error.message.find(name) != std::string::npos;
}

using ArchiveErrorsTest = ArchiveBackendTest;

// A database that already holds other tables is refused as NotAnArchive and is not adopted. For
// SQLite, the file's bytes stay the same and no "-wal" journal appears. On either backend, the
// foreign table still answers and archive_meta was never created.
TEST_P(ArchiveErrorsTest, ADatabaseOfSomethingElseIsLeftAlone) {
    ASSERT_TRUE(RunSql(m_backend->Location(), {"CREATE TABLE invoices (id INTEGER, total INTEGER)",
                                               "INSERT INTO invoices VALUES (1, 100)"}));
    const std::string file = m_backend->Location().sqlitePath;
    // Only SQLite has a file whose bytes can be compared. For the other backend the snapshot is
    // empty and is never read.
    const auto before = IsSqlite() ? ReadAll(file) : std::vector<unsigned char>{};

    const auto opened = Archive::Open(m_backend->Location(), TestActor());
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.error->kind, ArchiveErrorKind::NotAnArchive);
    EXPECT_TRUE(Names(*opened.error, m_backend->Location().DisplayName()));
    if (IsSqlite()) {
        EXPECT_EQ(ReadAll(file), before);
        EXPECT_FALSE(fs::exists(file + "-wal"));
    }
    EXPECT_TRUE(RunSql(m_backend->Location(), {"SELECT total FROM invoices"}));
    // Sql failing here shows that the refused Open did not create archive_meta.
    EXPECT_FALSE(m_backend->Sql("SELECT * FROM archive_meta"));
}

// A newer archive stays open to this program while it names this version as one that can
// still use it.
TEST_P(ArchiveErrorsTest, ANewerArchiveIsRefusedUnlessItStillSuitsThisVersion) {
    // One above the version this build writes, so the cases cover both a far-off version and the
    // nearest newer one.
    const QString newer = QString::number(kArchiveSchemaVersion + 1);
    // With this build at version N, schema N+1 with minimum reader N opens. A minimum reader of
    // N+1 or 99, or none at all, is refused.
    const struct {
        QString version;
        std::optional<QString> minReader; // nothing: the archive names none
        bool opens;
    } cases[] = {
        {"99", std::nullopt, false},
        {"99", "99", false},
        {newer, newer, false},
        {newer, QString::number(kArchiveSchemaVersion), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.version + " " + c.minReader.value_or("-")).toStdString());
        // A fresh backend for each case, so each case's tampering starts from a newly made archive
        // and not from the previous case's edits.
        m_backend = std::make_unique<ArchiveBackend>(GetParam());
        ASSERT_TRUE(OpenArchive());
        QStringList sql = {"UPDATE archive_meta SET value = '" + c.version +
                           "' WHERE key = 'schema_version'"};
        // Without a minReader the row is deleted, and the first case expects such an archive to be
        // refused.
        sql << (c.minReader ? "UPDATE archive_meta SET value = '" + *c.minReader +
                                  "' WHERE key = 'min_reader_version'"
                            : "DELETE FROM archive_meta WHERE key = 'min_reader_version'");
        // Tamper writes straight into the backing database, past the Archive API, which would not
        // write these values itself.
        ASSERT_TRUE(m_backend->Tamper(sql));
        const auto opened = Archive::Open(m_backend->Location(), TestActor());
        if (c.opens) {
            ASSERT_TRUE(opened.Ok()) << opened.error->message;
            // Opening is not enough: the newer archive must also take an add and list it.
            EXPECT_TRUE((*opened.value)->Add(RunBytes("A", 5), "/a.rec0").Ok());
            EXPECT_EQ((*opened.value)->List({}).value->size(), 1U);
            continue;
        }
        ASSERT_FALSE(opened.Ok());
        EXPECT_EQ(opened.error->kind, ArchiveErrorKind::NewerSchema);
        EXPECT_TRUE(Names(*opened.error, m_backend->Location().DisplayName()));
        // The message must quote the version stored in the archive, for example "99".
        EXPECT_NE(opened.error->message.find(c.version.toStdString()), std::string::npos);
    }
}

// ArchiveDownloadedRun returns an optional warning string instead of an error result. It returns
// nothing for a first add and for a repeat of the same bytes. For bytes that are not a run, it
// returns a warning naming the place.
TEST_P(ArchiveErrorsTest, ADownloadGetsOneWarningOrNothing) {
    const auto bytes = RunBytes("A", 10);
    EXPECT_EQ(ArchiveDownloadedRun(m_backend->Location(), TestActor(), bytes, "/a.rec0"),
              std::nullopt);
    EXPECT_EQ(ArchiveDownloadedRun(m_backend->Location(), TestActor(), bytes, "/a.rec0"),
              std::nullopt); // already there
    const auto junk = ArchiveDownloadedRun(m_backend->Location(), TestActor(),
                                           std::vector<std::uint8_t>{1, 2}, "/j.rec0");
    ASSERT_TRUE(junk);
    EXPECT_NE(junk->find(m_backend->Location().DisplayName()), std::string::npos);
    // The repeat and the junk added no rows, so only the one run is listed.
    EXPECT_EQ(OpenArchive()->List({}).value->size(), 1U);
}

// A place with no archive yet is made into one only when a run is added to it.
TEST_P(ArchiveErrorsTest, OnlyAddingMakesAnArchive) {
    const ArchiveLocation& where = m_backend->Location();
    // The default open mode never creates anything. It only reports NoArchive, with a fixed phrase
    // and the place's name.
    const auto looked = Archive::Open(where, TestActor());
    ASSERT_FALSE(looked.Ok());
    EXPECT_EQ(looked.error->kind, ArchiveErrorKind::NoArchive);
    EXPECT_TRUE(Names(*looked.error, "архив не найден")) << looked.error->message;
    EXPECT_TRUE(Names(*looked.error, where.DisplayName()));
    // A refused open leaves no trace: no file for SQLite, and no archive_meta table for Postgres.
    if (IsSqlite()) {
        EXPECT_FALSE(fs::exists(where.sqlitePath));
    } else {
        EXPECT_FALSE(m_backend->Sql("SELECT * FROM archive_meta"));
    }

    auto made = Archive::Open(where, TestActor(), ArchiveOpenMode::CreateIfMissing);
    ASSERT_TRUE(made.Ok()) << made.error->message;
    // Made() reports how the archive came to be. For SQLite it is a new file. For Postgres it is
    // tables placed into an existing empty database.
    EXPECT_EQ((*made.value)->Made(),
              IsSqlite() ? ArchiveMade::NewFile : ArchiveMade::IntoEmptyDatabase);
    // Resetting the handle closes the archive, so the next Open finds it already made and reports
    // Existing.
    made.value->reset();
    auto again = Archive::Open(where, TestActor());
    ASSERT_TRUE(again.Ok()) << again.error->message;
    EXPECT_EQ((*again.value)->Made(), ArchiveMade::Existing);
    EXPECT_TRUE((*again.value)->List({}).value->empty());
}

TERMIX_ON_BOTH_BACKENDS(ArchiveErrorsTest);

// A path under folders that do not exist and a zero-byte file both count as NoArchive, each with
// its own phrase and the path. Opening without creation makes no folders and leaves the empty file
// untouched.
TEST(ArchiveSqliteErrors, AMistypedPlaceMakesNothingAndAnEmptyFileIsNoArchive) {
    TempDir dir;
    WriteAll(dir / "empty.sqlite", std::string());
    struct Case {
        fs::path path;
        const char* says;
    };
    for (const Case& c : {Case{dir / "typo" / "deeper" / "archive.sqlite", "архив не найден"},
                          Case{dir / "empty.sqlite", "файл пуст"}}) {
        const auto opened = Archive::Open(*ParseArchiveLocation(c.path.string()), TestActor());
        ASSERT_FALSE(opened.Ok()) << c.path;
        EXPECT_EQ(opened.error->kind, ArchiveErrorKind::NoArchive);
        EXPECT_TRUE(Names(*opened.error, c.says)) << opened.error->message;
        EXPECT_TRUE(Names(*opened.error, c.path.string()));
    }
    EXPECT_FALSE(fs::exists(dir / "typo"));
    EXPECT_TRUE(ReadAll(dir / "empty.sqlite").empty());
    // The directory's single entry is the empty file written above, so "typo" was never created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    // Adding may take the empty file, and says it did.
    auto made = Archive::Open(*ParseArchiveLocation((dir / "empty.sqlite").string()), TestActor(),
                              ArchiveOpenMode::CreateIfMissing);
    ASSERT_TRUE(made.Ok()) << made.error->message;
    // CreateIfMissing may build the archive inside the zero-byte file, and reports this as
    // IntoEmptyFile rather than NewFile.
    EXPECT_EQ((*made.value)->Made(), ArchiveMade::IntoEmptyFile);
    EXPECT_TRUE((*made.value)->Add(RunBytes("A", 5), "/a.rec0").Ok());
}

// Both texts are refused as NotAnArchive, including the one that begins with "SQLite format".
// After each attempt the file holds exactly the text written, and nothing new sits beside it.
TEST(ArchiveSqliteErrors, ATextFileIsNotAnArchiveAndStaysAsItWas) {
    TempDir dir;
    for (const std::string& text :
         {std::string("notes of the week\n"), std::string("SQLite format 3x")}) {
        WriteAll(dir / "archive.sqlite", text);
        const auto opened =
            Archive::Open(*ParseArchiveLocation((dir / "archive.sqlite").string()), TestActor());
        ASSERT_FALSE(opened.Ok());
        EXPECT_EQ(opened.error->kind, ArchiveErrorKind::NotAnArchive);
        const auto after = ReadAll(dir / "archive.sqlite");
        EXPECT_EQ(std::string(after.begin(), after.end()), text);
        // One entry only: no journal or other side file was left next to the text file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
}

// A regular file stands where a folder would have to be made, so even CreateIfMissing fails with
// CannotOpen and names the full path.
TEST(ArchiveSqliteErrors, AFolderThatCannotBeMadeCannotOpen) {
    TempDir dir;
    WriteAll(dir / "file", std::string("x"));
    const std::string path = (dir / "file" / "termix" / "archive.sqlite").string();
    const auto opened =
        Archive::Open(*ParseArchiveLocation(path), TestActor(), ArchiveOpenMode::CreateIfMissing);
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.error->kind, ArchiveErrorKind::CannotOpen);
    EXPECT_TRUE(Names(*opened.error, path));
}

// The two folders that creation had to make must come out with mode 0700. The temporary directory
// above them is not checked.
TEST(ArchiveSqliteErrors, MissingFoldersAreMadePrivate) {
    TempDir dir;
    const fs::path path = dir / "data" / "termix" / "archive.sqlite";
    ASSERT_TRUE(Archive::Open(*ParseArchiveLocation(path.string()), TestActor(),
                              ArchiveOpenMode::CreateIfMissing)
                    .Ok());
    // These are ".../data/termix" and ".../data", the parent and the grandparent of the archive
    // file.
    for (const fs::path& folder : {path.parent_path(), path.parent_path().parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // Masking with 0777 drops the file-type bits, so a directory whose st_mode is 040700
        // compares as 0700.
        EXPECT_EQ(info.st_mode & 0777, 0700U) << folder;
    }
}

// A child process as an ordinary user, so permissions hold also when the tests run as root.
// Its exit code: 10 + the error's kind, or 0 when listing worked and adding said ReadOnly.
int OpenAsUser(const std::string& path) {
    // Exit code 3 means listing failed or did not find exactly the one run. Code 4 means the add
    // wrongly succeeded. Code 5 means the add failed with another kind, or its message lacks the
    // path.
    return RunUnprivileged([&] {
        auto opened = Archive::Open(*ParseArchiveLocation(path), TestActor());
        if (!opened.Ok()) {
            return 10 + static_cast<int>(opened.error->kind);
        }
        Archive& archive = **opened.value;
        const auto listed = archive.List({});
        if (!listed.Ok() || listed.value->size() != 1) {
            return 3;
        }
        const auto added = archive.Add(RunBytes("B", 5), "/b.rec0");
        if (added.Ok()) {
            return 4;
        }
        return added.error->kind == ArchiveErrorKind::ReadOnly && Names(*added.error, path) ? 0 : 5;
    });
}

// Each test starts from an archive holding the single run "A". The folder is opened to everyone so
// the unprivileged child can reach it, and each test then narrows exactly the rights it is about.
class ArchivePermissions : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = (m_dir / "archive.sqlite").string();
        auto opened = Archive::Open(*ParseArchiveLocation(m_path), TestActor(),
                                    ArchiveOpenMode::CreateIfMissing);
        ASSERT_TRUE(opened.Ok());
        ASSERT_TRUE((*opened.value)->Add(RunBytes("A", 5), "/a.rec0").Ok());
        // Resetting closes the archive before any permissions change, so the child is the only one
        // holding it open.
        opened.value->reset();
        // perms::all is 0777, so every user may enter, list and write the folder.
        fs::permissions(m_dir.Path(), fs::perms::all);
    }

    TempDir m_dir;
    std::string m_path;
};

TEST_F(ArchivePermissions, AnUnreadableArchiveCannotOpen) {
    // With mode 0000 the child cannot read the file at all, so it exits with 10 plus CannotOpen's
    // value.
    fs::permissions(m_path, fs::perms::none);
    EXPECT_EQ(OpenAsUser(m_path), 10 + static_cast<int>(ArchiveErrorKind::CannotOpen));
}

TEST_F(ArchivePermissions, AReadOnlyFileIsListedButNotWritten) {
    // With the file at 0444, the child lists the run and is told ReadOnly when adding. The bytes
    // read afterwards match those read before.
    fs::permissions(m_path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = ReadAll(m_path);
    EXPECT_EQ(OpenAsUser(m_path), 0);
    EXPECT_EQ(ReadAll(m_path), before);
}

TEST_F(ArchivePermissions, AReadOnlyFolderIsListedButNotWritten) {
    fs::permissions(m_path, fs::perms::all);
    // The file stays writable, but the folder becomes 0555, so nothing new can be made beside the
    // file. Listing must still work and adding must still say ReadOnly.
    fs::permissions(m_dir.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    EXPECT_EQ(OpenAsUser(m_path), 0);
}

// The owner's last adds may still sit in the journal beside the file, which a reader who may
// not write the folder cannot use: what that reader sees is said to be possibly out of date.
TEST_F(ArchivePermissions, AReaderWhoCannotUseTheJournalIsToldTheViewMayBeOld) {
    // WithDatabase gives this test its own connection for the whole lambda. That connection is the
    // one holding the journal open.
    ASSERT_TRUE(WithDatabase(*ParseArchiveLocation(m_path), [&](QSqlDatabase& db) {
        // An open connection keeps the last one closing from moving the journal into the file.
        QSqlQuery hold(db);
        EXPECT_TRUE(hold.exec("SELECT count(*) FROM runs"));
        // finish releases the statement, but the connection itself stays open.
        hold.finish();
        {
            // The inner block closes the archive before the journal is measured, so only the held
            // connection keeps it from being folded into the file.
            auto opened = Archive::Open(*ParseArchiveLocation(m_path), TestActor());
            EXPECT_TRUE(opened.Ok());
            EXPECT_FALSE((*opened.value)->StaleViewWarning());
            EXPECT_TRUE((*opened.value)->Add(RunBytes("B", 5), "/b.rec0").Ok());
        }
        // A non-empty "-wal" shows that run B sits in the journal and not yet in the main file.
        EXPECT_GT(fs::file_size(m_path + "-wal"), 0U);
        // A journal the reader may not open, as the owner's private umask leaves it.
        for (const char* beside : {"-wal", "-shm"}) {
            fs::permissions(m_path + beside, fs::perms::none);
        }
        // A 0555 folder means the reader cannot create fresh side files either, and the old ones
        // are now closed to it.
        fs::permissions(m_dir.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        const int seen = RunUnprivileged([&] {
            auto opened = Archive::Open(*ParseArchiveLocation(m_path), TestActor());
            if (!opened.Ok()) {
                return 10 + static_cast<int>(opened.error->kind);
            }
            const auto warning = (*opened.value)->StaleViewWarning();
            // The warning must exist, name the path and contain the fixed phrase. Anything else
            // gives exit code 3.
            if (!warning || warning->find(m_path) == std::string::npos ||
                warning->find("устаревшими") == std::string::npos) {
                return 3;
            }
            return 0;
        });
        EXPECT_EQ(seen, 0);
        // The lambda's result goes back through WithDatabase and is checked by the outer ASSERT.
        return true;
    }));
}

// An add that fails partway must leave the archive as it was, while the same handle stays usable.
TEST(ArchiveSqliteErrors, AFullDiskLeavesNothingHalfDone) {
    TempDir dir;
    const auto where = *ParseArchiveLocation((dir / "archive.sqlite").string());
    auto opened = Archive::Open(where, TestActor(), ArchiveOpenMode::CreateIfMissing);
    ASSERT_TRUE(opened.Ok());
    Archive& archive = **opened.value;
    ASSERT_TRUE(archive.Add(RunBytes("Small", 5), "/s.rec0").Ok());
    const auto large = RunBytes("Large", 32767);
    {
        // The large run's 64 KiB cannot be written under this limit, as on a full disk.
        FileSizeLimit limit(48 * 1024);
        // 48 * 1024 = 49152 bytes is below what the large run needs, so the write fails partway
        // and Add reports WriteFailed with the place.
        const auto added = archive.Add(large, "/l.rec0");
        ASSERT_FALSE(added.Ok());
        EXPECT_EQ(added.error->kind, ArchiveErrorKind::WriteFailed);
        EXPECT_TRUE(Names(*added.error, where.DisplayName()));
    }
    // The limit ended with the block above, so reopening and later writes are not restricted.
    auto reopened = Archive::Open(where, TestActor());
    ASSERT_TRUE(reopened.Ok());
    // One run and one log entry remain, both from the small run, so the failed add left no row and
    // no chain entry.
    EXPECT_EQ((*reopened.value)->List({}).value->size(), 1U);
    EXPECT_EQ((*reopened.value)->Log(std::nullopt).value->size(), 1U);
    const auto report = (*reopened.value)->Verify();
    ASSERT_TRUE(report.Ok()) << report.error->message;
    EXPECT_TRUE(report.value->Whole());
    // The same handle that failed now adds the large run, so the failure did not leave the handle
    // unusable.
    EXPECT_TRUE(archive.Add(large, "/l.rec0").Ok());
}

TEST(ArchivePostgresErrors, AServerThatIsNotThereCannotOpenAtOnce) {
    TempDir socketFolder;
    // The host is an empty temporary folder, which libpq reads as a socket directory. With no
    // server socket in it, the connection fails without a server timeout.
    ArchiveLocation where;
    where.kind = ArchiveLocation::Kind::Postgres;
    where.host = socketFolder.Path().string();
    where.user = "termix";
    where.database = "archive";
    const auto opened = Archive::Open(where, TestActor());
    ASSERT_FALSE(opened.Ok());
    EXPECT_EQ(opened.error->kind, ArchiveErrorKind::CannotOpen);
    EXPECT_TRUE(Names(*opened.error, where.DisplayName()));
    // The same connection failure reaches a download as a warning naming the place, not as an
    // error result.
    const auto warning = ArchiveDownloadedRun(where, TestActor(), RunBytes("A", 3), "/a.rec0");
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(where.DisplayName()), std::string::npos);
}

TEST(ArchivePostgresErrors, AConnectionDroppedMidAddLeavesNoRun) {
    ArchiveBackend backend(ArchiveBackend::Kind::Postgres);
    // The test is skipped when no Postgres server is available to the tests.
    if (!backend.Unavailable().empty()) {
        GTEST_SKIP() << backend.Unavailable();
    }
    ASSERT_TRUE(
        Archive::Open(backend.Location(), TestActor(), ArchiveOpenMode::CreateIfMissing).Ok());
    const auto bytes = RunBytes("A", 100);
    std::optional<ArchiveError> failure;
    std::atomic<bool> done = false;
    ASSERT_TRUE(WithDatabase(backend.Location(), [&](QSqlDatabase& db) {
        // An uncommitted row with the same hash holds the add inside its transaction, past
        // taking the chain, until this connection decides.
        QSqlQuery hold(db);
        EXPECT_TRUE(hold.exec("BEGIN"));
        hold.prepare("INSERT INTO runs (sha256, logger_name, period_sec, sample_count,"
                     " unit, time_above_sec, time_below_sec, excursion_count, added_at,"
                     " added_by, added_on_host, source_path)"
                     " VALUES (?, '', 0, 0, 0, 0, 0, 0, '', '', '', '')");
        // Binding the run's own hash makes the adder's insert of the same sha256 wait on this
        // uncommitted row.
        hold.addBindValue(QString::fromStdString(Sha256Hex(bytes)));
        EXPECT_TRUE(hold.exec());
        // The add runs on its own thread because it blocks until this connection acts.
        std::thread adder([&] {
            auto opened = Archive::Open(backend.Location(), TestActor());
            if (opened.Ok()) {
                const auto added = (*opened.value)->Add(bytes, "/a.rec0");
                // If Open fails, failure stays empty and the ASSERT below reports it.
                failure = added.error;
            }
            done = true;
        });
        QSqlQuery look(db);
        std::optional<qlonglong> waiting;
        // Polls every 10 ms for a server process in this database waiting on a lock, which is the
        // blocked adder. done ends the loop if the add returned without ever waiting.
        while (!waiting && !done) {
            // Within a transaction the server's activity view stays as first read.
            look.exec("SELECT pg_stat_clear_snapshot()");
            look.exec("SELECT pid FROM pg_stat_activity WHERE datname = current_database()"
                      " AND wait_event_type = 'Lock'");
            if (look.next()) {
                waiting = look.value(0).toLongLong();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        EXPECT_TRUE(waiting);
        if (waiting) {
            // Terminating the adder's server process drops its connection in mid-transaction, so
            // its Add has to fail.
            look.exec(QString("SELECT pg_terminate_backend(%1)").arg(*waiting));
        }
        adder.join();
        // Rolling back removes the held row, so it cannot show up in the checks below.
        hold.exec("ROLLBACK");
        return true;
    }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ArchiveErrorKind::WriteFailed);
    EXPECT_TRUE(Names(*failure, backend.Location().DisplayName()));
    auto archive = Archive::Open(backend.Location(), TestActor());
    ASSERT_TRUE(archive.Ok());
    // Nothing of the dropped add remains: no run, no log entry, and a whole chain. The same bytes
    // can be added again afterwards.
    EXPECT_TRUE((*archive.value)->List({}).value->empty());
    EXPECT_TRUE((*archive.value)->Log(std::nullopt).value->empty());
    EXPECT_TRUE((*archive.value)->Verify().value->Whole());
    EXPECT_TRUE((*archive.value)->Add(bytes, "/a.rec0").Ok());
}

} // namespace

namespace {

// A Postgres role granted only SELECT can open and list, but Add reports ReadOnly and names the
// location.
TEST(ArchivePostgresErrors, ARoleThatMayOnlyReadListsButCannotAdd) {
    ArchiveBackend backend(ArchiveBackend::Kind::Postgres);
    if (!backend.Unavailable().empty()) {
        GTEST_SKIP() << backend.Unavailable();
    }
    auto made = Archive::Open(backend.Location(), TestActor(), ArchiveOpenMode::CreateIfMissing);
    ASSERT_TRUE(made.Ok());
    ASSERT_TRUE((*made.value)->Add(RunBytes("A", 5), "/a.rec0").Ok());
    made.value->reset();
    // The role is named after the test database, so roles made for different databases do not
    // clash.
    const QString role = QString::fromStdString(backend.Location().database + "_reader");
    ASSERT_TRUE(
        RunSql(backend.Location(), {"CREATE ROLE " + role + " LOGIN",
                                    "GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role}));
    ArchiveLocation asReader = backend.Location();
    asReader.user = role.toStdString();
    {
        auto opened = Archive::Open(asReader, TestActor());
        ASSERT_TRUE(opened.Ok()) << opened.error->message;
        EXPECT_EQ((*opened.value)->List({}).value->size(), 1U);
        const auto added = (*opened.value)->Add(RunBytes("B", 5), "/b.rec0");
        ASSERT_FALSE(added.Ok());
        EXPECT_EQ(added.error->kind, ArchiveErrorKind::ReadOnly);
        EXPECT_TRUE(Names(*added.error, asReader.DisplayName()));
    }
    // DROP OWNED BY removes the role's grants first, because Postgres refuses to drop a role that
    // still holds privileges.
    EXPECT_TRUE(RunSql(backend.Location(), {"DROP OWNED BY " + role, "DROP ROLE " + role}));
}

} // namespace
