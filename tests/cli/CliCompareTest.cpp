// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArchiveTestSupport.h"
#include "CliTestSupport.h"
#include "cli/ArchiveCommands.h"
#include "cli/CliCommands.h"
#include "cli/PaintingApplication.h"
#include "compare/OverlayChart.h"
#include "compare/StudyReport.h"
#include "compare/StudyTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Encodes a run with a 300 s period. Samples are tenths of a degree, so 50 becomes 5.0 in the CSV.
// By default the run starts at 2024-03-01 08:00, with unit 0 and limits 2 and 8; unit 1 is °F, as
// the conversion test shows.
std::vector<std::uint8_t> RunOf(const std::string& logger, const std::vector<std::int16_t>& samples,
                                CivilDateTime start = {2024, 3, 1, 8, 0, 0}, std::uint8_t unit = 0,
                                float low = 2, float high = 8) {
    Recording run;
    run.config = ConfigBuilder()
                     .Count(static_cast<std::uint32_t>(samples.size()))
                     .Period(300)
                     .Stamp(start)
                     .Alarms(low, high)
                     .Unit(unit)
                     .Name(logger);
    run.samples = samples;
    return EncodeRecording(run);
}

// termix-cli compare in this process, on files and an archive in a private folder.
class CliCompare : public ::testing::Test {
protected:
    // Clears both streams first, so each call's checks see only that call's output.
    int Run(const std::vector<std::string>& args) {
        m_out.str("");
        m_err.str("");
        // The last member is a lambda that returns m_sources when called. A change to m_sources
        // between calls therefore takes effect on the next Run.
        CliEnvironment env{{m_out, m_err, false},
                           nullptr,
                           m_clock,
                           m_pause,
                           m_dir / "loggerconfig.ini",
                           [] { return 1049; },
                           [this] { return m_sources; }};
        return RunCli(args, env);
    }

    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        WriteBytes(m_dir / name, bytes);
        return Path(name);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    // The study the window would build of the same runs, for comparing bytes.
    Study StudyOf(const std::vector<std::string>& paths, const StudyOptions& options = {}) {
        std::vector<LoadedRun> runs;
        for (const std::string& path : paths) {
            RunLoad load = LoadRunFile(path);
            EXPECT_TRUE(std::holds_alternative<LoadedRun>(load)) << path;
            runs.push_back(std::get<LoadedRun>(std::move(load)));
        }
        return MakeStudy(std::move(runs), options).study;
    }

    TempDir m_dir;
    FixedClock m_clock{{2024, 5, 1, 12, 0, 0}};
    NoPause m_pause;
    std::ostringstream m_out;
    std::ostringstream m_err;
    // The archive is archive.sqlite in the private folder. The other fields, including the fixed
    // time string, are passed as they stand.
    ArchiveSources m_sources{
        std::nullopt,
        {(m_dir / "archive.sqlite").string(), false},
        {"tester", "bench", [] { return std::string("2024-05-01T10:00:00Z"); }}};
};

} // namespace

TEST_F(CliCompare, CsvIsTheStudysBytes) {
    const std::string a = File("a.rec0", RunOf("Север", {50, 60, 70}));
    // b starts two and a half minutes after a, so its rows fall between a's.
    const std::string b = File("b.rec0", RunOf("Юг", {20, 90}, {2024, 3, 1, 8, 2, 30}));
    ASSERT_EQ(Run({"compare", a, b, "-o", Path("study.csv")}), kExitOk) << m_err.str();
    EXPECT_EQ(m_err.str(), "");
    // The message gives the number of runs compared.
    EXPECT_EQ(m_out.str(), "Сравнение записей (2) записано в " + Path("study.csv") + "\n");
    const Study study = StudyOf({a, b});
    EXPECT_EQ(FileText(Path("study.csv")), StudyCsvBytes(study, WholeStudyWindow(study)));
    // Each row's time is the run's start plus 300 s per index step, and its temperature is the raw
    // value divided by ten. For example, run 2's second row is 08:02:30 + 5 min = 08:07:30, and
    // its raw 90 prints as 9.0.
    EXPECT_EQ(FileText(Path("study.csv")), "run,logger,place,index,time,temperature_C\n"
                                           "1,Север,,1,2024-03-01T08:00:00,5.0\n"
                                           "1,Север,,2,2024-03-01T08:05:00,6.0\n"
                                           "1,Север,,3,2024-03-01T08:10:00,7.0\n"
                                           "2,Юг,,1,2024-03-01T08:02:30,2.0\n"
                                           "2,Юг,,2,2024-03-01T08:07:30,9.0\n");

    // Narrowed to logger-clock times, and aligned to each run's start.
    ASSERT_EQ(Run({"compare", a, b, "-o", Path("part.csv"), "--first-time", "2024-03-01 08:03",
                   "--last-time", "2024-03-01T08:07:30"}),
              kExitOk)
        << m_err.str();
    // Both bounds are inclusive and accept either a space or T between date and time. Here 08:03
    // to 08:07:30 keeps a's 08:05 row and b's 08:07:30 row, and each row keeps its original index
    // 2.
    EXPECT_EQ(FileText(Path("part.csv")), "run,logger,place,index,time,temperature_C\n"
                                          "1,Север,,2,2024-03-01T08:05:00,6.0\n"
                                          "2,Юг,,2,2024-03-01T08:07:30,9.0\n");
    ASSERT_EQ(Run({"compare", a, b, "-o", Path("aligned.csv"), "--align-starts"}), kExitOk);
    StudyOptions alignedOptions;
    alignedOptions.alignStarts = true;
    const Study aligned = StudyOf({a, b}, alignedOptions);
    // Aligned output must match a study built with alignStarts set.
    EXPECT_EQ(FileText(Path("aligned.csv")), StudyCsvBytes(aligned, WholeStudyWindow(aligned)));
    // A window after every sample leaves nothing to compare. That is a bad-arguments exit, and no
    // file is written.
    EXPECT_EQ(Run({"compare", a, b, "-o", Path("none.csv"), "--first-time", "2025-01-01"}),
              kExitBadArguments);
    EXPECT_FALSE(std::filesystem::exists(Path("none.csv")));
}

// The window writes these through the same two functions; so must the command line.
TEST_F(CliCompare, PngAndReportAreTheStudysBytes) {
    const std::string a = File("a.rec0", RunOf("Север", {50, 60, 70, 65}));
    const std::string b = File("b.rec0", RunOf("Юг", {20, 90, 85}, {2024, 3, 1, 8, 2, 30}));
    ASSERT_EQ(Run({"compare", a, b, "-o", Path("study.png")}), kExitOk) << m_err.str();
    ASSERT_EQ(Run({"compare", a, b, "-o", Path("study.pdf"), "--low", "3", "--high", "8"}), kExitOk)
        << m_err.str();

    const PaintingApplication painting;
    const Study study = StudyOf({a, b});
    // With no size given, the PNG must equal a 1920x1080 render of the same study.
    EXPECT_EQ(FileText(Path("study.png")),
              OverlayPngBytes(study, {WholeStudyWindow(study), {}}, QSize(1920, 1080)));
    StudyOptions typed;
    typed.lowLimit = 3;
    typed.highLimit = 8;
    const Study limited = StudyOf({a, b}, typed);
    // The study PDF is stamped with m_clock.Now(), the same fixed moment the command saw, which
    // lets the bytes match.
    EXPECT_EQ(FileText(Path("study.pdf")),
              StudyReportPdfBytes(limited, {WholeStudyWindow(limited), {}},
                                  StudyReportSource{m_clock.Now()}));
    EXPECT_EQ(FileText(Path("study.pdf")).substr(0, 5), "%PDF-");
}

TEST_F(CliCompare, JsonTableWithUnitsConvertedAndLimitsTyped) {
    const std::string a = File("a.rec0", RunOf("A", {50, 60}));
    // 41.0, 50.0 °F are 5.0, 10.0 °C; its limits differ from A's.
    const std::string b = File("b.rec0", RunOf("B", {410, 500}, {2024, 3, 1, 8, 0, 0}, 1, 30, 40));
    // --json alone is enough for a compare; no -o is needed.
    ASSERT_EQ(Run({"compare", a, b, "--json"}), kExitOk) << m_err.str();
    // Each converted run is named on stderr. The limits are left out because they differ between
    // runs, with a hint to type them.
    EXPECT_EQ(m_err.str(), "Запись 2 (" + b +
                               "): °F пересчитаны в °C\n"
                               "Границы не показаны: у записей они разные; задайте границы "
                               "исследования\n");
    QJsonParseError error{};
    const QJsonObject table =
        QJsonDocument::fromJson(QByteArray::fromStdString(m_out.str()), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << m_out.str();
    EXPECT_EQ(table["unit"].toString(), "C");
    EXPECT_EQ(table["limits"].toObject()["source"].toString(), "differing");
    EXPECT_EQ(table["runs"].toArray().size(), 2);
    // B's 50.0 °F converts to a max of 10.0 °C, so B is hottest. Both minima are 5.0, and run 1 is
    // named coldest. The spread of 5.0 equals the highest max 10.0 less the lowest min 5.0.
    EXPECT_EQ(table["runs"].toArray()[1].toObject()["max"].toDouble(), 10.0);
    EXPECT_EQ(table["hottestByMax"].toInt(), 2);
    EXPECT_EQ(table["coldestByMin"].toInt(), 1);
    EXPECT_EQ(table["spread"].toDouble(), 5.0);

    // Typed limits 5.5 and 9.5 replace the runs' own. A's 5.0 is one 300 s sample below the low
    // limit, and B's 10.0 is one 300 s sample above the high one. The JSON and the CSV come from
    // the same call.
    ASSERT_EQ(Run({"compare", a, b, "--json", "--low", "5.5", "--high=9.5", "-o", Path("t.csv")}),
              kExitOk)
        << m_err.str();
    const QJsonObject typed =
        QJsonDocument::fromJson(QByteArray::fromStdString(m_out.str())).object();
    EXPECT_EQ(typed["limits"].toObject()["source"].toString(), "typed");
    EXPECT_EQ(typed["runs"].toArray()[0].toObject()["timeBelowLowSec"].toInt(), 300);
    EXPECT_EQ(typed["runs"].toArray()[1].toObject()["timeAboveHighSec"].toInt(), 300);
    EXPECT_TRUE(std::filesystem::exists(Path("t.csv")));
}

TEST_F(CliCompare, ARunThatFailsIsNamedAndTheRestCompared) {
    const std::string a = File("a.rec0", RunOf("A", {50}));
    const std::string b = File("b.rec0", RunOf("B", {60}));
    // A short text file, refused with kWrongMagicText.
    const std::string text = File("notes.rec0", std::vector<std::uint8_t>{'h', 'i', '\n'});
    const std::string missing = Path("missing.rec0");
    // Two bad inputs among four give kExitFailed, yet the CSV of the two good runs is still
    // written.
    EXPECT_EQ(Run({"compare", a, text, b, missing, "-o", Path("s.csv")}), kExitFailed);
    const std::string err = m_err.str();
    EXPECT_NE(err.find("Не сравнивается: " + text + ": " + kWrongMagicText), std::string::npos)
        << err;
    EXPECT_NE(err.find("Не сравнивается: "), std::string::npos) << err;
    EXPECT_NE(err.find(missing), std::string::npos) << err;
    const Study study = StudyOf({a, b});
    EXPECT_EQ(FileText(Path("s.csv")), StudyCsvBytes(study, WholeStudyWindow(study)));

    // Fewer than two left: nothing is written.
    EXPECT_EQ(Run({"compare", a, missing, "-o", Path("one.csv")}), kExitFailed);
    // With a single readable run there is nothing to compare.
    EXPECT_NE(m_err.str().find("Сравнивать нечего"), std::string::npos) << m_err.str();
    EXPECT_FALSE(std::filesystem::exists(Path("one.csv")));
}

TEST_F(CliCompare, RunsFromTheArchiveWithTheirPlaces) {
    const std::string a = File("a.rec0", RunOf("A", {50, 55}));
    const std::string b = File("b.rec0", RunOf("B", {70, 75}));
    // a and b become archive runs 1 and 2; the rows below show B under archive:2.
    ASSERT_EQ(Run({"archive", "add", a, b}), kExitOk) << m_err.str();
    ASSERT_EQ(Run({"archive", "place", "2", "Склад, дверь"}), kExitOk) << m_err.str();
    // archive:9 does not exist, so it is named and the rest are compared. Run numbers follow
    // argument order, and a place containing a comma is quoted in the CSV.
    ASSERT_EQ(Run({"compare", "archive:2", a, "archive:9", "-o", Path("s.csv")}), kExitFailed);
    EXPECT_NE(m_err.str().find("Не сравнивается: archive:9"), std::string::npos) << m_err.str();
    EXPECT_EQ(FileText(Path("s.csv")), "run,logger,place,index,time,temperature_C\n"
                                       "1,B,\"Склад, дверь\",1,2024-03-01T08:00:00,7.0\n"
                                       "1,B,\"Склад, дверь\",2,2024-03-01T08:05:00,7.5\n"
                                       "2,A,,1,2024-03-01T08:00:00,5.0\n"
                                       "2,A,,2,2024-03-01T08:05:00,5.5\n");
    // Files alone never open the archive: a location that cannot be opened is no matter.
    // (a folder that is a file: no archive can be made there)
    m_sources.settings.location = a + "/archive.sqlite";
    EXPECT_EQ(Run({"compare", "archive:1", a, b, "-o", Path("t.csv")}), kExitFailed);
    EXPECT_NE(m_err.str().find("Не сравнивается: archive:1: "), std::string::npos) << m_err.str();
    EXPECT_EQ(Run({"compare", a, b, "--json"}), kExitOk) << m_err.str();
}

// Every archived run in a study written to a file gets an "exported" event naming the file and
// its format; a log that takes no event is reported and the file stays.
TEST_F(CliCompare, AStudyOfArchivedRunsIsLogged) {
    const std::string a = File("a.rec0", RunOf("A", {50, 55}));
    const std::string b = File("b.rec0", RunOf("B", {70, 75}));
    ASSERT_EQ(Run({"archive", "add", a, b}), kExitOk) << m_err.str();
    // Each output compares archive:2, the plain file a and archive:1, so each written file yields
    // two events.
    const struct {
        std::string output;
        std::string format;
    } outputs[] = {{Path("s.csv"), "(сравнение, CSV)"},
                   {Path("s.png"), "(сравнение, PNG)"},
                   {Path("s.pdf"), "(отчет исследования, PDF)"}};
    for (const auto& o : outputs) {
        ASSERT_EQ(Run({"compare", "archive:2", a, "archive:1", "-o", o.output}), kExitOk)
            << m_err.str();
    }
    // Printing JSON writes no file and adds no event, which keeps the count at six.
    EXPECT_EQ(Run({"compare", "archive:1", "archive:2", "--json"}), kExitOk);
    ASSERT_EQ(Run({"archive", "log", "--json"}), kExitOk) << m_err.str();
    std::vector<std::pair<int, std::string>> exported;
    for (const auto& e : QJsonDocument::fromJson(QByteArray::fromStdString(m_out.str())).array()) {
        if (e.toObject()["kind"].toString() == "exported") {
            exported.emplace_back(e.toObject()["run"].toInt(),
                                  e.toObject()["detail"].toString().toStdString());
        }
    }
    // Three outputs times two archived runs make six events; the plain file adds none.
    ASSERT_EQ(exported.size(), 6U) << m_out.str();
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string detail = outputs[i].output + " " + outputs[i].format;
        // For each output the events follow argument order, run 2 then run 1. Each detail is the
        // path followed by the format label.
        EXPECT_EQ(exported[2 * i], std::make_pair(2, detail));
        EXPECT_EQ(exported[2 * i + 1], std::make_pair(1, detail));
    }

    {
        // Opens the same archive directly and adds a trigger that aborts any insert into events.
        // The block ends the connection's scope before removeDatabase, so Qt can drop the
        // connection without a copy still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refuse-events");
        db.setDatabaseName(QString::fromStdString(Path("archive.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("CREATE TRIGGER refuse BEFORE INSERT ON events "
                               "BEGIN SELECT RAISE(ABORT, 'no more events'); END"))
            << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase("refuse-events");
    // The file is written before logging fails. The warning names the file and carries SQLite's
    // abort message, and the exit code is kExitFailed.
    EXPECT_EQ(Run({"compare", "archive:1", "archive:2", "-o", Path("u.csv")}), kExitFailed);
    EXPECT_NE(m_err.str().find("Внимание: файл " + Path("u.csv") +
                               " (сравнение, CSV) записан, но журнал архива не отметил экспорт: "),
              std::string::npos)
        << m_err.str();
    EXPECT_NE(m_err.str().find("no more events"), std::string::npos) << m_err.str();
    EXPECT_EQ(FileText(Path("u.csv")).substr(0, 4), "run,");
}

TEST_F(CliCompare, OutputThatIsARecordingIsRefused) {
    const std::string a = File("a.rec0", RunOf("A", {50}));
    const std::string b = File("b.rec0", RunOf("B", {60}));
    const std::string other = File("c.csv", RunOf("C", {70}));
    // a is a recording under its own name, and c.csv holds recording bytes under a CSV name. The
    // refusal goes by the content, not the extension, and each target stays byte for byte.
    for (const std::string& target : {a, other}) {
        const std::string before = FileText(target);
        EXPECT_EQ(Run({"compare", a, b, "-o", target}), kExitBadArguments) << target;
        EXPECT_EQ(FileText(target), before);
    }
}

TEST_F(CliCompare, UsageErrors) {
    const std::string a = File("a.rec0", RunOf("A", {50}));
    const std::string b = File("b.rec0", RunOf("B", {60}));
    // The cases are: one run only, no -o and no --json, a .txt target, only one limit, low above
    // high, a non-number, alignment with a time window, 30 February, an hour without its leading
    // zero, an end before the start, archive:0, --json with a value, and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"compare", a, "-o", "x.csv"},
        {"compare", a, b},
        {"compare", a, b, "-o", "x.txt"},
        {"compare", a, b, "-o", "x.csv", "--low", "2"},
        {"compare", a, b, "-o", "x.csv", "--low", "8", "--high", "2"},
        {"compare", a, b, "-o", "x.csv", "--low", "two", "--high", "8"},
        {"compare", a, b, "-o", "x.csv", "--align-starts", "--first-time", "2024-03-01"},
        {"compare", a, b, "-o", "x.csv", "--first-time", "2024-02-30"},
        {"compare", a, b, "-o", "x.csv", "--first-time", "2024-03-01 8:00"},
        {"compare", a, b, "-o", "x.csv", "--first-time", "2024-03-02", "--last-time", "2024-03-01"},
        {"compare", a, "archive:0", "-o", "x.csv"},
        {"compare", a, b, "-o", "x.csv", "--json=yes"},
        {"compare", a, b, "-o", "x.csv", "--frobnicate"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), kExitBadArguments) << args.back();
        // Each refusal is prefixed with the program name.
        EXPECT_NE(m_err.str().find("termix-cli: "), std::string::npos);
    }
    // x.csv is relative, so this checks the working directory.
    EXPECT_FALSE(std::filesystem::exists("x.csv"));
}

TEST(CompareArgs, MomentsAsTyped) {
    // A date alone means the day's first second when the second argument is false and its last
    // second when it is true. A time given to the minute gets seconds 0 either way.
    EXPECT_EQ(ParseMoment("2024-03-01", false), (CivilDateTime{2024, 3, 1, 0, 0, 0}));
    EXPECT_EQ(ParseMoment("2024-03-01", true), (CivilDateTime{2024, 3, 1, 23, 59, 59}));
    EXPECT_EQ(ParseMoment("2024-03-01 08:05", true), (CivilDateTime{2024, 3, 1, 8, 5, 0}));
    EXPECT_EQ(ParseMoment("2024-03-01T08:05:09", false), (CivilDateTime{2024, 3, 1, 8, 5, 9}));
    // Rejects empty text, an unpadded month, hour 24, an X separator, second 60, a signed year and
    // a malformed minute.
    for (const char* bad : {"", "2024-3-01", "2024-03-01 24:00", "2024-03-01X08:00",
                            "2024-03-01 08:00:60", "+024-03-01", "2024-03-01 08:0-"}) {
        EXPECT_FALSE(ParseMoment(bad, false)) << bad;
    }
}

// The real program: a run among 64 that cannot be read is named, the rest are compared and
// the CSV written, with exit code 1; the archive is never opened for files alone.
TEST(CliCompareProcess, SixtyFourRunsWithOneUnreadable) {
    const TempDir dir;
    std::vector<std::string> args{"compare"};
    // kMaxStudyRuns is 64, as the message below shows. Run i holds i and 0 and starts i minutes
    // after 08:00.
    for (int i = 0; i < kMaxStudyRuns; ++i) {
        const std::string path = (dir / ("r" + std::to_string(i) + ".rec0")).string();
        WriteBytes(path, RunOf("R" + std::to_string(i), {static_cast<std::int16_t>(i), 0},
                               AddSeconds({2024, 3, 1, 8, 0, 0}, i * 60)));
        args.push_back(path);
    }
    const std::string broken = (dir / "broken.rec0").string();
    WriteAll(broken, std::string("TVX"));
    // A file of only "TVX" is placed among the runs, after the ninth one.
    args.insert(args.begin() + 10, broken);
    const std::string csv = (dir / "study.csv").string();
    args.insert(args.end(), {"-o", csv});
    // HOME, the XDG folders and TERMIX_ARCHIVE point into the temporary folder or are empty, so
    // the program touches nothing outside it.
    const Ran ran = RunProgramWithin(
        120, TERMIX_CLI_PATH, args,
        {"HOME=" + dir.Path().string(), "XDG_CONFIG_HOME=" + (dir / "config").string(),
         "XDG_DATA_HOME=" + (dir / "data").string(), "TERMIX_ARCHIVE="});
    EXPECT_EQ(ran.exitCode, kExitFailed) << ran.err;
    EXPECT_EQ(ran.err, "Не сравнивается: " + UnexpectedFormatText(broken) + "\n");
    EXPECT_EQ(ran.out, "Сравнение записей (64) записано в " + csv + "\n");
    const std::string text = FileText(csv);
    // One header line plus two rows for each of the 64 runs gives 129 lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 * kMaxStudyRuns);
    // R63 starts at 08:00 + 63 min = 09:03, so its second row is at 09:08 and its 0 prints as 0.0.
    EXPECT_NE(text.find("\n64,R63,,2,2024-03-01T09:08:00,0.0\n"), std::string::npos);
    // The data folder never appears, so the archive was never opened.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}
