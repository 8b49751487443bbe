// SPDX-License-Identifier: GPL-3.0-or-later
// The committed examples must come out of the tree's own programs byte for byte, and the
// program itself must behave at its real entry point.
#include "CliTestSupport.h"
#include "support/RunProgram.h"

namespace {

// The folder of committed examples, set when the tests are built.
const std::filesystem::path kExamples = TERMIX_EXAMPLES_DIR;

} // namespace

// make-examples must rebuild the committed logger image exactly. A download from that image must
// then rebuild the committed recording, with nothing written to stderr.
TEST(Examples, RegenerateByteForByte) {
    TempDir dir;
    const Ran made = RunProgram(MAKE_EXAMPLES_PATH, {(dir / "cold-room.logger").string()}, {});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(ReadAll(dir / "cold-room.logger"), ReadAll(kExamples / "cold-room.logger"));

    const Ran downloaded =
        RunProgram(TERMIX_CLI_PATH, {"download", "-o", (dir / "cold-room").string()},
                   {"TERMIX_SIMULATED_LOGGER=" + (dir / "cold-room.logger").string()});
    ASSERT_EQ(downloaded.exitCode, 0) << downloaded.err;
    EXPECT_EQ(downloaded.err, "");
    EXPECT_EQ(ReadAll(dir / "cold-room.rec0"), ReadAll(kExamples / "cold-room.rec0"));
    // A download leaves the logger's memory alone.
    EXPECT_EQ(ReadAll(dir / "cold-room.logger"), ReadAll(kExamples / "cold-room.logger"));
}

TEST(Examples, TheProgramAtItsEntryPoint) {
    // info --json prints the recording's summary as one JSON line ending in a line feed.
    const Ran info = RunProgram(TERMIX_CLI_PATH,
                                {"info", (kExamples / "cold-room.rec0").string(), "--json"}, {});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out,
              "{\"name\":\"Холодная камера\",\"start\":\"2015-03-02T09:00:00\","
              "\"periodSec\":60,\"count\":4320,\"unit\":\"C\",\"lowAlarm\":2,"
              "\"highAlarm\":8,\"min\":1.5,\"max\":11.9,\"axisTop\":40.0,\"axisBottom\":0.0}\n");

    TempDir dir;
    // The simulated logger's file does not exist: the exit code is 1 and no recording is left
    // behind.
    const Ran noLogger =
        RunProgram(TERMIX_CLI_PATH, {"download", "-o", (dir / "x").string()},
                   {"TERMIX_SIMULATED_LOGGER=" + (dir / "absent.logger").string()});
    EXPECT_EQ(noLogger.exitCode, 1);
    EXPECT_NE(noLogger.err.find("Подключение невозможно. Убедитесь, что логгер подключен к ПК и "
                                "повторите снова ."),
              std::string::npos)
        << noLogger.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.rec0"));

    // An unknown option exits with 2, and the message quotes the option in «».
    const Ran bad = RunProgram(TERMIX_CLI_PATH, {"download", "--out", "x"}, {});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("«--out»"), std::string::npos) << bad.err;

    const Ran help = RunProgram(TERMIX_CLI_PATH, {"--help"}, {});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("info FILE [--json]"), std::string::npos);
}

// From cron or ssh there is no XDG_RUNTIME_DIR: the files are written and nothing is said.
TEST(Examples, DrawingCommandsAreQuietWithoutARuntimeFolder) {
    // XDG_RUNTIME_DIR is set but empty for each command, and args[3] is always the output path
    // that must then exist.
    TempDir dir;
    const std::string recording = (kExamples / "cold-room.rec0").string();
    const std::vector<std::vector<std::string>> commands{
        {"export", recording, "-o", (dir / "chart.png").string()},
        {"export", recording, "-o", (dir / "chart.pdf").string()},
        {"summary", recording, "-o", (dir / "summary.pdf").string()},
    };
    for (const auto& args : commands) {
        const Ran ran = RunProgram(TERMIX_CLI_PATH, args, {"XDG_RUNTIME_DIR="});
        EXPECT_EQ(ran.exitCode, 0) << args[3] << ran.err;
        EXPECT_EQ(ran.err, "") << args[3];
        EXPECT_TRUE(std::filesystem::exists(args[3])) << args[3];
    }
}
