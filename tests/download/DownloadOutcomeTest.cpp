// SPDX-License-Identifier: GPL-3.0-or-later
// One table of logger runs, downloaded through the window's dialog and through termix-cli: both
// end alike and tell the user the same things in the same order.
#include "cli/CliCommands.h"
#include "download/DownloadDlg.h"
#include "download/DownloadFakes.h"
#include "link/DownloadedRun.h"
#include "link/SimulatedLogger.h"
#include "support/LinkFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Each sample is written as two bytes, the low byte of its index and then a zero, so n samples
// give 2n bytes; for n = 3 that is 0,0,1,0,2,0, and past 255 the index wraps because of the cast.
std::vector<std::uint8_t> SampleBytes(std::size_t n) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < n; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i));
        bytes.push_back(0);
    }
    return bytes;
}

// The stamp's month is 12 or 13, and since there is no thirteenth month, stampIsADate picks a
// valid or an invalid date while every other field of the block stays the same.
LoggerConfig Block(std::uint32_t count, bool stampIsADate) {
    LoggerConfig c;
    c.samplePoints = 1000;
    c.recordedCount = count;
    c.periodSec = 60;
    SetClockStamp(c, {2019, stampIsADate ? 12 : 13, 31, 23, 59, 30});
    c.startDelaySec = 45;
    return c;
}

struct OutcomeCase {
    const char* what;
    LoggerConfig block;
    // This can be fewer than recordedCount, so the image holds less data than its block claims, as
    // in the 100-counted, 32-sent cases.
    std::size_t samplesSent;
    bool downloaded;
    std::vector<std::string> messages; // the dialog's boxes, the command line's first lines
    // This is left null for runs that download, and it is read only when downloaded is false, so
    // it is never turned into a string.
    const char* windowStatus;          // only after a failure
    std::string cliStatus;             // the command line's last line after a failure
};

std::vector<OutcomeCase> Cases() {
    // Only the empty run expects this read-failed line at the end of stderr; the short-data cases
    // fail with an empty cliStatus.
    const std::string notRead = std::string(kDownloadReadFailedText) + "\n";
    return {
        {"a whole run", Block(300, true), 300, true, {}, nullptr, ""},
        {"a stamp that is no date",
         Block(300, false),
         300,
         true,
         {InvalidStampText(Block(300, false))},
         nullptr,
         ""},
        // A refused run says nothing about its stamp: nothing is made of it.
        {"more counted than sent",
         Block(100, true),
         32,
         false,
         {ShortDataText(100, 32)},
         kDownloadNotReadText,
         ""},
        {"more counted than sent, and no date",
         Block(100, false),
         32,
         false,
         {ShortDataText(100, 32)},
         kDownloadNotReadText,
         ""},
        {"nothing recorded",
         Block(0, true),
         0,
         false,
         {kTextNoData},
         kDownloadNotReadText,
         notRead},
    };
}

class DownloadOutcome : public ::testing::TestWithParam<OutcomeCase> {
protected:
    void SetUp() override {
        const OutcomeCase& c = GetParam();
        // WriteLoggerImage returns an empty string on success, so any other text fails the case
        // before it runs.
        ASSERT_EQ(WriteLoggerImage(image, EncodeConfig(c.block), SampleBytes(c.samplesSent)), "");
    }

    TempDir dir;
    // This member is declared after dir so that dir already exists when the path is built from it.
    std::filesystem::path image = dir / "logger.img";
    FakePause pause;
};

TEST_P(DownloadOutcome, TheWindowAndTheCommandLineAgree) {
    const OutcomeCase& c = GetParam();
    {
        SimulatedLogger logger(image);
        RecordingMessageBoxes boxes;
        // With no answers queued, AskSavePath returns an empty path, so asked counts a single
        // prompt after a download and none after a refusal.
        FakeSaveDialog saves; // cancels: the window's save adds nothing to tell
        CDownloadDlg dialog({logger, boxes, saves, pause});
        dialog.OnDownload();
        EXPECT_EQ(boxes.Texts(), c.messages) << "window";
        EXPECT_EQ(dialog.Run() != nullptr, c.downloaded);
        EXPECT_EQ(saves.asked, c.downloaded ? 1 : 0);
        if (!c.downloaded) {
            EXPECT_EQ(dialog.StatusText().toStdString(), c.windowStatus);
        }
        EXPECT_FALSE(logger.IsOpen());
        dialog.OnCancel();
    }
    {
        SimulatedLogger logger(image);
        std::ostringstream out;
        std::ostringstream err;
        CliStreams io{out, err, false};
        // The command line saves to dir/run, and run.rec0 is the file expected to exist only after
        // a download.
        const int exit = RunDownload(DownloadCommand{(dir / "run").string()}, logger, pause, io);
        std::string expected;
        for (const std::string& m : c.messages)
            expected += m + "\n";
        EXPECT_EQ(err.str(), expected + (c.downloaded ? "" : c.cliStatus)) << "command line";
        EXPECT_EQ(exit, c.downloaded ? kExitOk : kExitFailed);
        EXPECT_EQ(std::filesystem::exists(dir / "run.rec0"), c.downloaded);
        EXPECT_FALSE(logger.IsOpen());
    }
}

// Cases are named by their index (Case0 to Case4), because their descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(Runs, DownloadOutcome, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
