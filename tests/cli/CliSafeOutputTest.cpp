// SPDX-License-Identifier: GPL-3.0-or-later
// What termix-cli writes never costs a recording, and what it prints never steers a terminal.
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "platform/TerminalText.h"
#include "support/RunProgram.h"

namespace {

namespace fs = std::filesystem;

// A name that would set the window title, clear the screen, turn the line around, break it and
// upset a UTF-8 decoder, if it reached a terminal as it is.
const std::string kHostile = "\x1b]0;owned\x07\x1b[2J\xe2\x80\xae"
                             "x\ny\xff";

// Besides an ordinary recording, one copy sits under the hostile name and a one-value file under
// the hostile name with "-one". The bytes are kept to compare targets afterwards.
class CliSafeOutput : public CliFileCommandTest {
protected:
    void SetUp() override {
        ConfigBuilder block;
        block.Period(60).Stamp({2015, 3, 5, 10, 0, 0}).Alarms(2, 8);
        m_recording = Concat({Bytes("TVX"), BlockBytes(block.Count(4)), SampleBytes({1, 2, 3, 4})});
        WriteAll(m_dir / "run.rec0", m_recording);
        WriteAll(m_dir / (kHostile + ".rec0"), m_recording);
        WriteAll(m_dir / (kHostile + "-one.rec0"),
                 Concat({Bytes("TVX"), BlockBytes(block.Count(1)), SampleBytes({1})}));
    }

    // Nothing raw on either stream: no control but the line feeds that end lines, no
    // bidirectional control, no byte that is not UTF-8.
    void ExpectHarmless(const std::string& what) const {
        // TerminalText gives back its input unchanged only when the text holds nothing it would
        // escape.
        EXPECT_EQ(TerminalText(m_out.str(), true), m_out.str()) << what;
        EXPECT_EQ(TerminalText(m_err.str(), true), m_err.str()) << what;
    }

    std::vector<unsigned char> m_recording;
};

} // namespace

TEST_F(CliSafeOutput, NoExportTakesThePlaceOfARecording) {
    const std::string run = Path("run.rec0");
    // link.txt and hard.png lead to the recording itself through a symlink and a hard link.
    // older.pdf is a different recording with the same bytes, and old.csv is no recording at all.
    fs::create_symlink(run, m_dir / "link.txt");
    fs::create_hard_link(run, m_dir / "hard.png");
    WriteAll(m_dir / "older.pdf", m_recording);
    WriteAll(m_dir / "old.csv", std::string("keep?"));
    fs::create_directory(m_dir / "sub");
    struct Case {
        std::vector<std::string> args;
        std::string target;
        std::string said;
    };
    // "sub/../link.txt" reaches the same link through a folder. Each case must be refused as an
    // argument error naming the output path and the reason, and must leave the target's bytes
    // intact.
    const Case cases[] = {
        {{"report", run, "-o", Path("link.txt")}, "link.txt", "это файл самой записи " + run},
        {{"report", run, "-o", Path("sub/../link.txt")}, "link.txt", "самой записи"},
        {{"export", run, "-o", Path("hard.png")}, "hard.png", "это файл самой записи " + run},
        {{"summary", run, "-o", Path("older.pdf")}, "older.pdf", "другой файл записи"},
        {{"export", run, "-o", Path("older.pdf")}, "older.pdf", "Экспорт записи " + run},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), kExitBadArguments) << c.target;
        // args[3] is the -o value exactly as given.
        EXPECT_NE(m_err.str().find(c.args[3]), std::string::npos) << m_err.str();
        EXPECT_NE(m_err.str().find(c.said), std::string::npos) << m_err.str();
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(ReadAll(m_dir / c.target), m_recording) << c.target;
    }
    // The recording survives every case, and link.txt is still a symlink rather than a new regular
    // file.
    EXPECT_EQ(ReadAll(run), m_recording);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));

    // The name as a shell gives it after a slip of completion, from the recording's folder.
    const fs::path before = fs::current_path();
    // Relative names resolve against the current folder, so the test moves into the temp folder.
    // The checks are EXPECT, not ASSERT, so the previous folder is always restored.
    fs::current_path(m_dir.Path());
    EXPECT_EQ(Run({"report", "run.rec0", "-o", "./run.rec0"}), kExitBadArguments);
    EXPECT_EQ(Run({"summary", "run.rec0", "-o", "run.rec0"}), kExitBadArguments);
    EXPECT_EQ(Run({"report", "run.rec0", "-o", "./link.txt"}), kExitBadArguments);
    fs::current_path(before);
    EXPECT_EQ(ReadAll(run), m_recording);

    // A file that is no recording is replaced as before.
    EXPECT_EQ(Run({"report", run, "-o", Path("old.csv")}), kExitOk) << m_err.str();
    // The CSV header beginning "index" has replaced the old "keep?".
    EXPECT_EQ(FileText(m_dir / "old.csv").substr(0, 5), "index");
}

TEST_F(CliSafeOutput, AHostileNameIsShownEscapedOnEveryLine) {
    // The escaped form contains \x0a for the line feed, so the name can never split an output
    // line.
    const std::string shown = TerminalText(kHostile);
    ASSERT_NE(shown.find("\\x0a"), std::string::npos);
    const std::string hostile = Path(kHostile + ".rec0");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"report", hostile, "-o", Path(kHostile + ".txt")}, kExitOk}, // success line
        {{"summary", hostile, "-o", Path(kHostile + ".pdf")}, kExitOk},
        {{"export", hostile, "-o", Path(kHostile + ".png"), "--size", "64x48"}, kExitOk},
        {{"info", Path("missing" + kHostile + ".rec0")}, kExitFailed}, // open error
        {{"stats", Path("missing" + kHostile + ".rec0")}, kExitFailed},
        {{"info", Path(kHostile + "-one.rec0")}, kExitFailed}, // no recording
        {{"report", Path(kHostile + "-one.rec0"), "-o", Path("r.txt")}, kExitFailed},
        {{"report", hostile, "-o", Path("no/" + kHostile + ".txt")}, kExitFailed}, // write error
        {{"report", hostile, "-o", hostile}, kExitBadArguments},                   // its format
        {{"report", hostile, "-o", Path("r.txt"), "--first", kHostile}, kExitBadArguments},
        {{"stats", hostile, kHostile}, kExitBadArguments},
        {{kHostile}, kExitBadArguments},
    };
    for (const Case& c : cases) {
        // The label is the command plus the case's position in the array, taken by pointer
        // difference.
        const std::string what = c.args[0] + " #" + std::to_string(&c - cases);
        EXPECT_EQ(Run(c.args), c.exitCode) << what << m_err.str();
        ExpectHarmless(what);
        // The name must still be shown, only escaped, wherever it appears.
        EXPECT_NE((m_out.str() + m_err.str()).find(shown), std::string::npos)
            << what << "\n"
            << m_out.str() << m_err.str();
    }
    fs::create_symlink(hostile, m_dir / (kHostile + "-link.txt"));
    EXPECT_EQ(Run({"report", hostile, "-o", Path(kHostile + "-link.txt")}), kExitBadArguments);
    ExpectHarmless("refusal");
    // The escaped name is followed by the rest of the refusal unchanged.
    EXPECT_NE(m_err.str().find(shown + "-link.txt - это файл самой записи "), std::string::npos)
        << m_err.str();
}

// The real program, its trace's error included.
TEST_F(CliSafeOutput, TheProgramPrintsNoRawControl) {
    const std::string hostile = Path(kHostile + ".rec0");
    // The download run points the USB trace into a missing folder named with the hostile text, and
    // the simulated logger at a file that does not exist. That failure has to print the name.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> runs = {
        {{"report", hostile, "-o", Path(kHostile + ".xls")}, {}},
        {{"info", Path(kHostile + "-one.rec0")}, {}},
        {{"download", "-o", Path("x")},
         {"TERMIX_USB_TRACE=" + Path("no/" + kHostile),
          "TERMIX_SIMULATED_LOGGER=" + Path("absent.logger")}},
    };
    for (const auto& [args, env] : runs) {
        // This runs the built executable in its own process, with the given variables added to its
        // environment.
        const Ran ran = RunProgram(TERMIX_CLI_PATH, args, env);
        EXPECT_NE(ran.exitCode, -1);
        EXPECT_EQ(TerminalText(ran.out, true), ran.out) << args[0];
        EXPECT_EQ(TerminalText(ran.err, true), ran.err) << args[0];
        EXPECT_NE((ran.out + ran.err).find(TerminalText(kHostile)), std::string::npos)
            << args[0] << ": " << ran.out << ran.err;
    }
}
