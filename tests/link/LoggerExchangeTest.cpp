// SPDX-License-Identifier: GPL-3.0-or-later
// The two whole exchanges without any user interface: what they return, and that the device is
// closed however they end.
#include "link/LoggerExchange.h"

#include "link/SimulatedLogger.h"
#include "support/ConfigBuilder.h"
#include "support/LinkFakes.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Kind = ExchangeFailureKind;
using Bytes = std::vector<std::uint8_t>;

// Encodes each sample as two bytes, low byte first. For example -1 becomes FF FF and 370 becomes
// 72 01.
Bytes SampleBytes(const std::vector<std::int16_t>& samples) {
    Bytes bytes;
    for (const std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return bytes;
}

// A block with the given count, a 60 s period and a stamp just before a year change. Its 45 s
// delay moves the stamp into the next year.
LoggerConfig Block(std::uint32_t count) {
    return ConfigBuilder().Count(count).Period(60).Stamp({2019, 12, 31, 23, 59, 30}).Delay(45);
}

class LoggerExchangeTest : public ::testing::Test {
protected:
    // Writes an image holding the encoded block followed by the data, and expects an empty error
    // text. It then puts a new simulated logger and exchange on that image. Every test calls it
    // before any exchange. Calling it again replaces both and registers a new observer.
    void Logger(const LoggerConfig& block, const Bytes& data) {
        ASSERT_EQ(WriteLoggerImage(image, EncodeConfig(block), data), "");
        usb = std::make_unique<SimulatedLogger>(image);
        exchange = std::make_unique<LoggerExchange>(*usb, pause, progress);
        // Each failure report records its kind, whether progress was shown and whether the device
        // was still open at that moment. The lambda reads the exchange through the fixture, so it
        // sees its state during the report.
        exchange->SetFailureObserver([&](const ExchangeFailure& f) {
            observed.push_back(f.kind);
            progressAtFailure.push_back(exchange->ProgressShown());
            openAtFailure.push_back(usb->IsOpen());
        });
    }

    TempDir dir;
    std::filesystem::path image = dir / "logger.img";
    FakePause pause;
    FakeProgressWindow progress;
    std::unique_ptr<SimulatedLogger> usb;
    std::unique_ptr<LoggerExchange> exchange;
    std::vector<Kind> observed;
    std::vector<bool> progressAtFailure;
    std::vector<bool> openAtFailure;
};

TEST_F(LoggerExchangeTest, DownloadMovesTheStampAndConvertsFahrenheitOnce) {
    LoggerConfig block = Block(5);
    // A temperature unit of 1 asks for Fahrenheit.
    block.tempUnit = 1;
    Logger(block, SampleBytes({1, -1, -178, -179, 370}));
    const DownloadResult result = exchange->DownloadRun();
    ASSERT_TRUE(result.Ok());
    EXPECT_TRUE(result.warnings.empty());
    // The values fit F = C * 9 / 5 + 32 in tenths, with the fraction dropped toward zero. For
    // example 1 gives 321.8 and so 321, and -179 gives -2.2 and so -2. A second conversion would
    // change 321 again.
    EXPECT_EQ(result.run.samples, (std::vector<std::int16_t>{321, 318, 0, -2, 986}));
    // The stamp moves by the delay exactly as MoveStampToFirstSample does it.
    EXPECT_EQ(ClockStamp(result.run.config), (CivilDateTime{2020, 1, 1, 0, 0, 15}));
    EXPECT_EQ(result.run.config.startDelaySec, 45U);
    EXPECT_FALSE(usb->IsOpen());
    // Both the simulated device and the exchange report closed after a successful download.
    EXPECT_FALSE(exchange->IsOpen());
    EXPECT_TRUE(observed.empty());
}

TEST_F(LoggerExchangeTest, AStampThatIsNoDateIsKeptAndWarned) {
    // Month 13 makes the stamp no date, so the run is kept but carries the StampKept warning.
    LoggerConfig block = Block(2);
    block.month = 13;
    Logger(block, SampleBytes({1, 2}));
    const DownloadResult result = exchange->DownloadRun();
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.warnings, std::vector<RunWarning>{RunWarning::StampKept});
    // The whole config, stamp included, comes back unchanged.
    EXPECT_EQ(result.run.config, block);
}

// The count is checked before the stamp: a refused run has no warnings about its stamp.
TEST_F(LoggerExchangeTest, ACountBeyondTheDataFailsBeforeTheStampIsLookedAt) {
    // The 10 recorded bytes fill one 64-byte block, which is 32 two-byte values against a count of
    // 40. The month 13 would otherwise trigger a stamp warning.
    LoggerConfig block = Block(40);
    block.month = 13;
    Logger(block, Bytes(10, 1));
    const DownloadResult result = exchange->DownloadRun();
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.failure->kind, Kind::ShortData);
    EXPECT_EQ(result.failure->counted, 40U);
    EXPECT_EQ(result.failure->held, 32U);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(observed, std::vector<Kind>{Kind::ShortData});
    // The observer ran once, after the device had already been closed.
    EXPECT_EQ(openAtFailure, std::vector<bool>{false});
    EXPECT_FALSE(usb->IsOpen());
}

// One injected fault, the failure kind it must produce, and whether progress is on screen when it
// is reported.
struct FaultCase {
    const char* name;
    std::function<void(SimulatedLogger&)> inject;
    Kind kind;
    bool progressShown; // at the moment the failure is reported
};
// Lets gtest print a case by its name in failure messages.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFaults : public LoggerExchangeTest,
                       public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadFaults, ComeBackTypedReportedOnceAndTheDeviceClosed) {
    const FaultCase& c = GetParam();
    // 2100 values need 4200 bytes, more than the 4096 bytes of one page, so the data arrives as
    // two pages.
    Logger(Block(2100), Bytes(4200, 7)); // two pages
    // The fault is armed on the fresh device before the run starts.
    c.inject(*usb);
    const DownloadResult result = exchange->DownloadRun();
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.failure->kind, c.kind);
    EXPECT_EQ(observed, std::vector<Kind>{c.kind});
    EXPECT_EQ(progressAtFailure, std::vector<bool>{c.progressShown});
    EXPECT_FALSE(usb->IsOpen());
    // Progress is taken down however the download ends.
    EXPECT_FALSE(exchange->ProgressShown());
}

// Writes and reads are counted from 1. Read 1 is the start answer and read 2 the block, and each
// page then has a header read and a data read. Only faults at the pages, such as read 4 or an
// unplug after one page, come after progress has appeared.
INSTANTIATE_TEST_SUITE_P(
    Steps, DownloadFaults,
    ::testing::Values(
        FaultCase{"NoLogger", [](auto& u) { u.SetAttached(false); }, Kind::NoLogger, false},
        FaultCase{"NoHandle", [](auto& u) { u.SetOpenGivesNoHandle(true); }, Kind::NoHandle, false},
        FaultCase{"StartRequest", [](auto& u) { u.FailWrite(1); }, Kind::RequestFailed, false},
        FaultCase{"StartAnswerShort", [](auto& u) { u.ShortenRead(1, 2); }, Kind::AnswerFailed,
                  false},
        FaultCase{"BlockTimesOut",
                  [](auto& u) { u.FailRead(2, SimulatedLogger::Failure::Timeout); },
                  Kind::AnswerFailed, false},
        FaultCase{"PageData", [](auto& u) { u.FailRead(4); }, Kind::PageFailed, true},
        FaultCase{"Unplugged", [](auto& u) { u.UnplugAfterPages(1); }, Kind::PageFailed, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerExchangeTest, NoRecordedBytesIsItsOwnFailure) {
    // A count of 0 with no recorded bytes fails as NoData before any progress is created.
    Logger(Block(0), {});
    const DownloadResult result = exchange->DownloadRun();
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.failure->kind, Kind::NoData);
    EXPECT_TRUE(progress.events.empty());
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(LoggerExchangeTest, AnImageThatCannotBeOpenedCarriesTheLibrarysWords) {
    Logger(Block(2), SampleBytes({1, 2}));
    // Truncating the image after the device was set up makes its opening fail.
    WriteAll(image, std::string(10, 'x')); // shorter than a block
    const DownloadResult result = exchange->DownloadRun();
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.failure->kind, Kind::OpenFailed);
    // The failure detail carries the library's text, which names the image path.
    EXPECT_NE(result.failure->detail.find(image.string()), std::string::npos);
    EXPECT_TRUE(IsConnectionFailure(result.failure->kind));
}

TEST_F(LoggerExchangeTest, WriteSetupSendsTheBlockOrSaysWhyNot) {
    struct Case {
        const char* name;
        std::function<void(SimulatedLogger&)> inject;
        std::optional<Kind> kind;
    };
    // Write 1 is the three-byte header and write 2 the block. The last case gives the device no
    // acknowledgement byte to answer with.
    const Case cases[] = {
        {"acknowledged", [](auto&) {}, std::nullopt},
        {"no logger", [](auto& u) { u.SetAttached(false); }, Kind::NoLogger},
        {"header short", [](auto& u) { u.ShortenWrite(1, 2); }, Kind::RequestFailed},
        {"payload lost", [](auto& u) { u.FailWrite(2); }, Kind::RequestFailed},
        {"never acknowledged", [](auto& u) { u.SetAcknowledgement({}); }, Kind::NoAcknowledgement},
    };
    // The block being sent, distinct from the block already on the device.
    const LoggerConfig block = ConfigBuilder().Name("Склад").Period(600);
    for (const Case& c : cases) {
        // Each case starts with an empty observer log and, through Logger, a fresh device and
        // exchange.
        observed.clear();
        Logger(Block(3), SampleBytes({1, 2, 3}));
        c.inject(*usb);
        const WriteSetupResult result = exchange->WriteSetup(block);
        EXPECT_EQ(result.Ok(), !c.kind) << c.name;
        if (c.kind) {
            ASSERT_TRUE(result.failure) << c.name;
            EXPECT_EQ(result.failure->kind, *c.kind) << c.name;
            EXPECT_EQ(observed, std::vector<Kind>{*c.kind}) << c.name;
        } else {
            // On success the image is exactly the encoded block. The three values recorded before
            // are gone.
            const ConfigBytes sent = EncodeConfig(block);
            EXPECT_EQ(ReadAll(image), Bytes(sent.begin(), sent.end())) << c.name;
        }
        // The device is closed after success and after every failure kind.
        EXPECT_FALSE(usb->IsOpen()) << c.name;
    }
}

} // namespace

// A setup erases the logger's memory, so it first learns what the memory holds: from the
// beginning of a data read, without its pages.
TEST_F(LoggerExchangeTest, HeldRunCountsTheValuesWithoutReadingThePages) {
    // Cases pairing the count in the block with the number of recorded bytes and the value count
    // expected.
    struct Case {
        const char* name;
        std::uint32_t counted; // by the block
        std::size_t bytes;     // recorded
        std::uint32_t values;
    };
    // In each case the values are the count, capped at the recorded bytes halved. For example 100
    // counted with 64 bytes gives 32, 65535 bytes give 32767, and 128 bytes with a count of 0 give
    // 0.
    const Case cases[] = {
        {"empty", 0, 0, 0},
        {"a cold room's three days", 4320, 8640, 4320},
        {"a full memory", 32767, 65535, 32767},
        {"a count beyond the bytes", 100, 64, 32},
        {"bytes without a count", 0, 128, 0},
    };
    for (const Case& c : cases) {
        // Each case rebuilds the image, the device and the exchange.
        Logger(Block(c.counted), Bytes(c.bytes, 5));
        // A snapshot of the image, used to prove that looking at the run writes nothing to the
        // logger.
        const auto before = ReadAll(image);
        const HeldRunResult look = exchange->ReadHeldRun();
        ASSERT_TRUE(look.Ok()) << c.name;
        EXPECT_EQ(look.held.recordedBytes, c.bytes) << c.name;
        EXPECT_EQ(look.held.block, Block(c.counted)) << c.name;
        EXPECT_EQ(look.held.Values(), c.values) << c.name;
        // The start of a data read and nothing more: no page asked for, no progress shown.
        EXPECT_EQ(usb->Writes(), (std::vector<Bytes>{{0x00, 0x10, 0x01}})) << c.name;
        EXPECT_TRUE(progress.events.empty()) << c.name;
        EXPECT_FALSE(usb->IsOpen()) << c.name;
        EXPECT_EQ(ReadAll(image), before) << c.name;
    }
}

TEST_F(LoggerExchangeTest, ALoggerLeftAfterTheBlockDownloadsAndConfiguresAsUsual) {
    // Two pages of data. The first ReadHeldRun must not leave the device in a state that breaks
    // the download after it.
    Logger(Block(2100), Bytes(4200, 7));
    ASSERT_TRUE(exchange->ReadHeldRun().Ok());
    const DownloadResult run = exchange->DownloadRun();
    ASSERT_TRUE(run.Ok());
    EXPECT_EQ(run.run.samples.size(), 2100U);
    ASSERT_TRUE(exchange->ReadHeldRun().Ok());
    EXPECT_TRUE(exchange->WriteSetup(Block(0)).Ok());
    // After the setup the image holds only the configuration block.
    EXPECT_EQ(ReadAll(image).size(), kConfigSize);
    EXPECT_TRUE(observed.empty());
}

TEST_F(LoggerExchangeTest, AHeldRunThatCannotBeLearntSaysWhy) {
    // Faults at the start request, the start answer and the block read. These are the only steps
    // ReadHeldRun performs.
    const std::pair<std::function<void(SimulatedLogger&)>, Kind> cases[] = {
        {[](auto& u) { u.SetAttached(false); }, Kind::NoLogger},
        {[](auto& u) { u.FailWrite(1); }, Kind::RequestFailed},
        {[](auto& u) { u.ShortenRead(1, 2); }, Kind::AnswerFailed},
        {[](auto& u) { u.FailRead(2, SimulatedLogger::Failure::Timeout); }, Kind::AnswerFailed},
    };
    for (const auto& [inject, kind] : cases) {
        observed.clear();
        Logger(Block(5), Bytes(10, 1));
        inject(*usb);
        const HeldRunResult look = exchange->ReadHeldRun();
        ASSERT_FALSE(look.Ok());
        EXPECT_EQ(look.failure->kind, kind);
        // A failed look reports no values.
        EXPECT_EQ(look.held.Values(), 0U);
        EXPECT_FALSE(usb->IsOpen());
    }
}
