// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LoggerLink.h"

#include "link/SimulatedLogger.h"
#include "support/LinkFakes.h"
#include "support/RecordingMessageBoxes.h"
#include "support/TempDir.h"
#include "support/TestImages.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Op = SimulatedLogger::Op;
using Bytes = std::vector<std::uint8_t>;

// Distinct saved time-outs, so their restoration after each transfer can be told apart from the 0
// or per-transfer values.
constexpr std::uint32_t kSavedRead = 111;
constexpr std::uint32_t kSavedWrite = 222;

// Fixture: it builds a simulated logger image with a pattern of n recorded bytes and puts a link
// on it. The link is built with a message box recorder, a fake pause and a fake progress window.
class LoggerLinkTest : public ::testing::Test {
protected:
    // An image with n recorded bytes; the link is constructed (and probes) on it.
    void Start(std::size_t n) {
        // The link is built on *usb and its destructor closes the device. It is therefore
        // destroyed before usb is replaced.
        link.reset();
        data = PatternData(n);
        // The block counts n / 2 values, so an odd n rounds down. For example n = 1 gives a count
        // of 0 while one byte is still recorded.
        ASSERT_EQ(WriteLoggerImage(image, SampleBlock(static_cast<std::uint32_t>(n / 2)), data),
                  "");
        usb = std::make_unique<SimulatedLogger>(image);
        // Set before the link exists, so every transfer saves and restores these values.
        usb->SetTimeouts(kSavedRead, kSavedWrite);
        MakeLink();
    }
    // The link's constructor probes the device. Clearing the record afterwards leaves only the
    // calls a test makes itself.
    void MakeLink() {
        link = std::make_unique<CLoggerLinkDlg>(*usb, boxes, pause, progress);
        usb->ClearRecord();
    }

    // What a dialog does: open, one command, close whatever happened.
    template <typename Command> bool Exchange(Command command) {
        // The && skips the command when opening fails, and CloseLogger runs either way.
        const bool ok = link->CheckConnection(1) && command();
        link->CloseLogger();
        return ok;
    }
    bool Read() {
        return Exchange([&] { return link->ReadData(); });
    }
    bool Write() {
        return Exchange([&] { return link->WriteConfig(); });
    }

    // Each transfer runs between a save of the time-outs and their restoration, with the
    // other direction's time-out 0 during it.
    void ExpectTimeoutsRestored() const {
        const auto& calls = usb->Calls();
        int transfers = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const auto& c = calls[i];
            if (c.op != Op::Read && c.op != Op::Write) {
                continue;
            }
            ++transfers;
            // These asserts keep i - 2 and i + 1 inside the record. A failure leaves the helper at
            // once.
            ASSERT_GE(i, 2U);
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i - 2].op, Op::GetTimeouts);
            EXPECT_EQ(calls[i - 1].op, Op::SetTimeouts);
            EXPECT_EQ(c.op == Op::Read ? c.writeTimeoutMs : c.readTimeoutMs, 0U) << "call " << i;
            EXPECT_EQ(calls[i + 1].op, Op::SetTimeouts);
            EXPECT_EQ(calls[i + 1].readTimeoutMs, kSavedRead);
            EXPECT_EQ(calls[i + 1].writeTimeoutMs, kSavedWrite);
        }
        // At least one transfer happened, and the device ends with the saved time-outs.
        EXPECT_GT(transfers, 0);
        EXPECT_EQ(usb->ReadTimeoutMs(), kSavedRead);
        EXPECT_EQ(usb->WriteTimeoutMs(), kSavedWrite);
    }

    // Exactly one message box with the given text, no icon and only an Ok button.
    void ExpectOnlyMessage(const std::string& text) const {
        ASSERT_EQ(boxes.shown.size(), 1U);
        EXPECT_EQ(boxes.shown[0].text, text);
        EXPECT_EQ(boxes.shown[0].icon, MessageIcon::None);
        EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
    }

    TempDir dir;
    std::filesystem::path image = dir / "logger.img";
    Bytes data;
    RecordingMessageBoxes boxes;
    FakePause pause;
    FakeProgressWindow progress;
    std::unique_ptr<SimulatedLogger> usb;
    std::unique_ptr<CLoggerLinkDlg> link;
};

// --- Data read over recorded sizes ---------------------------------------------------------

struct ReadCase {
    // Recorded byte count.
    std::size_t n;
    // Page requests expected after the start request, in order.
    std::vector<Bytes> pageRequests;
    // Progress window events in order.
    std::vector<std::string> progress;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << "N=" << c.n;
}

class ReadDataTable : public LoggerLinkTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadDataTable, RequestsPagesIntoPlaceAndMovesTheBar) {
    const ReadCase& rc = GetParam();
    Start(rc.n);
    std::vector<std::size_t> readsAtPause;
    // Records how many reads had happened at each pause, to place every pause among the reads.
    pause.onSleep = [&] { readsAtPause.push_back(usb->CallsOf(Op::Read).size()); };

    const bool ok = Read();
    EXPECT_FALSE(usb->IsOpen());
    ExpectTimeoutsRestored();
    EXPECT_EQ(progress.events, rc.progress);
    EXPECT_FALSE(link->ProgressShown());
    // The link decodes the block whatever the recorded size, including n = 0.
    EXPECT_EQ(link->Config(), DecodeConfig(SampleBlock(static_cast<std::uint32_t>(rc.n / 2))));

    // Writes are the three-byte start request followed by one request per page.
    std::vector<Bytes> expectedWrites = {{0x00, 0x10, 0x01}};
    expectedWrites.insert(expectedWrites.end(), rc.pageRequests.begin(), rc.pageRequests.end());
    EXPECT_EQ(usb->Writes(), expectedWrites);
    for (const auto& w : usb->CallsOf(Op::Write)) {
        // Every write, start or page request, uses a 1000 ms time-out.
        EXPECT_EQ(w.writeTimeoutMs, 1000U);
    }

    // With no recorded bytes the read ends after the block. It shows the no-data message, keeps an
    // empty buffer and never pauses.
    if (rc.n == 0) {
        EXPECT_FALSE(ok);
        ExpectOnlyMessage(kTextNoData);
        EXPECT_TRUE(link->Data().empty());
        EXPECT_TRUE(pause.sleeps.empty());
        return;
    }
    ASSERT_TRUE(ok);
    EXPECT_TRUE(boxes.shown.empty());

    // The data is read in whole 64-byte blocks and padded with zeros. For example n = 4097 needs
    // 65 blocks, which is 4160 bytes.
    const std::size_t blocks = (rc.n + 63) / 64;
    Bytes expectedData = data;
    expectedData.resize(blocks * 64, 0);
    EXPECT_EQ(link->Data(), expectedData);

    // Reads: start answer, block, then per page its header and its data at offset p * 4096.
    const auto reads = usb->CallsOf(Op::Read);
    // Two reads before the pages, then two per page.
    ASSERT_EQ(reads.size(), 2 + 2 * rc.pageRequests.size());
    EXPECT_EQ(reads[0].length, 3U);
    // The start answer and the block wait up to 3000 ms.
    EXPECT_EQ(reads[0].readTimeoutMs, 3000U);
    EXPECT_EQ(reads[1].length, 64U);
    EXPECT_EQ(reads[1].readTimeoutMs, 3000U);
    for (std::size_t p = 0; p < rc.pageRequests.size(); ++p) {
        const auto& header = reads[2 + 2 * p];
        const auto& page = reads[3 + 2 * p];
        EXPECT_EQ(header.length, 3U);
        EXPECT_EQ(header.readTimeoutMs, 3000U);
        // The page's data length is its request's third byte times 64. For example 0x40 gives 4096
        // and 0x01 gives 64.
        EXPECT_EQ(page.length, rc.pageRequests[p][2] * 64U);
        // Page data waits up to 60000 ms, against 3000 ms for the other reads.
        EXPECT_EQ(page.readTimeoutMs, 60000U);
        // Each page is read directly into the link's buffer at its final offset, so no copy is
        // made after the read.
        EXPECT_EQ(page.buffer - link->Data().data(), static_cast<std::ptrdiff_t>(p * 4096)) << p;
        // The pause comes after the header and before the data of each page.
        EXPECT_EQ(readsAtPause.at(p), 3 + 2 * p);
    }
    // One pause of 1000 ms per page.
    EXPECT_EQ(pause.sleeps, std::vector<int>(rc.pageRequests.size(), 1000));
}

// n = 1 and 4096 need one page, 4097 needs two pages of 64 and 1 blocks, and 65535 needs 1024
// blocks in 16 full pages. The range is 50 per page. The bar starts at 10 per page and moves 40
// after each page; for example with two pages it goes 20, 60, 100.
INSTANTIATE_TEST_SUITE_P(
    RecordedBytes, ReadDataTable,
    ::testing::Values(
        ReadCase{0, {}, {}},
        ReadCase{1, {{0x00, 0x00, 0x01}}, {"create", "range 0 50", "pos 10", "pos 50", "destroy"}},
        ReadCase{
            4096, {{0x00, 0x00, 0x40}}, {"create", "range 0 50", "pos 10", "pos 50", "destroy"}},
        ReadCase{4097,
                 {{0x00, 0x00, 0x40}, {0x00, 0x01, 0x01}},
                 {"create", "range 0 100", "pos 20", "pos 60", "pos 100", "destroy"}},
        ReadCase{65535,
                 {{0, 0, 64},
                  {0, 1, 64},
                  {0, 2, 64},
                  {0, 3, 64},
                  {0, 4, 64},
                  {0, 5, 64},
                  {0, 6, 64},
                  {0, 7, 64},
                  {0, 8, 64},
                  {0, 9, 64},
                  {0, 10, 64},
                  {0, 11, 64},
                  {0, 12, 64},
                  {0, 13, 64},
                  {0, 14, 64},
                  {0x00, 0x0F, 0x40}},
                 {"create",  "range 0 800", "pos 160", "pos 200", "pos 240", "pos 280", "pos 320",
                  "pos 360", "pos 400",     "pos 440", "pos 480", "pos 520", "pos 560", "pos 600",
                  "pos 640", "pos 680",     "pos 720", "pos 760", "pos 800", "destroy"}}),
    [](const auto& info) { return "N" + std::to_string(info.param.n); });

TEST_F(LoggerLinkTest, NoDataLeavesAnEarlierBufferAsItWas) {
    // An empty run must leave the buffer set before it untouched.
    Start(0);
    link->SetData({1, 2, 3});
    EXPECT_FALSE(Read());
    ExpectOnlyMessage(kTextNoData);
    EXPECT_EQ(link->Data(), (Bytes{1, 2, 3}));
}

TEST_F(LoggerLinkTest, ANewReadReplacesTheBufferOfAnEarlierOne) {
    Start(4097);
    // A larger earlier buffer is replaced by the new read's 65 * 64 = 4160 bytes, not kept at
    // 70000.
    link->SetData(std::vector<std::uint8_t>(70000, 0xEE));
    ASSERT_TRUE(Read());
    EXPECT_EQ(link->Data().size(), 65U * 64U);
    // FreeData empties the buffer.
    link->FreeData();
    EXPECT_TRUE(link->Data().empty());
}

// --- Data read faults ----------------------------------------------------------------------

struct ReadFault {
    // Name printed by gtest.
    const char* name;
    // Arms the fault on the device.
    std::function<void(SimulatedLogger&)> inject;
    // The only message expected.
    const char* message;
    // Whether the progress window was created before the fault.
    bool progressShown;
};
void PrintTo(const ReadFault& f, std::ostream* os) {
    *os << f.name;
}

class ReadDataFaults : public LoggerLinkTest, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadDataFaults, EndWithTheirMessageAndTheDeviceClosed) {
    const ReadFault& f = GetParam();
    // With 4097 bytes, page 1 holds 64 blocks and page 2 holds 1, which gives faults at the second
    // page a target.
    Start(4097); // two pages
    f.inject(*usb);

    EXPECT_FALSE(Read());
    ExpectOnlyMessage(f.message);
    EXPECT_FALSE(usb->IsOpen());
    // The handle is reset after the close, whatever step failed.
    EXPECT_EQ(link->Handle(), kNoHandle);
    EXPECT_FALSE(link->ProgressShown());
    ExpectTimeoutsRestored();
    if (f.progressShown) {
        // A read that got as far as the pages created progress and always destroyed it.
        ASSERT_GE(progress.events.size(), 2U);
        EXPECT_EQ(progress.events.front(), "create");
        EXPECT_EQ(progress.events.back(), "destroy");
        // The buffer allocated for the read stays with the link.
        EXPECT_EQ(link->Data().size(), 65U * 64U);
    } else {
        EXPECT_TRUE(progress.events.empty());
        EXPECT_TRUE(link->Data().empty());
    }
}

// Faults up to and including the block read end with kTextWriteFailed; faults at any page end with
// kTextReadFailed. Write 1 is the start request and writes 2 and 3 the page requests. Reads 1 and
// 2 are the start answer and block, 3 and 4 page 1, and 5 and 6 page 2. A short read of 4095 on
// page 1's 4096 bytes, or 0 on page 2's 64, counts as failed.
INSTANTIATE_TEST_SUITE_P(
    Steps, ReadDataFaults,
    ::testing::Values(
        ReadFault{"StartRequestFails", [](auto& u) { u.FailWrite(1); }, kTextWriteFailed, false},
        ReadFault{"StartRequestTimesOut",
                  [](auto& u) { u.FailWrite(1, SimulatedLogger::Failure::Timeout); },
                  kTextWriteFailed, false},
        ReadFault{"StartAnswerFails", [](auto& u) { u.FailRead(1); }, kTextWriteFailed, false},
        ReadFault{"BlockTimesOut",
                  [](auto& u) { u.FailRead(2, SimulatedLogger::Failure::Timeout); },
                  kTextWriteFailed, false},
        ReadFault{"PageRequestFails", [](auto& u) { u.FailWrite(2); }, kTextReadFailed, true},
        ReadFault{"PageHeaderFails", [](auto& u) { u.FailRead(3); }, kTextReadFailed, true},
        ReadFault{"PageDataTimesOut",
                  [](auto& u) { u.FailRead(4, SimulatedLogger::Failure::Timeout); },
                  kTextReadFailed, true},
        ReadFault{"SecondPageRequestTimesOut",
                  [](auto& u) { u.FailWrite(3, SimulatedLogger::Failure::Timeout); },
                  kTextReadFailed, true},
        ReadFault{"SecondPageDataFails", [](auto& u) { u.FailRead(6); }, kTextReadFailed, true},
        ReadFault{"UnpluggedAfterFirstPage", [](auto& u) { u.UnplugAfterPages(1); },
                  kTextReadFailed, true},
        // A short answer would leave stale bytes where the missing ones belong.
        ReadFault{"StartAnswerShort", [](auto& u) { u.ShortenRead(1, 2); }, kTextWriteFailed,
                  false},
        ReadFault{"BlockShort", [](auto& u) { u.ShortenRead(2, 63); }, kTextWriteFailed, false},
        ReadFault{"PageHeaderShort", [](auto& u) { u.ShortenRead(3, 1); }, kTextReadFailed, true},
        ReadFault{"PageDataShort", [](auto& u) { u.ShortenRead(4, 4095); }, kTextReadFailed, true},
        ReadFault{"SecondPageDataShort", [](auto& u) { u.ShortenRead(6, 0); }, kTextReadFailed,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// An unplug after page 1 keeps its 4096 bytes in the buffer. The bar stops at 60 of 100 before
// progress is destroyed.
TEST_F(LoggerLinkTest, UnpluggedMidwayKeepsThePageAlreadyRead) {
    Start(4097);
    usb->UnplugAfterPages(1);
    EXPECT_FALSE(Read());
    EXPECT_TRUE(usb->IsUnplugged());
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4096, link->Data().begin()));
    EXPECT_EQ(progress.events,
              (std::vector<std::string>{"create", "range 0 100", "pos 20", "pos 60", "destroy"}));
    // Plugged out, it is no longer found.
    EXPECT_FALSE(link->CheckConnection(1));
    link->CloseLogger();
}

// --- Configuration write -------------------------------------------------------------------

TEST_F(LoggerLinkTest, WriteConfigStoresTheBlockAndEndsAtTheAcknowledgement) {
    // A configuration write sends the three-byte header, then the 64-byte block, then reads a
    // single acknowledgement byte.
    Start(4097);
    const ConfigBytes block = SampleBlock(0);
    // The block to send is handed to the link through its data buffer.
    link->SetData(std::vector<std::uint8_t>(block.begin(), block.end()));

    ASSERT_TRUE(Write());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(usb->IsOpen());
    ExpectTimeoutsRestored();
    EXPECT_EQ(usb->Writes(),
              (std::vector<Bytes>{{0x01, 0x40, 0x00}, Bytes(block.begin(), block.end())}));
    for (const auto& w : usb->CallsOf(Op::Write)) {
        EXPECT_EQ(w.writeTimeoutMs, 1000U);
    }
    const auto reads = usb->CallsOf(Op::Read);
    ASSERT_EQ(reads.size(), 1U);
    EXPECT_EQ(reads[0].length, 1U);
    // The acknowledgement is one byte read with the 3000 ms time-out.
    EXPECT_EQ(reads[0].readTimeoutMs, 3000U);
    // The logger starts a new run: the image is the block and nothing else.
    EXPECT_EQ(ReadAll(image), Bytes(block.begin(), block.end()));
}

struct AckCase {
    // Name printed by gtest.
    const char* name;
    // Bytes the device answers with, one per read.
    Bytes answer;
    // Reads counted from 1 that time out instead.
    std::vector<int> failedReads;
    // Whether the write must succeed.
    bool ok;
    // How many acknowledgement reads must happen.
    std::size_t reads;
};
void PrintTo(const AckCase& c, std::ostream* os) {
    *os << c.name;
}

class Acknowledgement : public LoggerLinkTest, public ::testing::WithParamInterface<AckCase> {};

TEST_P(Acknowledgement, WaitsForTheByteButNotForEver) {
    const AckCase& ac = GetParam();
    Start(10);
    usb->SetAcknowledgement(ac.answer);
    // Each listed read times out rather than delivering a byte.
    for (int nth : ac.failedReads) {
        usb->FailRead(nth, SimulatedLogger::Failure::Timeout);
    }
    const ConfigBytes block = SampleBlock(0);
    link->SetData(std::vector<std::uint8_t>(block.begin(), block.end()));

    EXPECT_EQ(Write(), ac.ok);
    const auto reads = usb->CallsOf(Op::Read);
    EXPECT_EQ(reads.size(), ac.reads);
    for (const auto& r : reads) {
        EXPECT_EQ(r.length, 1U);
        EXPECT_EQ(r.readTimeoutMs, 3000U);
    }
    if (ac.ok) {
        EXPECT_TRUE(boxes.shown.empty());
    } else {
        ExpectOnlyMessage(kTextWriteFailed);
    }
    EXPECT_FALSE(usb->IsOpen());
    ExpectTimeoutsRestored();
}

// Only 0xFF acknowledges, and at most 10 one-byte reads are made. Timed-out reads count toward the
// 10: with reads 1 and 2 failing, 0xFF on the third gives 3 reads. An 0xFF as the eleventh byte is
// never read, so TooLate fails after 10.
INSTANTIATE_TEST_SUITE_P(
    Answers, Acknowledgement,
    ::testing::Values(AckCase{"AtOnce", {0xFF}, {}, true, 1},
                      AckCase{"AfterAZeroByte", {0x00, 0xFF}, {}, true, 2},
                      AckCase{"AfterFailedReads", {0xFF}, {1, 2}, true, 3},
                      AckCase{"OnTheLastRead", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, {}, true, 10},
                      AckCase{"Never", {}, {}, false, 10},
                      AckCase{"OnlyOtherBytes", {0x00, 0x12, 0xFE}, {}, false, 10},
                      AckCase{"TooLate", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, {}, false, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerLinkTest, ShortHeaderWriteSendsNoPayload) {
    Start(10);
    const Bytes before = ReadAll(image);
    // Only 2 of the 3 header bytes reach the device, although the write reports success.
    usb->ShortenWrite(1, 2);
    const ConfigBytes block = SampleBlock(0);
    link->SetData(std::vector<std::uint8_t>(block.begin(), block.end()));

    EXPECT_FALSE(Write());
    ExpectOnlyMessage(kTextWriteFailed);
    EXPECT_EQ(usb->Writes(), (std::vector<Bytes>{{0x01, 0x40, 0x00}}));
    // The device holds the two bytes that arrived, and no payload follows them.
    EXPECT_EQ(usb->Received(), (Bytes{0x01, 0x40}));
    EXPECT_TRUE(usb->CallsOf(Op::Read).empty());
    // The image is unchanged because the logger never got a complete setup.
    EXPECT_EQ(ReadAll(image), before);
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(LoggerLinkTest, FailedConfigurationWritesLeaveTheLoggerAsItWas) {
    // Failing the header (write 1) or the payload (write 2), by error or by time-out, stops the
    // writes at that one. No acknowledgement is read and the image stays as it was.
    for (auto how : {SimulatedLogger::Failure::Error, SimulatedLogger::Failure::Timeout}) {
        for (int nth : {1, 2}) {
            SCOPED_TRACE(nth);
            // Each combination starts from a fresh image and link.
            Start(10);
            boxes.shown.clear();
            const Bytes before = ReadAll(image);
            usb->FailWrite(nth, how);
            const ConfigBytes block = SampleBlock(0);
            link->SetData(std::vector<std::uint8_t>(block.begin(), block.end()));

            EXPECT_FALSE(Write());
            ExpectOnlyMessage(kTextWriteFailed);
            EXPECT_EQ(usb->Writes().size(), static_cast<std::size_t>(nth));
            EXPECT_TRUE(usb->CallsOf(Op::Read).empty());
            EXPECT_EQ(ReadAll(image), before);
            EXPECT_FALSE(usb->IsOpen());
            ExpectTimeoutsRestored();
        }
    }
}

TEST_F(LoggerLinkTest, WriteConfigRefusesAPayloadThatIsNotOneBlock) {
    Start(10);
    // Any payload other than 64 bytes, including empty, is refused.
    for (std::size_t size : {0, 63, 65}) {
        boxes.shown.clear();
        link->SetData(std::vector<std::uint8_t>(size, 0x11));
        ASSERT_TRUE(link->CheckConnection(1));
        // The record is cleared after the connection is open, so an empty record shows WriteConfig
        // itself touched the device not at all.
        usb->ClearRecord();
        EXPECT_FALSE(link->WriteConfig());
        EXPECT_TRUE(usb->Calls().empty());
        ExpectOnlyMessage(kTextWriteFailed);
        link->CloseLogger();
    }
}

// --- Connection ----------------------------------------------------------------------------

TEST_F(LoggerLinkTest, CommandsWithoutAnOpenDeviceDoNothing) {
    // Without CheckConnection the device is not open. Both commands return false with no device
    // call, no message and no progress.
    Start(4097);
    const ConfigBytes block = SampleBlock(0);
    link->SetData(std::vector<std::uint8_t>(block.begin(), block.end()));
    EXPECT_FALSE(link->WriteConfig());
    EXPECT_FALSE(link->ReadData());
    EXPECT_TRUE(usb->Calls().empty());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(progress.events.empty());
}

TEST_F(LoggerLinkTest, ProbeOpensAndClosesOnce) {
    Start(10);
    // IsPresent reflects the constructor's probe. The probe leaves no handle open.
    EXPECT_TRUE(link->IsPresent());
    EXPECT_EQ(link->Handle(), kNoHandle);
    // CloseLogger with nothing open makes no device call.
    link->CloseLogger();
    EXPECT_TRUE(usb->Calls().empty());

    // The constructor's probe, recorded afresh.
    usb->ClearRecord();
    // The probe is exactly one open and one close of the same handle.
    CLoggerLinkDlg again(*usb, boxes, pause, progress);
    const auto& calls = usb->Calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].op, Op::Open);
    EXPECT_EQ(calls[1].op, Op::Close);
    EXPECT_EQ(calls[1].handle, calls[0].handle);
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(LoggerLinkTest, CheckConnectionOpensForOneExchange) {
    Start(10);
    // CheckConnection(0) answers without touching the device. Here it is true because the probe
    // found the logger.
    EXPECT_TRUE(link->CheckConnection(0));
    EXPECT_TRUE(usb->Calls().empty());

    ASSERT_TRUE(link->CheckConnection(1));
    EXPECT_TRUE(usb->IsOpen());
    EXPECT_NE(link->Handle(), kNoHandle);
    link->CloseLogger();
    // A second CloseLogger makes no further close call, so exactly one close is recorded.
    link->CloseLogger();
    EXPECT_EQ(usb->CallsOf(Op::Close).size(), 1U);
    EXPECT_EQ(usb->CallsOf(Op::Close)[0].status, kUsbSuccess);
    EXPECT_FALSE(usb->IsOpen());
    EXPECT_EQ(link->Handle(), kNoHandle);
}

TEST_F(LoggerLinkTest, NoLoggerIsReportedByTheCallerNotTheLink) {
    // The logger is absent when the link is built, so its probe fails. Opening fails silently,
    // with no message from the link.
    Start(10);
    usb->SetAttached(false);
    MakeLink();
    EXPECT_FALSE(link->IsPresent());
    EXPECT_EQ(link->Handle(), kNoHandle);
    EXPECT_FALSE(link->CheckConnection(1));
    EXPECT_TRUE(boxes.shown.empty());

    // The probe result stays what it was, but an exchange finds the logger now.
    usb->SetAttached(true);
    // CheckConnection(0) still gives the stale probe result, while Read, which uses
    // CheckConnection(1), now finds the logger.
    EXPECT_FALSE(link->CheckConnection(0));
    EXPECT_TRUE(Read());
}

TEST_F(LoggerLinkTest, OpenWithoutAHandleWarns) {
    Start(10);
    // An open that succeeds without a handle shows the kTextNoHandle warning with an Ok button.
    usb->SetOpenGivesNoHandle(true);
    EXPECT_FALSE(link->CheckConnection(1));
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].text, kTextNoHandle);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(link->Handle(), kNoHandle);
    link->CloseLogger();
    EXPECT_FALSE(usb->IsOpen());

    usb->ClearRecord();
    // A probe that gets no handle reports absent and makes no close call.
    CLoggerLinkDlg probed(*usb, boxes, pause, progress);
    EXPECT_FALSE(probed.IsPresent());
    EXPECT_TRUE(usb->CallsOf(Op::Close).empty());
}

TEST_F(LoggerLinkTest, ALoggerThatCannotBeUsedSaysWhy) {
    Start(10);
    // Truncating the image makes opening fail. The warning shown names the image path.
    WriteAll(image, std::string(10, 'x')); // shorter than a block
    EXPECT_FALSE(link->CheckConnection(1));
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_NE(boxes.shown[0].text.find(image.string()), std::string::npos);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
    link->CloseLogger();
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(LoggerLinkTest, ShortWriteWithSuccessCountsAsSent) {
    Start(10);
    ASSERT_TRUE(link->CheckConnection(1));
    usb->ShortenWrite(1, 2);
    const Bytes request = {0x00, 0x10, 0x01};
    // Starts at 99, so the check shows TimedWrite overwrote it with the count actually sent.
    std::uint32_t done = 99;
    // A write that the device reports as successful returns true even though only 2 of 3 bytes
    // went out. The count returned is 2.
    EXPECT_TRUE(link->TimedWrite(request.data(), 3, &done, 1000));
    EXPECT_EQ(done, 2U);
    link->CloseLogger();
}

TEST_F(LoggerLinkTest, DestroyingALinkMidExchangeClosesTheDevice) {
    Start(10);
    ASSERT_TRUE(link->CheckConnection(1));
    // Destroying the link while the device is open closes the device.
    link.reset();
    EXPECT_FALSE(usb->IsOpen());
}

} // namespace
