// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LoggerExchange.h"

#include "link/DownloadedRun.h"

#include <algorithm>
#include <array>

namespace {

// One block is 64 bytes and one page is 64 blocks, 4096 bytes; a data read asks for at most one
// page per request.
constexpr std::uint32_t kBlockSize = 64;
constexpr std::uint32_t kBlocksPerPage = 64;
constexpr std::uint32_t kPageSize = kBlockSize * kBlocksPerPage;
// This is the single byte the logger answers when it accepts a configuration block.
constexpr std::uint8_t kAcknowledgement = 0xFF;

// Builds a failure with no status and no library detail, and does not call the observer; Fail adds
// all three.
ExchangeFailure Failure(ExchangeFailureKind kind) {
    ExchangeFailure failure;
    failure.kind = kind;
    return failure;
}

// Rounds up without adding d - 1 first, so an n near the top of the range cannot overflow;
// CeilDiv(100, 64) is 1 + 1 = 2.
constexpr std::uint32_t CeilDiv(std::uint32_t n, std::uint32_t d) {
    return n / d + (n % d != 0 ? 1 : 0);
}

// Closes the device however the sequence ends.
class OpenDevice {
public:
    explicit OpenDevice(LoggerExchange& exchange) : m_exchange(exchange) {}
    // Closing in the destructor covers early returns as well as the normal end of the scope.
    ~OpenDevice() { m_exchange.Close(); }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

private:
    LoggerExchange& m_exchange;
};

} // namespace

std::uint32_t HeldRun::Values() const {
    // Each 64-byte block holds 32 values. With recordedBytes 100, two blocks give 64 values, so a
    // block counting 80 reports 64 and a block counting 50 reports 50.
    const std::uint32_t whole = CeilDiv(recordedBytes, kBlockSize) * (kBlockSize / 2);
    return std::min(block.recordedCount, whole);
}

bool IsConnectionFailure(ExchangeFailureKind kind) {
    // These are exactly the four kinds Open can return; a failure from any later step gives false.
    switch (kind) {
    case ExchangeFailureKind::NoLogger:
    case ExchangeFailureKind::NoPermission:
    case ExchangeFailureKind::OpenFailed:
    case ExchangeFailureKind::NoHandle:
        return true;
    default:
        return false;
    }
}

LoggerExchange::LoggerExchange(UsbLibrary& usb, Pause& pause, ProgressWindow& progress,
                               const LinkTimeouts& timeouts)
    : m_usb(usb), m_pause(pause), m_progress(progress), m_timeouts(timeouts) {}

// Every sequence closes the device itself; this only guards a caller of the steps that forgot.
LoggerExchange::~LoggerExchange() {
    Close();
}

// Takes the library's last error text as detail and tells the observer before returning. Each
// failure made here is therefore reported once, while any progress window is still up.
ExchangeFailure LoggerExchange::Fail(ExchangeFailureKind kind, int status) {
    ExchangeFailure failure = Failure(kind);
    failure.status = status;
    failure.detail = m_usb.LastError();
    if (m_observer) {
        m_observer(failure);
    }
    return failure;
}

bool LoggerExchange::Probe() {
    // Closes first so that an open handle is not overwritten and lost; the probe leaves the device
    // closed whatever it found.
    Close();
    const int status = m_usb.Open(0, &m_handle);
    const bool found = status == kUsbSuccess && m_handle != kNoHandle;
    Close();
    return found;
}

std::optional<ExchangeFailure> LoggerExchange::Open() {
    // A handle left over from an exchange that was never closed would otherwise be lost.
    Close();
    const int status = m_usb.Open(0, &m_handle);
    if (status != kUsbSuccess) {
        m_handle = kNoHandle;
        // Normally no logger is attached. A logger that is there but cannot be used (no
        // permission, an unreadable image) comes with the library's explanation.
        if (status == kUsbAccessDenied) {
            return Fail(ExchangeFailureKind::NoPermission, status);
        }
        // With no library text the open found nothing, and NoLogger is the kind the link shows no
        // message for.
        return Fail(m_usb.LastError().empty() ? ExchangeFailureKind::NoLogger
                                              : ExchangeFailureKind::OpenFailed,
                    status);
    }
    if (m_handle == kNoHandle) {
        return Fail(ExchangeFailureKind::NoHandle, status);
    }
    return std::nullopt;
}

void LoggerExchange::Close() {
    // Closing twice is harmless because the handle is reset, so the destructor and OpenDevice may
    // both call this.
    if (m_handle != kNoHandle) {
        m_usb.Close(m_handle);
        m_handle = kNoHandle;
    }
}

bool LoggerExchange::TimedRead(std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
                               std::uint32_t timeoutMs) {
    std::uint32_t savedRead = 0;
    std::uint32_t savedWrite = 0;
    m_usb.GetTimeouts(&savedRead, &savedWrite);
    // Only the read direction gets the caller's time-out; the write time-out is 0, meaning none,
    // while the read runs. The saved values are restored even when the read fails, because the
    // status is tested only afterwards.
    m_usb.SetTimeouts(timeoutMs, 0);
    const int status = m_usb.Read(m_handle, buf, len, got, nullptr);
    m_usb.SetTimeouts(savedRead, savedWrite);
    return status == kUsbSuccess;
}

bool LoggerExchange::TimedWrite(const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
                                std::uint32_t timeoutMs) {
    std::uint32_t savedRead = 0;
    std::uint32_t savedWrite = 0;
    m_usb.GetTimeouts(&savedRead, &savedWrite);
    // This mirrors TimedRead: only the write direction gets the caller's time-out.
    m_usb.SetTimeouts(0, timeoutMs);
    const int status = m_usb.Write(m_handle, buf, len, done, nullptr);
    m_usb.SetTimeouts(savedRead, savedWrite);
    return status == kUsbSuccess;
}

DownloadResult LoggerExchange::DownloadRun() {
    DownloadResult result;
    LoggerConfig config;
    std::vector<std::uint8_t> data;
    {
        // The inner scope closes the device before the samples are checked, so ShortData is
        // reported with the logger already released.
        OpenDevice device(*this);
        result.failure = Open();
        if (!result.failure) {
            result.failure = ReadRun(config, data);
        }
    }
    if (result.failure) {
        return result;
    }
    // Checked before anything else is made of the block: a count beyond the bytes sent would
    // make a file or chart of bytes that never came from the logger.
    auto samples = SamplesFromLogger(config, data);
    if (!samples) {
        // This is built without Fail, so detail stays empty instead of carrying an unrelated USB
        // error; the observer is still called once.
        ExchangeFailure failure = Failure(ExchangeFailureKind::ShortData);
        failure.counted = config.recordedCount;
        failure.held = SamplesHeld(data);
        if (m_observer) {
            m_observer(failure);
        }
        result.failure = failure;
        return result;
    }
    // A stamp that cannot be moved is not fatal: the run is kept with the logger's stamp and a
    // warning.
    if (!MoveStampToFirstSample(config)) {
        result.warnings.push_back(RunWarning::StampKept);
    }
    result.run = Recording{config, std::move(*samples)};
    return result;
}

WriteSetupResult LoggerExchange::WriteSetup(const LoggerConfig& block) {
    // The block is encoded before the device is opened, and OpenDevice then closes the device on
    // every return.
    const ConfigBytes bytes = EncodeConfig(block);
    OpenDevice device(*this);
    WriteSetupResult result;
    result.failure = Open();
    if (!result.failure) {
        result.failure = SendConfig(bytes);
    }
    return result;
}

std::optional<ExchangeFailure> LoggerExchange::SendConfig(std::span<const std::uint8_t> payload) {
    if (m_handle == kNoHandle) {
        // Without a handle this returns NoLogger without notifying the observer and without
        // reading the library's detail.
        return Failure(ExchangeFailureKind::NoLogger);
    }
    // Anything but one block would send a wrong payload or read past the buffer.
    if (payload.size() != kConfigSize) {
        return Fail(ExchangeFailureKind::BadPayload);
    }
    static constexpr std::array<std::uint8_t, 3> kRequest = {0x01, 0x40, 0x00};
    std::uint32_t done = 0;
    // The three-byte request must go out whole before the block follows.
    if (!TimedWrite(kRequest.data(), kRequest.size(), &done, m_timeouts.requestMs) ||
        done != kRequest.size()) {
        return Fail(ExchangeFailureKind::RequestFailed);
    }
    if (!TimedWrite(payload.data(), kConfigSize, &done, m_timeouts.requestMs)) {
        return Fail(ExchangeFailureKind::RequestFailed);
    }
    // Failed reads and stray bytes are passed over, but a logger that never acknowledges
    // must not hold the program for ever.
    for (int i = 0; i < m_timeouts.acknowledgementReads; ++i) {
        std::uint8_t answer = 0;
        std::uint32_t got = 0;
        if (TimedRead(&answer, 1, &got, m_timeouts.answerMs) && answer == kAcknowledgement) {
            return std::nullopt;
        }
    }
    return Fail(ExchangeFailureKind::NoAcknowledgement);
}

std::optional<ExchangeFailure> LoggerExchange::ReadStart(LoggerConfig& config,
                                                         std::uint32_t& recordedBytes) {
    static constexpr std::array<std::uint8_t, 3> kRequest = {0x00, 0x10, 0x01};
    std::uint32_t count = 0;
    if (!TimedWrite(kRequest.data(), kRequest.size(), &count, m_timeouts.requestMs)) {
        return Fail(ExchangeFailureKind::RequestFailed);
    }

    // The 3-byte answer lands in the first bytes of the block, which the block then replaces.
    ConfigBytes raw = EncodeConfig(config);
    std::fill_n(raw.begin(), 3, 0);
    // Every answer has a fixed length; a shorter one would leave stale bytes in its place, so
    // it fails like a read that failed.
    const bool answered = TimedRead(raw.data(), 3, &count, m_timeouts.answerMs) && count == 3;
    config = DecodeConfig(raw);
    if (!answered) {
        return Fail(ExchangeFailureKind::AnswerFailed);
    }
    // The count is little-endian in bytes 1 and 2: 0x40 and 0x01 give 64 + 256 = 320 bytes, which
    // is five blocks.
    recordedBytes = raw[1] + 256U * raw[2];

    // Cleared so that a short block read leaves zeros, not the answer bytes, in the config decoded
    // on failure.
    raw.fill(0);
    const bool gotBlock =
        TimedRead(raw.data(), kConfigSize, &count, m_timeouts.answerMs) && count == kConfigSize;
    config = DecodeConfig(raw);
    if (!gotBlock) {
        return Fail(ExchangeFailureKind::AnswerFailed);
    }
    return std::nullopt;
}

std::optional<ExchangeFailure> LoggerExchange::ReadRun(LoggerConfig& config,
                                                       std::vector<std::uint8_t>& data) {
    if (m_handle == kNoHandle) {
        return Failure(ExchangeFailureKind::NoLogger);
    }
    std::uint32_t recordedBytes = 0;
    if (auto failure = ReadStart(config, recordedBytes)) {
        return failure;
    }
    // Zero recorded bytes give zero blocks and fail as NoData; 65 bytes give two blocks and a
    // 128-byte buffer.
    const std::uint32_t blocks = CeilDiv(recordedBytes, kBlockSize);
    if (blocks == 0) {
        return Fail(ExchangeFailureKind::NoData);
    }

    // The size is computed in size_t so blocks * 64 cannot wrap. The zeros remain in any page not
    // read before a failure.
    data.assign(std::size_t{blocks} * kBlockSize, 0);
    return ReadPages(data, blocks);
}

HeldRunResult LoggerExchange::ReadHeldRun() {
    HeldRunResult result;
    OpenDevice device(*this);
    result.failure = Open();
    if (!result.failure) {
        result.failure = ReadStart(result.held.block, result.held.recordedBytes);
    }
    // A partial block or count from a failed start is discarded, so held means something only on
    // success.
    if (result.failure) {
        result.held = {};
    }
    return result;
}

std::optional<ExchangeFailure> LoggerExchange::ReadPages(std::vector<std::uint8_t>& data,
                                                         std::uint32_t blocks) {
    // For three pages the range is 0 to 150, the bar starts at 30, and it moves to 70, 110 and 150
    // after each page; the last page fills the range.
    const std::uint32_t pages = CeilDiv(blocks, kBlocksPerPage);
    const int steps = static_cast<int>(pages);
    // m_progressShown is true for exactly the life of the window, including while the observer
    // shows a failure.
    m_progressShown = true;
    m_progress.Create();
    m_progress.SetRange(0, steps * 50);
    m_progress.SetPos(steps * 10);

    std::optional<ExchangeFailure> failure;
    std::uint32_t remaining = blocks;
    for (std::uint32_t p = 0; p < pages; ++p) {
        // Every page but the last asks for 64 blocks; 130 blocks give pages of 64, 64 and 2.
        const std::uint32_t k = std::min(remaining, kBlocksPerPage);
        remaining -= k;
        const std::array<std::uint8_t, 3> request = {0x00, static_cast<std::uint8_t>(p),
                                                     static_cast<std::uint8_t>(k)};
        std::array<std::uint8_t, 3> header{};
        std::uint32_t count = 0;
        if (!TimedWrite(request.data(), request.size(), &count, m_timeouts.requestMs) ||
            !TimedRead(header.data(), header.size(), &count, m_timeouts.answerMs) ||
            count != header.size()) {
            failure = Fail(ExchangeFailureKind::PageFailed);
            break;
        }
        // Page p starts at p * 4096 bytes in data, because only the last page can be short.
        std::uint8_t* page = data.data() + std::size_t{p} * kPageSize;
        std::fill_n(page, k * kBlockSize, 0);
        // The pause comes after the page header and before the page data is read.
        m_pause.Sleep(m_timeouts.pagePauseMs);
        if (!TimedRead(page, k * kBlockSize, &count, m_timeouts.pageMs) ||
            count != k * kBlockSize) {
            failure = Fail(ExchangeFailureKind::PageFailed);
            break;
        }
        m_progress.SetPos((steps + 4 * static_cast<int>(p + 1)) * 10);
    }

    // The failure is reported while the window still stands, as it always was.
    m_progress.Destroy();
    m_progressShown = false;
    return failure;
}
