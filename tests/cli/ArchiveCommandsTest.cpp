// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ArchiveCommands.h"

#include "ArchiveTestSupport.h"
#include "CliTestSupport.h"
#include "cli/CliCommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Parses command output as JSON; a parse error is recorded without stopping the test, with the
// text, and the empty document returned then yields an empty array or object to the checks that
// follow.
QJsonDocument Json(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc;
}

// Counts line feeds only, so a last line without one is not counted; every message these tests
// count ends with a line feed.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// termix-cli's commands in this process, on an archive in a private folder.
class ArchiveCommands : public ::testing::Test {
protected:
    // Both streams are cleared first so each check sees only this call's output. The environment
    // is rebuilt on every call, and the sources lambda returns m_sources when it is called, so a
    // test may change m_sources between runs. The logger is simulated from m_image and the clock
    // is fixed.
    int Run(const std::vector<std::string>& args) {
        m_out.str("");
        m_err.str("");
        CliEnvironment env{{m_out, m_err, false},
                           [this] { return std::make_unique<SimulatedLogger>(m_image); },
                           m_clock,
                           m_pause,
                           m_dir / "loggerconfig.ini",
                           [] { return 1049; },
                           [this] { return m_sources; }};
        return RunCli(args, env);
    }

    // A recording file in the folder.
    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Writes the bytes under the private folder and returns the full path, which the tests
        // then pass on the command line and expect to see echoed.
        WriteBytes(m_dir / name, bytes);
        return Path(name);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    // Declared first: the members below are built from it, in declaration order.
    TempDir m_dir;
    std::filesystem::path m_image = m_dir / "logger.img";
    FixedClock m_clock{{2024, 5, 1, 12, 0, 0}};
    NoPause m_pause;
    std::ostringstream m_out;
    std::ostringstream m_err;
    // No environment value by default; the second group is the settings (the archive file in the
    // folder, adding downloads on, as the download tests rely on), the third supplies the "tester"
    // that show reports as addedBy, along with a fixed time.
    ArchiveSources m_sources{
        std::nullopt,
        {(m_dir / "archive.sqlite").string(), true},
        {"tester", "bench", [] { return std::string("2024-05-01T10:00:00Z"); }}};
};

} // namespace

TEST_F(ArchiveCommands, AddSaysForEachFileNewAlreadyThereOrRefused) {
    const std::string a = File("a.rec0", RunBytes("Камера 3", 1));
    const std::string b = File("b.rec0", RunBytes("Камера 4", 2));
    // Records are numbered in the order the files are given: a gets 1, b gets 2.
    ASSERT_EQ(Run({"archive", "add", a, b}), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), "Добавлен, запись 1: " + a + "\nДобавлен, запись 2: " + b + "\n");
    EXPECT_EQ(m_err.str(), "");

    // The same bytes under another name are the same run; the others are named with a reason.
    const std::string copy = File("copy.rec0", RunBytes("Камера 3", 1));
    const std::string text = File("notes.txt", std::vector<std::uint8_t>{'h', 'i', '\n'});
    // A copy of an archived run, a text file, a missing path and a folder: the copy is reported on
    // stdout and is not an error, each of the other three gets one line on stderr with its reason,
    // and any refusal makes the exit code a failure.
    EXPECT_EQ(Run({"archive", "add", copy, text, Path("missing.rec0"), m_dir.Path().string()}),
              kExitFailed);
    EXPECT_EQ(m_out.str(), "Уже в архиве, запись 1: " + copy + "\n");
    const std::string err = m_err.str();
    EXPECT_EQ(Lines(err), 3U) << err;
    EXPECT_NE(err.find("Не добавлен в архив: " + text + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("Не добавлен в архив: " + Path("missing.rec0") + ": "), std::string::npos);
    EXPECT_NE(err.find("Не добавлен в архив: " + m_dir.Path().string() + ": это не обычный файл"),
              std::string::npos);

    ASSERT_EQ(Run({"archive", "list", "--json"}), kExitOk);
    // Still two records: the copy added nothing.
    EXPECT_EQ(Json(m_out.str()).array().size(), 2);
}

TEST_F(ArchiveCommands, ListFiltersAndShowsEveryField) {
    const std::string cold = File("cold.rec0", RunBytes("Камера 3", 1));
    File("freezer.rec0", RunBytes("Ларь", 2, 60, {2024, 6, 1, 8, 0, 0}));
    ASSERT_EQ(Run({"archive", "add", cold, Path("freezer.rec0")}), kExitOk) << m_err.str();
    ASSERT_EQ(Run({"archive", "place", "1", "Склад 2, полка 1"}), kExitOk) << m_err.str();
    EXPECT_EQ(m_out.str(), "Место записи 1: Склад 2, полка 1\n");

    struct Case {
        std::vector<std::string> filter;
        std::vector<int> ids;
    };
    // Logger and place filters ignore case in Cyrillic too ("камера" finds "Камера 3", "ПОЛКА"
    // finds "полка"). Run 1 starts 2024-03-01 08:00, yet --to 2024-03-01 keeps it, so --to
    // includes its own day; --from 2024-05-01 keeps only the June run.
    for (const Case& c : std::vector<Case>{{{}, {1, 2}},
                                           {{"--logger", "камера"}, {1}},
                                           {{"--place", "ПОЛКА"}, {1}},
                                           {{"--from", "2024-05-01"}, {2}},
                                           {{"--to", "2024-03-01"}, {1}},
                                           {{"--logger", "нет такого"}, {}}}) {
        std::vector<std::string> args{"archive", "list", "--json"};
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        ASSERT_EQ(Run(args), kExitOk) << m_err.str();
        std::vector<int> ids;
        for (const auto& run : Json(m_out.str()).array()) {
            ids.push_back(run.toObject()["id"].toInt());
        }
        // Sorted because the list's order is not under test here.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << (c.filter.empty() ? "" : c.filter[0]);
    }

    ASSERT_EQ(Run({"archive", "list", "--logger", "камера"}), kExitOk);
    // A header line plus one row for the single match.
    EXPECT_EQ(Lines(m_out.str()), 2U) << m_out.str();
    EXPECT_TRUE(m_out.str().starts_with("ID\tЛоггер\tМесто\t")) << m_out.str();
    EXPECT_NE(m_out.str().find("1\tКамера 3\tСклад 2, полка 1\t2024-03-01 08:00:00"),
              std::string::npos)
        << m_out.str();
    ASSERT_EQ(Run({"archive", "list", "--logger", "нет такого"}), kExitOk);
    EXPECT_EQ(m_out.str(), "Записей не найдено.\n");

    ASSERT_EQ(Run({"archive", "show", "1", "--json"}), kExitOk);
    const QJsonObject run = Json(m_out.str()).object();
    EXPECT_EQ(run["logger"].toString(), "Камера 3");
    EXPECT_EQ(run["place"].toString(), "Склад 2, полка 1");
    EXPECT_EQ(run["count"].toInt(), 60);
    // The checksum field is 64 characters long.
    EXPECT_EQ(run["sha256"].toString().size(), 64);
    EXPECT_EQ(run["sourcePath"].toString().toStdString(), cold);
    EXPECT_EQ(run["addedBy"].toString(), "tester");
    ASSERT_EQ(Run({"archive", "show", "1"}), kExitOk);
    EXPECT_NE(m_out.str().find("Имя логгера: Камера 3\n"), std::string::npos) << m_out.str();

    // A place typed with a tab or an escape sequence shifts no column and reaches no terminal.
    ASSERT_EQ(Run({"archive", "place", "2", "a\tb\x1b[2J"}), kExitOk);
    EXPECT_EQ(m_out.str().find('\x1b'), std::string::npos);
    ASSERT_EQ(Run({"archive", "list", "--place", "a"}), kExitOk);
    EXPECT_EQ(m_out.str().find('\x1b'), std::string::npos);
    EXPECT_NE(m_out.str().find("\ta\\x09b\\x1b[2J\t"), std::string::npos) << m_out.str();

    // A missing record fails, and the message names the archive file that was searched.
    EXPECT_EQ(Run({"archive", "show", "99"}), kExitFailed);
    EXPECT_NE(m_err.str().find(Path("archive.sqlite")), std::string::npos) << m_err.str();
}

TEST_F(ArchiveCommands, GetRestoresTheExactBytesAndOverwritesNoOtherFile) {
    const auto bytes = RunBytes("Камера 3", 5);
    ASSERT_EQ(Run({"archive", "add", File("a.rec0", bytes)}), kExitOk) << m_err.str();
    // The source file is deleted, so the bytes restored below can only come from the archive.
    std::filesystem::remove(m_dir / "a.rec0");

    const std::string restored = Path("restored.rec0");
    ASSERT_EQ(Run({"archive", "get", "1", "-o", restored}), kExitOk) << m_err.str();
    EXPECT_EQ(ReadAll(restored), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    // The same bytes are there already: nothing to do, and no complaint.
    EXPECT_EQ(Run({"archive", "get", "1", "-o", restored}), kExitOk) << m_err.str();

    const std::string other = File("other.rec0", RunBytes("Камера 4", 6));
    // An existing file with other content is refused with the bad-arguments code and left byte for
    // byte as it was.
    EXPECT_EQ(Run({"archive", "get", "1", "-o", other}), kExitBadArguments);
    EXPECT_NE(m_err.str().find("не перезаписан"), std::string::npos) << m_err.str();
    const auto otherBytes = RunBytes("Камера 4", 6);
    EXPECT_EQ(ReadAll(other), std::vector<unsigned char>(otherBytes.begin(), otherBytes.end()));

    // An unknown record leaves no output file behind.
    EXPECT_EQ(Run({"archive", "get", "2", "-o", Path("none.rec0")}), kExitFailed);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "none.rec0"));

    // Added, then restored once: the log says so, and the chain still holds.
    ASSERT_EQ(Run({"archive", "log", "--run", "1", "--json"}), kExitOk);
    // Each event's previousHash equals the hash of the event before it; verify checks this chain.
    const QJsonArray events = Json(m_out.str()).array();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].toObject()["kind"].toString(), "added");
    EXPECT_EQ(events[1].toObject()["kind"].toString(), "restored");
    EXPECT_EQ(events[1].toObject()["detail"].toString().toStdString(), restored);
    EXPECT_EQ(events[1].toObject()["previousHash"], events[0].toObject()["hash"]);
    ASSERT_EQ(Run({"archive", "verify"}), kExitOk) << m_err.str();
    EXPECT_NE(m_out.str().find("цел"), std::string::npos);
}

// Three adds of the same run: --archive wins over the environment, the environment over the
// settings, and each chosen location gets its own archive file.
TEST_F(ArchiveCommands, TheLocationComesFromTheCommandLineThenTheEnvironmentThenTheSettings) {
    const std::string run = File("a.rec0", RunBytes("Камера 3", 1));
    m_sources.environment = Path("env.sqlite");
    ASSERT_EQ(Run({"archive", "add", run, "--archive", Path("cli.sqlite")}), kExitOk);
    ASSERT_EQ(Run({"archive", "add", run}), kExitOk);
    m_sources.environment.reset();
    ASSERT_EQ(Run({"archive", "add", run}), kExitOk);
    for (const char* made : {"cli.sqlite", "env.sqlite", "archive.sqlite"}) {
        EXPECT_TRUE(std::filesystem::exists(m_dir / made)) << made;
    }
}

TEST_F(ArchiveCommands, AnArchiveThatCannotBeUsedIsNamedAndLeftAlone) {
    // Something else under the archive's name, and a folder that cannot be made.
    WriteAll(m_dir / "notes.sqlite", std::string("not an archive\n"));
    // A regular file named "plain", so no folder can be made at plain/archive.sqlite.
    WriteAll(m_dir / "plain", std::string("a file\n"));
    const std::string run = File("a.rec0", RunBytes("Камера 3", 1));
    // Each unusable location fails with nothing on stdout and a message naming the location; the
    // foreign file is left untouched.
    for (const std::string& where : {Path("notes.sqlite"), Path("plain/archive.sqlite")}) {
        EXPECT_EQ(Run({"archive", "add", run, "--archive", where}), kExitFailed) << where;
        EXPECT_EQ(m_out.str(), "");
        EXPECT_NE(m_err.str().find(where), std::string::npos) << m_err.str();
    }
    EXPECT_EQ(FileText(m_dir / "notes.sqlite"), "not an archive\n");

    // A line feed in the archive's path shows as its escape: it never forges a line of its own.
    const std::string forged = Path("plain/x\nАрхив y цел: проверено записей 0, событий 0.");
    for (const char* command : {"verify", "list"}) {
        EXPECT_EQ(Run({"archive", command, "--archive", forged}), kExitFailed);
        EXPECT_EQ(Lines(m_err.str()), 1U) << m_err.str();
        EXPECT_NE(m_err.str().find(Path("plain/x\\x0aАрхив y цел")), std::string::npos)
            << m_err.str();
    }

    // An unusable location from the environment is refused and quoted the same way.
    m_sources.environment = "postgresql://";
    EXPECT_EQ(Run({"archive", "list"}), kExitFailed);
    EXPECT_NE(m_err.str().find("неверное место архива «postgresql://»"), std::string::npos)
        << m_err.str();
}

TEST_F(ArchiveCommands, DownloadedRunLandsInTheArchiveUnlessTurnedOff) {
    const auto block =
        ConfigBuilder().Points(100).Count(3).Period(60).Stamp({2024, 1, 2, 3, 4, 5}).Name("Склад");
    // An empty result means the simulated logger's image was written.
    ASSERT_EQ(WriteLoggerImage(m_image, EncodeConfig(block), SampleBytes({25, 26, 27})), "");

    // -o run produces run.rec0: the download adds the extension, and with the default settings it
    // also adds the run to the archive silently.
    ASSERT_EQ(Run({"download", "-o", Path("run")}), kExitOk) << m_err.str();
    EXPECT_EQ(m_err.str(), "");
    ASSERT_EQ(Run({"archive", "show", "1", "--json"}), kExitOk) << m_err.str();
    const QJsonObject run = Json(m_out.str()).object();
    EXPECT_EQ(run["sourcePath"].toString().toStdString(), Path("run.rec0"));
    EXPECT_EQ(run["logger"].toString(), "Склад");

    m_sources.settings.addDownloads = false;
    m_sources.settings.location = Path("off.sqlite");
    // With adding turned off the download still succeeds and no archive is created at the
    // configured location.
    ASSERT_EQ(Run({"download", "-o", Path("run2")}), kExitOk) << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(m_dir / "run2.rec0"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "off.sqlite"));
}

TEST_F(ArchiveCommands, AnArchiveThatFailsCostsTheDownloadOneWarning) {
    const auto block =
        ConfigBuilder().Points(100).Count(2).Period(60).Stamp({2024, 1, 2, 3, 4, 5}).Name("Склад");
    ASSERT_EQ(WriteLoggerImage(m_image, EncodeConfig(block), SampleBytes({25, 26})), "");
    WriteAll(m_dir / "notes.sqlite", std::string("not an archive\n"));
    WriteAll(m_dir / "plain", std::string("a file\n"));
    // Three failing locations: a foreign file, an impossible folder and an incomplete URI.
    for (const std::string& where :
         {Path("notes.sqlite"), Path("plain/archive.sqlite"), std::string("postgresql://")}) {
        m_sources.settings.location = where;
        // Removed so each pass downloads into an absent file.
        std::filesystem::remove(m_dir / "run.rec0");
        // A failing archive does not fail the download: exit OK, one warning line naming the
        // location, the recording written in full and the transfer message printed.
        EXPECT_EQ(Run({"download", "-o", Path("run")}), kExitOk) << where;
        EXPECT_EQ(Lines(m_err.str()), 1U) << m_err.str();
        EXPECT_NE(m_err.str().find(where), std::string::npos) << m_err.str();
        EXPECT_NE(m_err.str().find("не добавлена в архив"), std::string::npos) << m_err.str();
        EXPECT_EQ(ReadAll(m_dir / "run.rec0").size(), 67U + 4U) << where;
        EXPECT_NE(m_out.str().find("Передача 2 значений закончена"), std::string::npos);
    }
    EXPECT_EQ(FileText(m_dir / "notes.sqlite"), "not an archive\n");
}

TEST_F(ArchiveCommands, OnlyAddingMakesAnArchiveEveryOtherCommandSaysItIsNotThere) {
    const std::string typo = Path("typo/archive.sqlite");
    // A zero-length file where the archive should be.
    WriteAll(m_dir / "empty.sqlite", std::string());
    const std::vector<std::vector<std::string>> commands = {
        {"archive", "verify"},
        {"archive", "list"},
        {"archive", "show", "1"},
        {"archive", "log"},
        {"archive", "get", "1", "-o", Path("got.rec0")},
        {"archive", "place", "1", "Склад"},
        {"compare", "archive:1", "archive:2", "-o", Path("s.csv")},
    };
    for (const std::string& where : {typo, Path("empty.sqlite")}) {
        // Taken by value so appending --archive does not change the shared list.
        for (std::vector<std::string> args : commands) {
            args.insert(args.end(), {"--archive", where});
            EXPECT_EQ(Run(args), kExitFailed) << args[1];
            EXPECT_NE(m_err.str().find("архив не найден"), std::string::npos) << m_err.str();
            EXPECT_NE(m_err.str().find(where), std::string::npos) << m_err.str();
            // No verify or other command may report an intact archive when there is none.
            EXPECT_EQ(m_out.str().find("цел"), std::string::npos) << m_out.str();
        }
    }
    // The same from a mistyped $TERMIX_ARCHIVE.
    m_sources.environment = typo;
    EXPECT_EQ(Run({"archive", "verify"}), kExitFailed);
    EXPECT_NE(m_err.str().find("архив не найден"), std::string::npos) << m_err.str();
    // No command but add creates the mistyped folder or any output file, and the empty file stays
    // empty.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "typo"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "got.rec0"));
    EXPECT_TRUE(ReadAll(m_dir / "empty.sqlite").empty());

    // Adding makes it, and says so when it takes an empty file that was there.
    const std::string run = File("a.rec0", RunBytes("Камера 3", 1));
    ASSERT_EQ(Run({"archive", "add", run}), kExitOk) << m_err.str();
    EXPECT_TRUE(std::filesystem::exists(typo));
    // Add takes over the empty file, warns that it was empty, and verify accepts the result.
    ASSERT_EQ(Run({"archive", "add", run, "--archive", Path("empty.sqlite")}), kExitOk);
    EXPECT_NE(m_err.str().find("был пуст"), std::string::npos) << m_err.str();
    EXPECT_EQ(Run({"archive", "verify", "--archive", Path("empty.sqlite")}), kExitOk);
}

TEST_F(ArchiveCommands, APasswordInTheLocationIsNeverShown) {
    // A parameter libpq does not know makes every one of them refuse the location.
    const std::string typed = "postgresql://clerk:pw1@db/runs?sslmod=require";
    const std::string run = File("a.rec0", RunBytes("Камера 3", 1));
    const auto block =
        ConfigBuilder().Points(100).Count(2).Period(60).Stamp({2024, 1, 2, 3, 4, 5}).Name("Склад");
    ASSERT_EQ(WriteLoggerImage(m_image, EncodeConfig(block), SampleBytes({25, 26})), "");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool fromEnvironment;
    };
    const Case cases[] = {
        {"--archive", {"archive", "list", "--archive", typed}, false},
        {"TERMIX_ARCHIVE", {"archive", "add", run}, true},
        {"compare --archive",
         {"compare", "archive:1", "archive:2", "--json", "--archive", typed},
         false},
        {"compare, TERMIX_ARCHIVE", {"compare", "archive:1", "archive:2", "--json"}, true},
        {"download", {"download", "-o", Path("run")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case either sets the location in the environment or clears it so only --archive
        // supplies it.
        m_sources.environment =
            c.fromEnvironment ? std::optional<std::string>(typed) : std::nullopt;
        // The exit code is not checked here; only the combined output is.
        Run(c.args);
        const std::string said = m_out.str() + m_err.str();
        EXPECT_EQ(said.find("pw1"), std::string::npos) << said;
        EXPECT_NE(said.find("«sslmod»"), std::string::npos) << said;
    }
}

TEST_F(ArchiveCommands, AConnectionLostMidBatchStopsItWithOneMessageThatSaysWhy) {
    PgTestDatabase db;
    // The test is skipped when no PostgreSQL server is available.
    SKIP_WITHOUT_PG(db);
    m_sources.environment = db.Uri();
    const std::string first = File("a.rec0", RunBytes("Камера 3", 1));
    ASSERT_EQ(Run({"archive", "add", first}), kExitOk) << m_err.str();
    // The server drops the connection that brings this logger's run.
    ASSERT_EQ(db.SqlInside("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                           " IF NEW.logger_name = 'Обрыв' THEN"
                           " PERFORM pg_terminate_backend(pg_backend_pid()); END IF;"
                           " RETURN NEW; END $$;"
                           " CREATE TRIGGER cut BEFORE INSERT ON runs FOR EACH ROW"
                           " EXECUTE FUNCTION cut()")
                  .exitCode,
              0);
    const std::string second = File("b.rec0", RunBytes("Камера 4", 2));
    const std::string cut = File("cut.rec0", RunBytes("Обрыв", 3));
    const std::vector<std::string> after = {File("c.rec0", RunBytes("Камера 5", 4)),
                                            File("d.rec0", RunBytes("Камера 6", 5))};
    // The batch stops at the run whose insert kills the connection: only the run before it is
    // added.
    EXPECT_EQ(Run({"archive", "add", second, cut, after[0], after[1]}), kExitFailed);
    EXPECT_EQ(m_out.str(), "Добавлен, запись 2: " + second + "\n");
    const std::string err = m_err.str();
    // Two lines on stderr: the refusal of the cut file with the lost-connection reason, and a
    // count line; the files after it get no line of their own.
    EXPECT_EQ(Lines(err), 2U) << err;
    EXPECT_NE(err.find("Не добавлен в архив: " + cut + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("связь с сервером потеряна"), std::string::npos) << err;
    // No empty reason appears after the file name.
    EXPECT_EQ(err.find(": . "), std::string::npos) << err;
    EXPECT_NE(err.find("Не добавлено файлов: 2."), std::string::npos) << err;
}

TEST_F(ArchiveCommands, AServerThatStopsAnsweringMidBatchEndsItWithinTheBound) {
    PgTestDatabase db;
    SKIP_WITHOUT_PG(db);
    m_sources.environment = db.Uri();
    ServerLimits limits;
    // The answer bound is set far below the trigger's 20-second sleep, so the add ends on the
    // bound rather than on the server.
    limits.answer = std::chrono::milliseconds(300);
    m_sources.limits = limits;
    const std::string first = File("a.rec0", RunBytes("Камера 3", 1));
    ASSERT_EQ(Run({"archive", "add", first}), kExitOk) << m_err.str();
    // The server goes quiet inside the add of this logger's run, well past the bound.
    ASSERT_EQ(db.SqlInside("CREATE FUNCTION quiet() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                           " IF NEW.logger_name = 'Тишина' THEN PERFORM pg_sleep(20); END IF;"
                           " RETURN NEW; END $$;"
                           " CREATE TRIGGER quiet BEFORE INSERT ON runs FOR EACH ROW"
                           " EXECUTE FUNCTION quiet()")
                  .exitCode,
              0);
    const std::string quiet = File("quiet.rec0", RunBytes("Тишина", 2));
    const std::string after = File("c.rec0", RunBytes("Камера 5", 3));
    // The batch ends at the quiet run: nothing is added, and the file after it gets no line of its
    // own.
    EXPECT_EQ(Run({"archive", "add", quiet, after}), kExitFailed);
    EXPECT_EQ(m_out.str(), "");
    const std::string err = m_err.str();
    EXPECT_EQ(Lines(err), 2U) << err;
    EXPECT_NE(err.find("Не добавлен в архив: " + quiet + ": "), std::string::npos) << err;
    EXPECT_NE(err.find("сервер не ответил за 1 с"), std::string::npos) << err;
    EXPECT_NE(err.find("Не добавлено файлов: 1."), std::string::npos) << err;
}
