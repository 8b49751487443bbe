// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTestSupport.h"
#include "cli/CliCommands.h"
#include "link/LoggerLink.h"

namespace {

// Each test gets a fresh temporary folder, a logger image inside it, a simulated logger reading
// that image, captured output and a non-terminal flag that a test may set before calling Download.
class CliDownload : public ::testing::Test {
protected:
    // A run as the logger keeps it: its own stamp and the delay to the first sample.
    LoggerConfig LoggerBlock(std::uint32_t count) {
        // The fields are chosen so the first sample's time crosses a year boundary: 2019-12-31
        // 23:59:30 plus the 45 s delay gives 2020-01-01 00:00:15, which the download test expects
        // in the stored block.
        return ConfigBuilder()
            .Points(100)
            .Count(count)
            .Period(60)
            .Stamp({2019, 12, 31, 23, 59, 30})
            .Delay(45)
            .Alarms(2, 8)
            .Name("Склад");
    }

    // An empty string from WriteLoggerImage means the image was written; a failed ASSERT here
    // returns only from this helper, so the calling test keeps running.
    void MakeImage(const LoggerConfig& block, const std::vector<std::uint8_t>& data) {
        ASSERT_EQ(WriteLoggerImage(m_image, EncodeConfig(block), data), "");
    }

    int Download(const std::string& output) {
        // The streams are built on each call, so setting m_terminal between two downloads changes
        // how the second one reports progress.
        CliStreams io{m_streams.out, m_streams.err, m_terminal};
        return RunDownload(DownloadCommand{output}, m_logger, m_pause, io);
    }

    // Members initialise in declaration order: the folder must exist before m_image is formed from
    // it, and m_image before the logger that opens it.
    TempDir m_dir;
    std::filesystem::path m_image = m_dir / "logger.img";
    SimulatedLogger m_logger{m_image};
    NoPause m_pause;
    CapturedStreams m_streams;
    bool m_terminal = false;
};

} // namespace

TEST_F(CliDownload, WritesTheRunWithTheStartTimeOfTheFirstSample) {
    const std::vector<std::int16_t> samples{25, -3, 81, 79, 40};
    MakeImage(LoggerBlock(5), SampleBytes(samples));
    EXPECT_EQ(Download((m_dir / "run").string()), kExitOk);

    LoggerConfig stored = LoggerBlock(5);
    // The stored copy differs from the logger's block only in its stamp, moved forward by the
    // delay: 23:59:30 + 45 s = 00:00:15 on the next day.
    SetClockStamp(stored, {2020, 1, 1, 0, 0, 15});
    EXPECT_EQ(ReadAll(m_dir / "run.rec0"),
              Concat({Bytes("TVX"), BlockBytes(stored), SampleBytes(samples)}));
    EXPECT_EQ(m_streams.err.str(), "");
    EXPECT_EQ(m_streams.out.str(),
              "Передача 5 значений закончена: " + (m_dir / "run.rec0").string() + "\n");
    // The logger must be closed again after a successful download.
    EXPECT_FALSE(m_logger.IsOpen());
    // A download leaves the logger's memory as it was.
    EXPECT_EQ(ReadAll(m_image), Concat({BlockBytes(LoggerBlock(5)), SampleBytes(samples)}));
}

// The expected values match the conversion °F = °C × 1.8 + 32 in tenths, cut toward zero: 1 gives
// 321.8 and so 321, -179 gives -2.2 and so -2, 370 gives 986.
TEST_F(CliDownload, FahrenheitRunIsStoredInFahrenheitTenths) {
    LoggerConfig block = LoggerBlock(5);
    block.tempUnit = 1;
    MakeImage(block, SampleBytes({1, -1, -178, -179, 370}));
    ASSERT_EQ(Download((m_dir / "f.rec0").string()), kExitOk);
    const auto bytes = ReadAll(m_dir / "f.rec0");
    // 67 bytes of header and block come before the five samples of two bytes each.
    ASSERT_EQ(bytes.size(), 67U + 10U);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 67, bytes.end()),
              SampleBytes({321, 318, 0, -2, 986}));
}

// With month 13 the stamp is no date, so the delay is not added: the block is stored byte for byte
// as the logger sent it, and the warning shows the raw fields in day-month-year order.
TEST_F(CliDownload, InvalidStampIsKeptWithAWarning) {
    LoggerConfig block = LoggerBlock(2);
    block.month = 13;
    MakeImage(block, SampleBytes({1, 2}));
    ASSERT_EQ(Download((m_dir / "odd.rec0").string()), kExitOk);
    EXPECT_EQ(ReadAll(m_dir / "odd.rec0"),
              Concat({Bytes("TVX"), BlockBytes(block), SampleBytes({1, 2})}));
    EXPECT_EQ(m_streams.err.str(), "Внимание: логгер передал некорректное время 31-13-2019 "
                                   "23:59:30; время начала записи сохранено без изменений.\n");
}

// Each case builds its own folder, image and logger, applies one fault, and checks that the
// download fails with exactly its messages, prints nothing to standard output and leaves the
// earlier file untouched.
TEST_F(CliDownload, FailuresExitWithTheirMessagesAndWriteNothing) {
    struct Case {
        const char* what;
        std::function<void(SimulatedLogger&)> fault;
        std::uint32_t count;
        std::size_t dataBytes;
        std::string err;
    };
    // Every failure to connect ends with this line, after any more specific reason.
    const std::string noConnection = std::string(kDownloadNoConnectionText) + "\n";
    const Case cases[] = {
        {"no logger", [](auto& l) { l.SetAttached(false); }, 5, 10, noConnection},
        {"no handle", [](auto& l) { l.SetOpenGivesNoHandle(true); }, 5, 10,
         std::string(kTextNoHandle) + "\n" + noConnection},
        {"start answer lost", [](auto& l) { l.FailRead(1, SimulatedLogger::Failure::Timeout); }, 5,
         10, std::string(kTextWriteFailed) + "\n" + kDownloadReadFailedText + "\n"},
        {"page lost", [](auto& l) { l.FailRead(4); }, 5, 10,
         std::string(kTextReadFailed) + "\n" + kDownloadReadFailedText + "\n"},
        {"unplugged", [](auto& l) { l.UnplugAfterPages(1); }, 2100, 4200,
         std::string(kTextReadFailed) + "\n" + kDownloadReadFailedText + "\n"},
        {"no data", [](auto&) {}, 0, 0,
         std::string(kTextNoData) + "\n" + kDownloadReadFailedText + "\n"},
        {"count beyond the data", [](auto&) {}, 40, 10,
         "Логгер сообщил о 40 значениях, но передал только 32. Файл не записан.\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto image = dir / "logger.img";
        ASSERT_EQ(WriteLoggerImage(image, EncodeConfig(LoggerBlock(c.count)),
                                   std::vector<std::uint8_t>(c.dataBytes, 1)),
                  "");
        SimulatedLogger logger(image);
        // The fault is armed before the download starts, so it hits the first matching step.
        c.fault(logger);
        // A previous run with the target's name must survive any failure.
        WriteAll(dir / "run.rec0", "old");
        CapturedStreams s;
        CliStreams io{s.out, s.err, false};
        EXPECT_EQ(RunDownload(DownloadCommand{(dir / "run").string()}, logger, m_pause, io),
                  kExitFailed)
            << c.what;
        EXPECT_EQ(s.err.str(), c.err) << c.what;
        EXPECT_EQ(s.out.str(), "") << c.what;
        EXPECT_EQ(FileText(dir / "run.rec0"), "old") << c.what;
        // Only the image and the old run file may remain: a failed download leaves no partial or
        // temporary file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                                std::filesystem::directory_iterator()),
                  2)
            << c.what;
        EXPECT_FALSE(logger.IsOpen()) << c.what;
    }
}

// The image file does not exist, so opening the logger fails with the logger's own error text,
// which must appear exactly once before the no-connection line.
TEST_F(CliDownload, ALibraryReasonForNoConnectionIsShownOnce) {
    TempDir dir;
    SimulatedLogger logger(dir / "missing.img");
    CapturedStreams s;
    CliStreams io{s.out, s.err, false};
    EXPECT_EQ(RunDownload(DownloadCommand{(dir / "run").string()}, logger, m_pause, io),
              kExitFailed);
    const std::string why = logger.LastError();
    ASSERT_FALSE(why.empty());
    EXPECT_EQ(s.err.str(), why + "\n" + kDownloadNoConnectionText + "\n");
}

TEST_F(CliDownload, ReplacesAnExistingFileOnlyWithACompleteOne) {
    MakeImage(LoggerBlock(3), SampleBytes({1, 2, 3}));
    WriteAll(m_dir / "run.rec0", "previous run");
    ASSERT_EQ(Download((m_dir / "run.rec0").string()), kExitOk);
    // The old text is replaced by a full run: 67 bytes of header and block plus three two-byte
    // samples, and a name already ending in .rec0 is not extended again.
    EXPECT_EQ(ReadAll(m_dir / "run.rec0").size(), 67U + 6U);

    // A folder where the file should go cannot be replaced: the error, and nothing else moves.
    std::filesystem::create_directory(m_dir / "taken.rec0");
    // Earlier output is cleared so the check below sees only this download's error.
    m_streams.err.str("");
    EXPECT_EQ(Download((m_dir / "taken.rec0").string()), kExitFailed);
    EXPECT_NE(m_streams.err.str(), "");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "taken.rec0"));
    // A missing parent folder fails the download and is not created.
    EXPECT_EQ(Download((m_dir / "missing" / "run").string()), kExitFailed);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));
}

TEST_F(CliDownload, ProgressOnlyOnATerminal) {
    // With 2100 samples the download passes two pages; progress goes to the error stream as lines
    // that start with a carriage return so each overwrites the last, and a final line feed ends
    // them.
    MakeImage(LoggerBlock(2100), std::vector<std::uint8_t>(4200, 0)); // two pages
    ASSERT_EQ(Download((m_dir / "quiet").string()), kExitOk);
    EXPECT_EQ(m_streams.err.str(), "");

    m_terminal = true;
    ASSERT_EQ(Download((m_dir / "shown").string()), kExitOk);
    const std::string err = m_streams.err.str();
    EXPECT_NE(err.find("\rЗагрузка данных: 20%"), std::string::npos) << err;
    EXPECT_NE(err.find("\rЗагрузка данных: 60%"), std::string::npos) << err;
    EXPECT_NE(err.find("\rЗагрузка данных: 100%"), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n');
}
