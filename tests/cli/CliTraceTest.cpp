// TERMIX_USB_TRACE at the program's real entry point.
#include "CliTestSupport.h"
#include "support/RunProgram.h"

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

} // namespace
