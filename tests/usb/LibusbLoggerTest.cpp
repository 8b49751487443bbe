// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmulatedLogger.h"
#include "cli/CliCommands.h"
#include "link/LibusbLibrary.h"
#include "link/LoggerLink.h"
#include "link/UsbTrace.h"
#include "recording/RecordingFile.h"
#include "setup/SetupRules.h"
#include "support/FixedClock.h"
#include "support/LinkFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// libusb polls the emulated device busily while it waits, so waits are kept short here.
LinkTimeouts ShortTimeouts() {
    LinkTimeouts t;
    t.requestMs = 500;
    t.answerMs = 500;
    t.pageMs = 2000;
    t.acknowledgementReads = 3;
    t.pagePauseMs = 0;
    return t;
}

class LibusbLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("TERMIX_USB_ID");
        data = PatternData(4097); // two pages, the first of them full
        ASSERT_EQ(WriteLoggerImage(image, SampleBlock(2048), data), "");
        device = std::make_unique<EmulatedLogger>(image);
        ASSERT_TRUE(device->Ready());
        usb = std::make_unique<LibusbLibrary>();
    }
    void TearDown() override {
        usb.reset(); // libusb lets go of the device before the bus goes away
        device.reset();
    }
    std::unique_ptr<CLoggerLinkDlg> MakeLink(const LinkTimeouts& timeouts = ShortTimeouts()) {
        return std::make_unique<CLoggerLinkDlg>(*usb, boxes, pause, progress, timeouts);
    }

    TempDir dir;
    std::filesystem::path image = dir / "logger.img";
    Bytes data;
    std::unique_ptr<EmulatedLogger> device;
    std::unique_ptr<LibusbLibrary> usb;
    RecordingMessageBoxes boxes;
    FakePause pause;
    FakeProgressWindow progress;
};

TEST_F(LibusbLoggerTest, ReadsARecordingThroughLibusb) {
    auto link = MakeLink();
    EXPECT_TRUE(link->IsPresent());
    ASSERT_TRUE(link->CheckConnection(1)) << usb->LastError();
    const bool ok = link->ReadData();
    link->CloseLogger();
    ASSERT_TRUE(ok) << testing::PrintToString(boxes.Texts());

    Bytes expected = data;
    expected.resize(65 * 64, 0);
    EXPECT_EQ(link->Data(), expected);
    EXPECT_EQ(link->Config(), DecodeConfig(SampleBlock(2048)));
    EXPECT_EQ(progress.events, (std::vector<std::string>{"create", "range 0 100", "pos 20",
                                                         "pos 60", "pos 100", "destroy"}));
    const auto guard = device->Guard();
    EXPECT_EQ(device->Logger().Received(),
              (Bytes{0x00, 0x10, 0x01, 0x00, 0x00, 0x40, 0x00, 0x01, 0x01}));
}

TEST_F(LibusbLoggerTest, WritesAConfigurationThroughLibusb) {
    auto link = MakeLink();
    const ConfigBytes block = SampleBlock(0);
    link->SetData(std::vector<std::uint8_t>(block.begin(), block.end()));
    ASSERT_TRUE(link->CheckConnection(1)) << usb->LastError();
    const bool ok = link->WriteConfig();
    link->CloseLogger();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(ReadAll(image), Bytes(block.begin(), block.end()));
    const auto guard = device->Guard();
    Bytes sent = {0x01, 0x40, 0x00};
    sent.insert(sent.end(), block.begin(), block.end());
    EXPECT_EQ(device->Logger().Received(), sent);
}

TEST_F(LibusbLoggerTest, ASilentLoggerTimesOut) {
    {
        const auto guard = device->Guard();
        device->Logger().SetAcknowledgement({});
    }
    LinkTimeouts timeouts = ShortTimeouts();
    timeouts.answerMs = 40;
    auto link = MakeLink(timeouts);
    const ConfigBytes block = SampleBlock(0);
    link->SetData(std::vector<std::uint8_t>(block.begin(), block.end()));
    ASSERT_TRUE(link->CheckConnection(1)) << usb->LastError();
    EXPECT_FALSE(link->WriteConfig());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kTextWriteFailed});

    // The library itself: one read with nothing to answer ends as a time-out, and the
    // time-outs stay as set.
    std::uint8_t byte = 0;
    std::uint32_t got = 99;
    ASSERT_EQ(usb->SetTimeouts(30, 0), kUsbSuccess);
    EXPECT_EQ(usb->Read(link->Handle(), &byte, 1, &got, nullptr), kUsbReadTimedOut);
    EXPECT_EQ(got, 0U);
    std::uint32_t readMs = 0;
    std::uint32_t writeMs = 0;
    usb->GetTimeouts(&readMs, &writeMs);
    EXPECT_EQ(readMs, 30U);
    EXPECT_EQ(writeMs, 0U);
    link->CloseLogger();
}

TEST_F(LibusbLoggerTest, AnAbortFromAnotherThreadEndsAStalledReadAndTheDeviceIsReleased) {
    device->InjectFault(EmulatedLogger::Fault::Silence, 1);
    UsbHandle handle = kNoHandle;
    ASSERT_EQ(usb->Open(0, &handle), kUsbSuccess) << usb->LastError();
    ASSERT_EQ(usb->SetTimeouts(20000, 20000), kUsbSuccess);
    std::uint8_t page[4096] = {};
    std::uint32_t got = 99;
    int status = -1;
    std::thread reader([&] { status = usb->Read(handle, page, sizeof page, &got, nullptr); });
    // Mostly lands while the transfer waits on the bus; before it is submitted, the read
    // fails all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    usb->AbortTransfers();
    reader.join();
    // Not the 20 s time-out: the transfer was cancelled.
    EXPECT_EQ(status, kUsbReadError);
    EXPECT_EQ(got, 0U);
    // Later transfers fail at once; closing still releases the device.
    const std::uint8_t request[3] = {0x00, 0x10, 0x01};
    std::uint32_t done = 99;
    EXPECT_EQ(usb->Write(handle, request, 3, &done, nullptr), kUsbWriteError);
    EXPECT_EQ(usb->Close(handle), kUsbSuccess);
    const auto guard = device->Guard();
    EXPECT_EQ(device->Claims(), 1);
    EXPECT_EQ(device->Releases(), 1);
}

TEST_F(LibusbLoggerTest, TheTraceShowsTheTransfersOnTheBus) {
    const auto file = dir / "usb.trace";
    usb->SetTrace(std::make_shared<UsbTrace>(file));
    auto link = MakeLink();
    ASSERT_TRUE(link->CheckConnection(1)) << usb->LastError();
    ASSERT_TRUE(link->ReadData());
    std::uint8_t byte = 0;
    std::uint32_t got = 0;
    usb->SetTimeouts(30, 0);
    EXPECT_EQ(usb->Read(link->Handle(), &byte, 1, &got, nullptr), kUsbReadTimedOut);
    link->CloseLogger();

    const auto bytes = ReadAll(file);
    const std::string text(bytes.begin(), bytes.end());
    for (const char* expected :
         {" OPEN /dev/bus/usb/001/002 status=ok\n",
          " OUT ep=0x01 len=3/3 status=ok data=00 10 01\n", " IN ep=0x81 len=64/64 status=ok data=",
          " IN ep=0x81 len=0/1 status=read-timeout/LIBUSB_ERROR_TIMEOUT data=\n",
          " CLOSE /dev/bus/usb/001/002\n"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n"
                                                          << text.substr(0, 600);
    }
}

TEST_F(LibusbLoggerTest, AnotherUsbIdFindsNoLogger) {
    LibusbLibrary other(UsbId{0x1234, 0x5678});
    UsbHandle h = kNoHandle;
    EXPECT_EQ(other.Open(0, &h), kUsbDeviceNotFound);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_EQ(other.LastError(), "");
    // The second logger of the id is not there either.
    EXPECT_EQ(usb->Open(1, &h), kUsbDeviceNotFound);
}

TEST_F(LibusbLoggerTest, TermixCliDownloadWritesTheRecordingFromTheUsbDevice) {
    std::ostringstream out;
    std::ostringstream err;
    CliStreams io{out, err, false};
    const auto file = dir / "run";
    ASSERT_EQ(RunDownload(DownloadCommand{file.string()}, *usb, pause, io), 0) << err.str();

    LoggerConfig config = DecodeConfig(SampleBlock(2048));
    SetClockStamp(config, *RecordingStart(config));
    const auto samples = SamplesFromLogger(config, data);
    ASSERT_TRUE(samples);
    const auto expected = EncodeRecording(Recording{config, *samples});
    const auto written = ReadAll(dir / "run.rec0");
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), expected);
    EXPECT_EQ(err.str(), "");
}

// A setup first learns what the logger holds from the beginning of a data read and ends the
// exchange after the block: the logger must take the next exchange as if nothing had happened.
TEST_F(LibusbLoggerTest, ALoggerLeftAfterTheBlockStillDownloadsAndConfigures) {
    auto link = MakeLink();
    const HeldRunResult look = link->ReadHeldRun();
    ASSERT_TRUE(look.Ok()) << testing::PrintToString(boxes.Texts());
    EXPECT_EQ(look.held.recordedBytes, 4097U);
    EXPECT_EQ(look.held.Values(), 2048U);
    EXPECT_EQ(look.held.block, DecodeConfig(SampleBlock(2048)));
    {
        const auto guard = device->Guard();
        EXPECT_EQ(device->Logger().Received(), (Bytes{0x00, 0x10, 0x01}));
        EXPECT_EQ(device->Claims(), device->Releases()); // the device was let go
    }

    const DownloadResult run = link->DownloadRun();
    ASSERT_TRUE(run.Ok()) << testing::PrintToString(boxes.Texts());
    LoggerConfig config = DecodeConfig(SampleBlock(2048));
    EXPECT_EQ(run.run.samples, *SamplesFromLogger(config, data));

    // termix-cli configure looks the same way: it refuses to erase the values, then erases them
    // when told to.
    std::ostringstream out;
    std::ostringstream err;
    CliStreams io{out, err, false};
    ConfigureCommand cmd;
    cmd.name = "newer";
    FixedClock clock;
    const auto settings = dir / "loggerconfig.ini";
    const auto timeouts = ShortTimeouts();
    EXPECT_EQ(RunConfigure(cmd, *usb, pause, clock, settings, io, timeouts), kExitFailed);
    EXPECT_NE(err.str().find("2048 значений"), std::string::npos) << err.str();
    Bytes untouched = data;
    const ConfigBytes block = SampleBlock(2048);
    untouched.insert(untouched.begin(), block.begin(), block.end());
    EXPECT_EQ(ReadAll(image), untouched);

    cmd.erase = true;
    err.str("");
    ASSERT_EQ(RunConfigure(cmd, *usb, pause, clock, settings, io, timeouts), kExitOk) << err.str();
    const auto written = ReadAll(image);
    ASSERT_EQ(written.size(), kConfigSize);
    EXPECT_EQ(LoggerName(DecodeConfig(std::span<const std::uint8_t, kConfigSize>(
                  reinterpret_cast<const std::uint8_t*>(written.data()), kConfigSize))),
              "newer");
}

// --- termix-cli download against a logger that fails on the bus -----------------------------

// A download of two pages is nine bulk transfers: 1 start request, 2 its answer, 3 the block,
// then for each page its request, its header and its data (4-6, 7-9).
constexpr int kTransfers = 9;
constexpr int kFirstPageTransfer = 4;

struct BusFault {
    std::string name;
    std::optional<EmulatedLogger::Fault> fault; // none: unplugged before anyone connects
    int transfer = 0;
};
void PrintTo(const BusFault& f, std::ostream* os) {
    *os << f.name;
}

std::vector<BusFault> BusFaults() {
    using Fault = EmulatedLogger::Fault;
    std::vector<BusFault> faults{{"UnpluggedBeforeConnecting", std::nullopt, 0}};
    for (int t = 1; t <= kTransfers; ++t) {
        faults.push_back({"UnpluggedBeforeTransfer" + std::to_string(t), Fault::Unplug, t});
    }
    struct Kind {
        const char* name;
        Fault fault;
        std::vector<int> transfers;
    };
    const Kind kinds[] = {
        {"UnpluggedMidPageAtTransfer", Fault::UnplugMidway, {6, 9}}, // in each page's data
        {"StallAtTransfer", Fault::Stall, {1, 3, 4, 6}}, // both directions, header and pages
        {"ShortAnswerAtTransfer", Fault::Short, {2, 3, 5, 6, 9}}, // every kind of answer
        {"SilenceFromTransfer", Fault::Silence, {2, 3, 5, 6, 9}},
    };
    for (const Kind& kind : kinds) {
        for (const int t : kind.transfers) {
            faults.push_back({kind.name + std::to_string(t), kind.fault, t});
        }
    }
    return faults;
}

// The names in the test folder, sorted.
std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string TextOf(const std::filesystem::path& file) {
    const auto bytes = ReadAll(file);
    return std::string(bytes.begin(), bytes.end());
}

// One command of termix-cli against the fault in the parameter.
class BusFaultTest : public LibusbLoggerTest, public ::testing::WithParamInterface<BusFault> {
protected:
    void Inject() {
        const BusFault& f = GetParam();
        if (f.fault) {
            device->InjectFault(*f.fault, f.transfer);
        } else {
            device->Unplug();
        }
    }
    // Runs the command and checks what every fault must end with: its exit status, message
    // and time, and the device released.
    void RunExpectingFailure(const std::function<int(CliStreams&)>& command,
                             const std::string& faultMessage, const char* noConnectionStatus) {
        std::ostringstream out;
        std::ostringstream err;
        CliStreams io{out, err, false};
        const auto start = std::chrono::steady_clock::now();
        const int exit = command(io);
        const auto took = std::chrono::steady_clock::now() - start;

        EXPECT_EQ(exit, kExitFailed);
        if (GetParam().fault) {
            EXPECT_EQ(err.str(), faultMessage);
        } else {
            // libusb may still list the logger and say why it could not be opened first.
            const std::string status = std::string(noConnectionStatus) + "\n";
            EXPECT_TRUE(err.str().ends_with(status)) << err.str();
        }
        EXPECT_EQ(out.str(), "");
        {
            const auto guard = device->Guard();
            EXPECT_EQ(device->Releases(), device->Claims());
        }
        // The exchange's own waits are under a second in all; a hang would be far longer.
        EXPECT_LT(took, std::chrono::seconds(5));
    }

    // Short enough for many cases, long enough that only a fault makes the exchange fail.
    static LinkTimeouts FaultTimeouts() {
        LinkTimeouts t = ShortTimeouts();
        t.answerMs = 150;
        t.pageMs = 300;
        return t;
    }
    const LinkTimeouts timeouts = FaultTimeouts();
};

using DownloadFaults = BusFaultTest;

TEST_P(DownloadFaults, EndWithTheMessageNoFileAndTheDeviceReleased) {
    const BusFault& f = GetParam();
    const auto older = dir / "run.rec0";
    const std::string olderRun = "an older run";
    WriteAll(older, olderRun);
    Inject();

    const char* message = f.transfer < kFirstPageTransfer ? kTextWriteFailed : kTextReadFailed;
    RunExpectingFailure(
        [&](CliStreams& io) {
            return RunDownload(DownloadCommand{(dir / "run").string()}, *usb, pause, io, timeouts);
        },
        std::string(message) + "\n" + kDownloadReadFailedText + "\n", kDownloadNoConnectionText);

    // No file written, the older one kept, nothing left beside it.
    EXPECT_EQ(TextOf(older), olderRun);
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"logger.img", "run.rec0"}));
}

INSTANTIATE_TEST_SUITE_P(Bus, DownloadFaults, ::testing::ValuesIn(BusFaults()),
                         [](const auto& info) { return info.param.name; });

// --- termix-cli configure against a logger that fails on the bus ----------------------------

// A configuration is the request (1), the block (2), then one read for each acknowledgement
// tried (from 3).
constexpr int kAcknowledgementTransfer = 3;

std::vector<BusFault> ConfigureBusFaults() {
    using Fault = EmulatedLogger::Fault;
    std::vector<BusFault> faults{{"UnpluggedBeforeConnecting", std::nullopt, 0}};
    for (int t = 1; t <= kAcknowledgementTransfer; ++t) {
        faults.push_back({"UnpluggedBeforeTransfer" + std::to_string(t), Fault::Unplug, t});
        faults.push_back({"StallAtTransfer" + std::to_string(t), Fault::Stall, t});
    }
    faults.push_back(
        {"UnpluggedInTheAcknowledgement", Fault::UnplugMidway, kAcknowledgementTransfer});
    faults.push_back({"EmptyAcknowledgement", Fault::Short, kAcknowledgementTransfer});
    faults.push_back({"NoAcknowledgement", Fault::Silence, kAcknowledgementTransfer});
    return faults;
}

using ConfigureFaults = BusFaultTest;

TEST_P(ConfigureFaults, EndWithTheMessageTheSettingsKeptAndTheDeviceReleased) {
    const BusFault& f = GetParam();
    const auto settings = dir / "loggerconfig.ini";
    const std::string olderSettings = "[LOGGER CONFIG]\r\nLOGGER NAME=older\r\n";
    WriteAll(settings, olderSettings);
    const auto olderImage = ReadAll(image);
    Inject();

    ConfigureCommand cmd;
    cmd.name = "newer";
    cmd.erase = true; // the faults of the write itself
    FixedClock clock;
    RunExpectingFailure(
        [&](CliStreams& io) {
            return RunConfigure(cmd, *usb, pause, clock, settings, io, timeouts);
        },
        std::string(kSetupWriteFailedText) + "\n", kSetupNoConnectionText);

    // Nothing is remembered of a setup the logger did not confirm.
    EXPECT_EQ(TextOf(settings), olderSettings);
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"logger.img", "loggerconfig.ini"}));
    // Nothing goes after a transfer that failed: after a failed request, not the block.
    if (f.transfer < kAcknowledgementTransfer) {
        const auto guard = device->Guard();
        const Bytes request = {0x01, 0x40, 0x00};
        EXPECT_EQ(device->Logger().Received(), f.transfer == 2 ? request : Bytes{});
        EXPECT_EQ(ReadAll(image), olderImage);
    }
}

INSTANTIATE_TEST_SUITE_P(Bus, ConfigureFaults, ::testing::ValuesIn(ConfigureBusFaults()),
                         [](const auto& info) { return info.param.name; });

} // namespace

int main(int argc, char** argv) {
    if (!EmulatedBusAvailable()) {
        return kNoEmulatedBus;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
