// SPDX-License-Identifier: GPL-3.0-or-later
// TERMIX_USB_TRACE at the program's real entry point.
#include "CliTestSupport.h"
#include "support/Privileges.h"
#include "support/RunProgram.h"

#include <sys/stat.h>

namespace {

const std::filesystem::path kExamples = TERMIX_EXAMPLES_DIR;

TEST(CliTrace, ADownloadLeavesEveryTransferInTheTraceFile) {
    TempDir dir;
    std::filesystem::copy_file(kExamples / "cold-room.logger", dir / "logger.img");
    const auto trace = dir / "usb.trace";
    const std::vector<std::string> env{"TERMIX_SIMULATED_LOGGER=" + (dir / "logger.img").string()};

    // Off unless asked for.
    ASSERT_EQ(RunProgram(TERMIX_CLI_PATH, {"download", "-o", (dir / "a").string()}, env).exitCode,
              0);
    EXPECT_FALSE(std::filesystem::exists(trace));

    auto traced = env;
    traced.push_back("TERMIX_USB_TRACE=" + trace.string());
    const Ran ran = RunProgram(TERMIX_CLI_PATH, {"download", "-o", (dir / "b").string()}, traced);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string text = FileText(trace);
    EXPECT_TRUE(text.starts_with("# Termix USB trace: pid ")) << text.substr(0, 200);
    // The start of a data read, its answer, the block, and the last page's request.
    EXPECT_NE(text.find(" OUT ep=0x01 len=3/3 status=ok data=00 10 01\n"), std::string::npos);
    EXPECT_NE(text.find(" IN ep=0x81 len=3/3 status=ok data=a5 "), std::string::npos);
    EXPECT_NE(text.find(" IN ep=0x81 len=64/64 status=ok data="), std::string::npos);
    EXPECT_NE(text.find(" CLOSE simulated:"), std::string::npos);

    // A second run appends.
    ASSERT_EQ(
        RunProgram(TERMIX_CLI_PATH, {"download", "-o", (dir / "c").string()}, traced).exitCode, 0);
    const std::string twice = FileText(trace);
    EXPECT_TRUE(twice.starts_with(text));
    EXPECT_GT(twice.size(), text.size());

    traced.back() = "TERMIX_USB_TRACE=" + (dir / "missing" / "usb.trace").string();
    const Ran unwritable =
        RunProgram(TERMIX_CLI_PATH, {"download", "-o", (dir / "d").string()}, traced);
    EXPECT_EQ(unwritable.exitCode, 0) << "a trace that cannot be written does not stop the work";
    EXPECT_NE(unwritable.err.find("TERMIX_USB_TRACE: не удалось открыть файл"), std::string::npos)
        << unwritable.err;
}

// Far beyond a download of the example; only a run that waits for ever reaches it.
constexpr int kHangGuardSeconds = 120;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(CliTrace, ATraceThatCannotBeWrittenIsToldOnceAndTheDownloadGoesOn) {
    TempDir dir;
    std::filesystem::copy_file(kExamples / "cold-room.logger", dir / "logger.img");
    const std::string logger = "TERMIX_SIMULATED_LOGGER=" + (dir / "logger.img").string();
    const auto download = [&](const std::string& trace, const std::string& output) {
        return RunProgramWithin(kHangGuardSeconds, TERMIX_CLI_PATH,
                                {"download", "-o", (dir / output).string()},
                                {logger, "TERMIX_USB_TRACE=" + trace});
    };

    // A pipe nobody reads would have held the open for ever.
    const auto fifo = dir / "trace-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Ran piped = download(fifo.string(), "a");
    ASSERT_FALSE(piped.timedOut) << "the download waited on the pipe";
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "TERMIX_USB_TRACE: не удалось открыть файл " + fifo.string() +
                             ": это не обычный файл\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "a.rec0"));

    // The disk fills up: the trace file is already as large as a file may grow.
    const auto full = dir / "full.trace";
    WriteAll(full, std::string());
    constexpr rlim_t kLimit = 1 << 20; // far above the recording the download writes
    std::filesystem::resize_file(full, kLimit);
    Ran filled;
    {
        const FileSizeLimit limit(kLimit);
        filled = download(full.string(), "b");
    }
    ASSERT_FALSE(filled.timedOut);
    EXPECT_EQ(filled.exitCode, 0) << filled.err;
    EXPECT_EQ(Count(filled.err, "TERMIX_USB_TRACE: не удалось записать в файл " + full.string() +
                                    ": нет места на диске"),
              1U)
        << filled.err;
    EXPECT_EQ(ReadAll(dir / "b.rec0"), ReadAll(dir / "a.rec0"));

    // The path is shown escaped.
    const std::string hostile = (dir / "no\x1b]0;owned\x07-folder" / "usb.trace").string();
    const Ran escaped = download(hostile, "c");
    EXPECT_EQ(escaped.exitCode, 0);
    EXPECT_EQ(escaped.err.find('\x1b'), std::string::npos) << escaped.err;
    EXPECT_NE(escaped.err.find("no\\x1b]0;owned\\x07-folder"), std::string::npos) << escaped.err;
}

} // namespace
