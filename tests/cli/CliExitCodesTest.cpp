// SPDX-License-Identifier: GPL-3.0-or-later
// Exit codes that tell the truth: usage errors are 2 in every command, output that did not
// arrive is a failure, odd limits are said.
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// Two recordings of six samples share one builder, so they differ only in their alarm limits, and
// the second has its lower limit above the upper one.
class CliExitCodes : public CliFileCommandTest {
protected:
    void SetUp() override {
        ConfigBuilder block;
        block.Count(6).Period(60).Stamp({2024, 2, 28, 22, 5, 0});
        const auto samples = SampleBytes({50, 90, 95, 50, 15, 50});
        WriteAll(m_dir / "run.rec0",
                 Concat({Bytes("TVX"), BlockBytes(block.Alarms(2, 8)), samples}));
        WriteAll(m_dir / "inverted.rec0",
                 Concat({Bytes("TVX"), BlockBytes(block.Alarms(8, 2)), samples}));
    }
};

} // namespace

// Each range reaches past the six samples, so every command must refuse it as a usage error, name
// the sample count and create no output file.
TEST_F(CliExitCodes, ARangeOutsideTheRecordingIsAUsageErrorInEveryCommand) {
    for (const std::string command : {"report", "export", "stats", "summary"}) {
        // stats takes no -o, so it is still checked that nothing named s.pdf appears for it.
        const std::string out = Path(command == "report"   ? "r.txt"
                                     : command == "export" ? "c.png"
                                                           : "s.pdf");
        for (const std::vector<std::string>& range : {std::vector<std::string>{"--last", "4321"},
                                                      {"--first", "7"},
                                                      {"--first", "7", "--last", "9"}}) {
            std::vector<std::string> args{command, Path("run.rec0")};
            if (command != "stats") {
                args.insert(args.end(), {"-o", out});
            }
            args.insert(args.end(), range.begin(), range.end());
            EXPECT_EQ(Run(args), kExitBadArguments) << command << " " << range[1];
            EXPECT_NE(m_err.str().find("в ней 6 значений"), std::string::npos) << m_err.str();
        }
        EXPECT_FALSE(fs::exists(out)) << command;
    }
    // Too few samples for a chart is a range the command cannot use.
    EXPECT_EQ(Run({"summary", Path("run.rec0"), "-o", Path("s.pdf"), "--first", "6"}),
              kExitBadArguments);
}

// A switch written as --name=value is refused even with an empty value, in every command that has
// such switches.
TEST(CliArgsStrict, ASwitchTakesNoValue) {
    const std::vector<std::vector<std::string>> cases = {
        {"stats", "a.rec0", "--json=yes"},        {"stats", "a.rec0", "--json="},
        {"info", "a.rec0", "--json=1"},           {"doctor", "--json=no"},
        {"configure", "--name", "A", "--led=on"},
    };
    for (const auto& args : cases) {
        const ParsedArgs p = ParseCliArgs(args);
        // An empty command means parsing failed and the reason is in error.
        EXPECT_FALSE(p.command) << args.back();
        EXPECT_NE(p.error.find("не принимает значения"), std::string::npos) << p.error;
    }
}

// Values from 10 to 500 inclusive are taken, including decimal and exponent forms, and are stored
// as std::stod reads the same text.
TEST(CliArgsStrict, ActivationEnergyOnlyWithinAPhysicalRange) {
    for (const std::string v : {"10", "500", "83.144", "1e2", "40"}) {
        const ParsedArgs p = ParseCliArgs({"stats", "a.rec0", "--activation-energy", v});
        ASSERT_TRUE(p.command) << v << ": " << p.error;
        EXPECT_DOUBLE_EQ(*std::get<StatsCommand>(*p.command).activationEnergy, std::stod(v));
    }
    // Refused are values just outside the range, non-finite ones, surrounding spaces, an explicit
    // plus, hex, a unit suffix, a comma as decimal point and the empty string.
    for (const std::string v : {"9.99", "500.01", "0", "-1", "999", "1e9", "inf", "nan", " 80",
                                "80 ", "+80", "0x50", "80kJ", "83,1", ""}) {
        const ParsedArgs p = ParseCliArgs({"stats", "a.rec0", "--activation-energy", v});
        EXPECT_FALSE(p.command) << "«" << v << "»";
        EXPECT_NE(p.error.find("от 10 до 500 кДж/моль"), std::string::npos) << p.error;
    }
    EXPECT_NE(UsageText().find("допустимо от 10 до 500"), std::string::npos);
}

// report writes only .txt, .xls and .csv; summary only .pdf; export .bmp, .png and .pdf; in
// any case, and the name's own extension, not a folder's.
TEST(CliArgsStrict, TheOutputsNameDecidesTheFormat) {
    // Extensions match in any case, and a folder's extension is ignored; csv is set only for names
    // ending in .csv.
    for (const std::string name : {"r.txt", "R.TXT", "r.Xls", "dir.png/r.csv", "r.CSV"}) {
        const ParsedArgs p = ParseCliArgs({"report", "a.rec0", "-o", name});
        ASSERT_TRUE(p.command) << name << ": " << p.error;
        EXPECT_EQ(std::get<ReportCommand>(*p.command).csv,
                  name.ends_with("sv") || name.ends_with("SV"));
    }
    ASSERT_TRUE(ParseCliArgs({"summary", "a.rec0", "-o", "s.PDF"}).command);
    // The refused names cover a wrong extension, the recording's own name, an extension that is
    // not the last one, an extension only on a folder, and a name that is only ".csv" and so has
    // no extension.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"report", "a.rec0", "-o", "x.png"}, ".txt, .xls или .csv"},
        {{"report", "a.rec0", "-o", "a.rec0"}, ".txt, .xls или .csv"},
        {{"report", "a.rec0", "-o", "x.txt.old"}, ".txt, .xls или .csv"},
        {{"report", "a.rec0", "-o", "dir.txt/x"}, ".txt, .xls или .csv"},
        {{"report", "a.rec0", "-o", "dir/.csv"}, ".txt, .xls или .csv"},
        {{"summary", "a.rec0", "-o", "x.png"}, ".pdf"},
        {{"summary", "a.rec0", "-o", "x"}, ".pdf"},
        {{"summary", "a.rec0", "-o", "a.rec0"}, ".pdf"},
        {{"export", "a.rec0", "-o", "x.txt"}, ".bmp, .png или .pdf"},
        {{"export", "a.rec0", "-o", "a.rec0"}, ".bmp, .png или .pdf"},
    };
    for (const auto& [args, accepted] : refused) {
        const ParsedArgs p = ParseCliArgs(args);
        EXPECT_FALSE(p.command) << args[3];
        EXPECT_NE(p.error.find("«" + args[3] + "» не известен команде " + args[0] +
                               ": имя должно кончаться на " + accepted),
                  std::string::npos)
            << p.error;
    }
}

// With inverted limits both stats and summary still succeed, print one warning with the limits as
// stored, and count excursions by them unchanged; a normal recording warns of nothing, even with
// --json.
TEST_F(CliExitCodes, InvertedLimitsAreWarnedAboutInStatsAndSummary) {
    const std::string warning = "Внимание: в записи нижняя аварийная граница (8.0 °C) выше "
                                "верхней (2.0 °C); выходы за границы посчитаны по ним как есть.\n";
    ASSERT_EQ(Run({"stats", Path("inverted.rec0")}), kExitOk);
    EXPECT_EQ(m_err.str(), warning);
    EXPECT_NE(m_out.str().find("Минимум"), std::string::npos);
    ASSERT_EQ(Run({"summary", Path("inverted.rec0"), "-o", Path("s.pdf")}), kExitOk);
    EXPECT_EQ(m_err.str(), warning);
    ASSERT_EQ(Run({"stats", Path("run.rec0"), "--json"}), kExitOk);
    EXPECT_EQ(m_err.str(), "");
}

// The real program with its standard output on a full device: an error and exit 1, whatever
// the command, not an empty file and 0.
TEST(CliStandardOutput, AWriteThatDoesNotArriveFails) {
    // Without /dev/full a failed write to standard output cannot be produced, so the test is
    // skipped.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    TempDir dir;
    const std::string recording = (fs::path(TERMIX_EXAMPLES_DIR) / "cold-room.rec0").string();
    const std::vector<std::vector<std::string>> commands = {
        {"--help"},
        {"stats", recording},
        {"stats", recording, "--json"},
        {"info", recording},
        {"info", recording, "--json"},
        {"doctor"},
        {"report", recording, "-o", (dir / "r.txt").string()},
        {"--version"},
    };
    for (const auto& command : commands) {
        // The shell passes TERMIX_CLI_PATH as $0 and the command as its arguments, sends standard
        // output to /dev/full, and exec makes the program's exit code the shell's.
        std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" >/dev/full", TERMIX_CLI_PATH};
        args.insert(args.end(), command.begin(), command.end());
        const Ran ran = RunProgram("/bin/sh", args);
        // Writes to /dev/full fail with no space left on the device, so even --help and --version
        // must exit 1 with that message.
        EXPECT_EQ(ran.exitCode, 1) << command[0] << ": " << ran.err;
        EXPECT_NE(ran.err.find("termix-cli: стандартный вывод не записан: нет места на диске\n"),
                  std::string::npos)
            << command[0] << ": " << ran.err;
    }
    // The same commands to a file that takes the bytes succeed.
    const Ran fine = RunProgram(TERMIX_CLI_PATH, {"stats", recording});
    EXPECT_EQ(fine.exitCode, 0) << fine.err;
    EXPECT_EQ(fine.err, "");
}
