// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "recording/RecordingFile.h"
#include "support/RunProgram.h"

#include <filesystem>
#include <limits>

namespace {

namespace fs = std::filesystem;

// The largest run a logger can hold, in the shapes that push the arithmetic hardest.
struct LargestRun {
    const char* name;
    // Raw values written after the block, in tenths of a degree: the compare tests show 50
    // becoming 5.0.
    std::vector<std::int16_t> samples;
    // Alarm limits passed to ConfigBuilder::Alarms as they stand, including infinities, NaN and
    // inverted pairs.
    float low, high;
    std::uint8_t unit;
    // Checked against whether stats --json prints a non-null "mkt".
    bool mktShown; // no value at or below absolute zero
};

// Every run has kMaxRecordingSamples values, which the CSV line count below shows to be 32767. The
// swing run alternates -32768 and 32767. The ramp run sets value i to 2i - 32767, so it climbs
// from -32767 at i = 0 to 32765 at the last index and never leaves the int16 range.
std::vector<LargestRun> LargestRuns() {
    const std::size_t n = kMaxRecordingSamples;
    std::vector<std::int16_t> swing(n);
    for (std::size_t i = 0; i < n; ++i) {
        swing[i] = i % 2 == 0 ? std::numeric_limits<std::int16_t>::min()
                              : std::numeric_limits<std::int16_t>::max();
    }
    std::vector<std::int16_t> ramp(n);
    for (std::size_t i = 0; i < n; ++i) {
        ramp[i] = static_cast<std::int16_t>(static_cast<int>(2 * i) - 32767);
    }
    // Limits at the float maximum, or infinite, or NaN. Any arithmetic on them must neither fail
    // nor print "inf" or "nan".
    const float most = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    // mktShown follows the values. Swing holds -3276.8 and the ramp starts at -3276.7, both below
    // absolute zero, so their MKT is null. The all-top run (32767 in °F) and the cold room (45)
    // stay above it. The cold room's limits -3276.8 and 3276.7 are the int16 extremes read as
    // tenths.
    return {
        {"extremes in turn, widest limits", swing, -most, most, 0, false},
        {"all at the top, limits inverted", std::vector<std::int16_t>(n, 32767), most, -most, 1,
         true},
        {"ramp, infinite and NaN limits", ramp, -inf, std::numeric_limits<float>::quiet_NaN(), 0,
         false},
        {"a cold room, limits of a fault", std::vector<std::int16_t>(n, 45), -3276.8F, 3276.7F, 0,
         true},
    };
}

class CliBounds : public CliFileCommandTest {
protected:
    void WriteRun(const fs::path& path, const LargestRun& run) {
        // A period of 86400 s over 32767 values makes the run span 32766 days from its 2014 stamp,
        // which stretches the time arithmetic as far as the count allows.
        const LoggerConfig block = ConfigBuilder()
                                       .Count(static_cast<std::uint32_t>(run.samples.size()))
                                       .Period(86400)
                                       .Stamp({2014, 1, 1, 0, 0, 0})
                                       .Alarms(run.low, run.high)
                                       .Unit(run.unit)
                                       .Name("Склад 2");
        // The file is the three bytes "TVX", then the encoded block, then the samples.
        WriteAll(path, Concat({Bytes("TVX"), BlockBytes(block), SampleBytes(run.samples)}));
    }

    // Every command that reads a recording, each writing its own output.
    std::vector<std::vector<std::string>> Commands(const std::string& in) const {
        // Every command reads the same input. The ones with -o write into the fixture's folder and
        // are checked by file size rather than by stdout.
        return {
            {"info", in},
            {"info", in, "--json"},
            {"stats", in},
            {"stats", in, "--json"},
            {"report", in, "-o", Path("out.txt")},
            {"report", in, "-o", Path("out.csv")},
            {"export", in, "-o", Path("out.png")},
            {"export", in, "-o", Path("out.bmp"), "--size", "640x480"},
            {"export", in, "-o", Path("out.pdf")},
            {"summary", in, "-o", Path("summary.pdf")},
        };
    }
};

} // namespace

TEST_F(CliBounds, TheLargestLegalRunGoesThroughEveryCommand) {
    for (const LargestRun& run : LargestRuns()) {
        const std::string in = Path("largest.rec0");
        WriteRun(in, run);
        for (const auto& args : Commands(in)) {
            // Prefix naming the run and the command, used in every failure message below.
            const std::string what = std::string(run.name) + ": " + args[0] + " " + args.back();
            ASSERT_EQ(Run(args), kExitOk) << what << "\n" << m_err.str();
            // Commands with -o carry the output path at args[3]. An output of 1000 bytes or less
            // is taken as empty or cut short.
            if (args.size() > 3 && args[2] == "-o") {
                EXPECT_GT(fs::file_size(args[3]), 1000U) << what;
            } else {
                // 32767 here is the sample count: the cold room run holds only 45, yet every text
                // output must still contain it.
                EXPECT_NE(m_out.str().find("32767"), std::string::npos) << what << "\n"
                                                                        << m_out.str();
            }
            EXPECT_EQ(m_out.str().find("nan"), std::string::npos) << what;
            EXPECT_EQ(m_out.str().find("inf"), std::string::npos) << what;
            if (args[0] == "stats" && args.back() == "--json") {
                // The search is true when no null mkt is printed, so it must match mktShown
                // exactly.
                EXPECT_EQ(m_out.str().find("\"mkt\":null") == std::string::npos, run.mktShown)
                    << what << "\n"
                    << m_out.str();
            }
        }
        ASSERT_EQ(Run({"report", in, "-o", Path("out.csv")}), kExitOk);
        const std::string csv = FileText(Path("out.csv"));
        // One header line plus one line per sample gives 32768 newlines.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 32767) << run.name;
    }
}

// A block claiming 2^31 - 1 samples in a sparse file of that length: the reader refuses it
// before any sample is touched, whatever the command.
TEST_F(CliBounds, ACountNoLoggerCanHoldIsRefusedByEveryCommand) {
    const std::string in = Path("claims.rec0");
    // The block claims 0x7FFFFFFF samples but only three follow.
    const LoggerConfig block =
        ConfigBuilder().Count(0x7FFFFFFF).Period(60).Stamp({2014, 1, 1, 0, 0, 0});
    WriteAll(in, Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({1, 2, 3})}));
    // The file is stretched to the header plus 2 bytes for each claimed sample. The length
    // therefore agrees with the claim, and only the count itself can be refused.
    fs::resize_file(in, kRecordingHeaderSize + 2 * std::uintmax_t{0x7FFFFFFF});
    for (const auto& args : Commands(in)) {
        EXPECT_EQ(Run(args), kExitFailed) << args[0];
        // Every command gives the same message, with the claimed count and the 32767 limit, and
        // writes nothing to stdout.
        EXPECT_EQ(m_err.str(), "Файл " + in +
                                   " поврежден: в нем указано 2147483647 значений, а логгер "
                                   "хранит не больше 32767.\n")
            << args[0];
        EXPECT_EQ(m_out.str(), "") << args[0];
    }
    // No output file is created, not even an empty one.
    for (const char* name :
         {"out.txt", "out.csv", "out.png", "out.bmp", "out.pdf", "summary.pdf"}) {
        EXPECT_FALSE(fs::exists(Path(name))) << name;
    }
}

// The 400 MB picture of export --size 10000x10000 does not fit under an address-space limit
// of 300 MB, where a small picture still comes out (the program needs about 80 MB); under
// 640 MB it does, but a bitmap file of 300 MB beside it does not. Each time the export says
// so, fails, and leaves the older file byte for byte. ASan reserves terabytes of address
// space up front, so no limit can be set under it.
TEST_F(CliBounds, APictureThatDoesNotFitInMemoryKeepsTheOldFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#endif
    const std::string in = Path("run.rec0");
    WriteRun(in, LargestRuns()[3]);
    auto exportUnderLimit = [&](const char* limitKb, const std::string& out,
                                const std::string& size) {
        // The -c script sets the limit in kilobytes and then runs exec "$0" "$@". The first
        // argument after the script becomes $0, so the CLI replaces the shell, keeps the limit and
        // receives the remaining arguments. QT_QPA_PLATFORM=offscreen lets Qt render without a
        // display.
        return RunProgram("/bin/sh",
                          {"-c", std::string("ulimit -v ") + limitKb + " && exec \"$0\" \"$@\"",
                           TERMIX_CLI_PATH, "export", in, "-o", out, "--size", size},
                          {"QT_QPA_PLATFORM=offscreen"});
    };
    struct Case {
        const char* limitKb;
        const char* name;
    };
    for (const Case c :
         {Case{"300000", "old.png"}, Case{"300000", "old.bmp"}, Case{"640000", "old.bmp"}}) {
        const std::string what = std::string(c.name) + " under " + c.limitKb + " KB";
        const std::string out = Path(c.name);
        // A file of known text stands for the older picture that the failed export must leave
        // untouched.
        WriteAll(out, "the old picture");
        const Ran ran = exportUnderLimit(c.limitKb, out, "10000x10000");
        EXPECT_EQ(ran.exitCode, kExitFailed) << what << "\n" << ran.err;
        EXPECT_EQ(ran.out, "") << what;
        EXPECT_NE(ran.err.find("Недостаточно памяти для работы с файлом " + out + "."),
                  std::string::npos)
            << what << "\n"
            << ran.err;
        EXPECT_EQ(FileText(out), "the old picture") << what;

        // The same limit lets a 640x480 picture through, so the failure above comes from the
        // picture's size and not from the limit alone.
        const Ran small = exportUnderLimit(c.limitKb, out, "640x480");
        EXPECT_EQ(small.exitCode, kExitOk) << what << "\n" << small.err;
        EXPECT_NE(FileText(out), "the old picture") << what;
    }
    // Only run.rec0, old.png and old.bmp may remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 3)
        << "no temporary file is left behind";
}
