// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SimulatedLogger.h"

#include "link/UsbTrace.h"
#include "platform/AtomicFile.h"
#include "platform/FileErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// A page number b in a page request selects the data offset b × 4096. With b limited to 0–15, the
// sixteen pages cover 65536 bytes, which is enough for kMaxRecordedBytes.
constexpr std::size_t kPageSize = 4096;
// A block count c of 1–64 asks for c × 64 bytes, so one request never reaches past its own
// 4096-byte page.
constexpr std::size_t kBlockSize = 64;

} // namespace

// Joins block and data into one byte string and leaves the all-or-nothing replacement to
// WriteFileAtomically. A path that is not a regular file gets its own reason instead of the errno
// text.
std::string WriteLoggerImage(const std::filesystem::path& path, const ConfigBytes& block,
                             const std::vector<std::uint8_t>& data) {
    std::string bytes(block.begin(), block.end());
    bytes.append(data.begin(), data.end());
    const FileWriteResult result = WriteFileAtomically(path, bytes);
    if (result.Ok()) {
        return {};
    }
    return "Не удалось записать образ логгера " + path.string() + ": " +
           (result.notRegular ? std::string("это не обычный файл")
                              : FileErrorReason(result.error)) +
           ".";
}

// Only the path is kept; the image file is first read by Open.
SimulatedLogger::SimulatedLogger(std::filesystem::path imagePath)
    : m_imagePath(std::move(imagePath)) {}

// The returned reference points into m_calls and lasts only until the next Record, so each caller
// fills its entry before anything else is recorded. The time-outs stored are those in force at the
// time of the call.
SimulatedLogger::Call& SimulatedLogger::Record(Op op) {
    Call& call = m_calls.emplace_back();
    call.op = op;
    call.readTimeoutMs = m_readMs;
    call.writeTimeoutMs = m_writeMs;
    return call;
}

std::vector<SimulatedLogger::Call> SimulatedLogger::CallsOf(Op op) const {
    std::vector<Call> out;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(out),
                 [op](const Call& c) { return c.op == op; });
    return out;
}

// Each payload is the full length the caller passed, even for Writes that failed or were
// shortened.
std::vector<std::vector<std::uint8_t>> SimulatedLogger::Writes() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const Call& c : m_calls) {
        if (c.op == Op::Write) {
            out.push_back(c.bytes);
        }
    }
    return out;
}

// The Read and Write counters are not reset here, so fault numbers keep counting over the object's
// whole life.
void SimulatedLogger::ClearRecord() {
    m_calls.clear();
    m_received.clear();
}

// The size is checked before anything is allocated. A 63-byte file fails, and so does one of
// kConfigSize + 65536 bytes. The first kConfigSize bytes become the block and the rest becomes the
// data.
bool SimulatedLogger::LoadImage() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(m_imagePath, ec);
    if (ec) {
        m_lastError = "Образ логгера не открывается: " + m_imagePath.string() + " (" +
                      FileErrorReason(ec.value()) + ").";
        return false;
    }
    if (size < kConfigSize || size > kConfigSize + kMaxRecordedBytes) {
        m_lastError = "Образ логгера " + m_imagePath.string() +
                      " повреждён: " + std::to_string(size) + " байт вместо 64–" +
                      std::to_string(kConfigSize + kMaxRecordedBytes) + ".";
        return false;
    }
    // Cleared so that an errno left over from earlier calls is not reported. EIO stands in when
    // the stream fails without setting errno.
    errno = 0;
    std::ifstream in(m_imagePath, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        const int err = errno != 0 ? errno : EIO;
        m_lastError = "Образ логгера не читается: " + m_imagePath.string() + " (" +
                      FileErrorReason(err) + ").";
        return false;
    }
    std::copy_n(bytes.begin(), kConfigSize, m_block.begin());
    m_data.assign(bytes.begin() + kConfigSize, bytes.end());
    return true;
}

int SimulatedLogger::Open(std::uint32_t index, UsbHandle* handle) {
    const int status = OpenNow(index, handle);
    if (m_trace) {
        m_trace->Open("simulated:" + m_imagePath.string(), status, m_lastError);
    }
    return status;
}

// The checks run in this order: no device, then busy, then a bad image. An already open logger
// answers busy without rereading its image. On success, pending configuration, queued answers and
// the current page count are reset, but m_pagesSent and m_unplugged are not.
int SimulatedLogger::OpenNow(std::uint32_t index, UsbHandle* handle) {
    Call& call = Record(Op::Open);
    *handle = kNoHandle;
    // Every Open clears the error first, so a failure here leaves only its own text, or none.
    m_lastError.clear();
    if (!m_attached || m_unplugged || index != 0) {
        call.status = kUsbDeviceNotFound;
    } else if (m_openHandle != kNoHandle) {
        call.status = kUsbBusy;
    } else if (!LoadImage()) {
        call.status = kUsbDeviceNotFound;
    } else {
        call.status = kUsbSuccess;
        m_awaitingConfig = false;
        m_output.clear();
        m_pageBytesLeft = 0;
        // With this fault Open reports success, but m_openHandle stays kNoHandle, so every later
        // transfer fails with an invalid handle.
        if (!m_openGivesNoHandle) {
            m_openHandle = m_nextHandle++;
            *handle = m_openHandle;
        }
    }
    call.handle = *handle;
    return call.status;
}

// Only the handle currently open is accepted, and kNoHandle never matches. An unplugged logger
// still closes. The status keeps its default of success.
int SimulatedLogger::Close(UsbHandle handle) {
    Call& call = Record(Op::Close);
    call.handle = handle;
    if (handle == kNoHandle || handle != m_openHandle) {
        call.status = kUsbInvalidHandle;
    } else {
        m_openHandle = kNoHandle;
        if (m_trace) {
            m_trace->Close("simulated:" + m_imagePath.string());
        }
    }
    return call.status;
}

// Recorded after storing, so the entry holds the new values.
int SimulatedLogger::SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) {
    m_readMs = readMs;
    m_writeMs = writeMs;
    Record(Op::SetTimeouts);
    return kUsbSuccess;
}

int SimulatedLogger::GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) {
    Record(Op::GetTimeouts);
    *readMs = m_readMs;
    *writeMs = m_writeMs;
    return kUsbSuccess;
}

// The trace sees the count actually taken, which is 0 on every failure.
int SimulatedLogger::Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len,
                           std::uint32_t* done, void* /*overlapped*/) {
    const int status = WriteNow(handle, buf, len, done);
    if (m_trace) {
        m_trace->Transfer(UsbTrace::Direction::Out, 0x01, len, *done, status, "", buf);
    }
    return status;
}

// The payload and buffer pointer are recorded before any check, so refused Writes show up too.
// Writes on a wrong handle or an unplugged logger do not advance m_writes, so FailWrite and
// ShortenWrite count only Writes that got this far.
int SimulatedLogger::WriteNow(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len,
                              std::uint32_t* done) {
    Call& call = Record(Op::Write);
    call.handle = handle;
    call.length = len;
    call.buffer = buf;
    call.bytes.assign(buf, buf + len);
    *done = 0;
    if (handle == kNoHandle || handle != m_openHandle) {
        call.status = kUsbInvalidHandle;
        return call.status;
    }
    if (m_unplugged) {
        call.status = kUsbWriteError;
        return call.status;
    }
    const int nth = ++m_writes;
    if (const auto fault = m_writeFaults.find(nth); fault != m_writeFaults.end()) {
        call.status = fault->second == Failure::Timeout ? kUsbWriteTimedOut : kUsbWriteError;
        return call.status;
    }
    // For example, ShortenWrite(2, 1) on a 3-byte request passes one byte to the logger. Receive
    // then ignores it, and the call reports done = 1.
    std::uint32_t taken = len;
    if (const auto shorter = m_shortWrites.find(nth); shorter != m_shortWrites.end()) {
        taken = std::min(len, shorter->second);
    }
    // Kept before Receive runs, so the bytes of a block the image refused still count as received.
    m_received.insert(m_received.end(), buf, buf + taken);
    // An image the user may not write is a write-protected logger: it fails the transfer
    // at once rather than leaving the program to wait for an acknowledgement.
    if (!Receive(buf, taken)) {
        call.status = kUsbWriteError;
        return call.status;
    }
    *done = taken;
    // On the failure paths count stays 0.
    call.count = taken;
    return call.status;
}

int SimulatedLogger::Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len,
                          std::uint32_t* got, void* /*overlapped*/) {
    const int status = ReadNow(handle, buf, len, got);
    if (m_trace) {
        m_trace->Transfer(UsbTrace::Direction::In, 0x81, len, *got, status, "", buf);
    }
    return status;
}

// Numbering follows the same rule as WriteNow. A failed Read leaves the queue untouched. An empty
// queue times out at once, whatever the read time-out is. For example, with 10 bytes queued, len
// 64 and ShortenRead(n, 4), 4 bytes are handed out and 6 stay queued.
int SimulatedLogger::ReadNow(UsbHandle handle, std::uint8_t* buf, std::uint32_t len,
                             std::uint32_t* got) {
    Call& call = Record(Op::Read);
    call.handle = handle;
    call.length = len;
    call.buffer = buf;
    *got = 0;
    if (handle == kNoHandle || handle != m_openHandle) {
        call.status = kUsbInvalidHandle;
        return call.status;
    }
    if (m_unplugged) {
        call.status = kUsbReadError;
        return call.status;
    }
    const int nth = ++m_reads;
    if (const auto fault = m_readFaults.find(nth); fault != m_readFaults.end()) {
        call.status = fault->second == Failure::Timeout ? kUsbReadTimedOut : kUsbReadError;
        return call.status;
    }
    if (m_output.empty()) {
        call.status = kUsbReadTimedOut;
        return call.status;
    }
    std::size_t n = std::min<std::size_t>(len, m_output.size());
    if (const auto cut = m_shortReads.find(nth); cut != m_shortReads.end()) {
        n = std::min<std::size_t>(n, cut->second);
    }
    std::copy_n(m_output.begin(), n, buf);
    m_output.erase(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(n));
    call.bytes.assign(buf, buf + n);
    *got = static_cast<std::uint32_t>(n);
    call.count = *got;

    // Only page answers set m_pageBytesLeft. Once all 3 + len bytes of a page have been read,
    // m_pagesSent rises. When it reaches m_unplugAfterPages the logger counts as pulled out. The
    // default of -1 never matches, because the counter starts at 0 and only rises.
    if (m_pageBytesLeft > 0) {
        m_pageBytesLeft -= std::min(m_pageBytesLeft, n);
        if (m_pageBytesLeft == 0 && ++m_pagesSent == m_unplugAfterPages) {
            m_unplugged = true;
        }
    }
    return call.status;
}

// A pending configuration flag is consumed by the very next message. If that message is not
// exactly kConfigSize bytes long, it is handled as an ordinary message instead.
bool SimulatedLogger::Receive(const std::uint8_t* bytes, std::uint32_t len) {
    if (m_awaitingConfig) {
        m_awaitingConfig = false;
        if (len == kConfigSize) {
            return StoreConfig(bytes);
        }
    }
    if (len != 3) {
        return true; // not a request this logger knows
    }
    const std::uint8_t a = bytes[0];
    const std::uint8_t b = bytes[1];
    const std::uint8_t c = bytes[2];
    // Queued answers are dropped, and the next message is taken as the block.
    if (a == 0x01 && b == 0x40 && c == 0x00) {
        m_output.clear();
        m_pageBytesLeft = 0;
        m_awaitingConfig = true;
    } else if (a == 0x00 && b == 0x10 && c == 0x01) {
        m_output.clear();
        m_pageBytesLeft = 0;
        const auto n = static_cast<std::uint32_t>(m_data.size());
        m_output.push_back(kStartAnswerMark);
        m_output.push_back(static_cast<std::uint8_t>(n & 0xFF));
        m_output.push_back(static_cast<std::uint8_t>(n >> 8));
        m_output.insert(m_output.end(), m_block.begin(), m_block.end());
    } else if (a == 0x00 && b < 16 && c >= 1 && c <= 64) {
        m_output.clear();
        m_output.insert(m_output.end(), {a, b, c});
        const std::size_t from = std::size_t{b} * kPageSize;
        const std::size_t len = std::size_t{c} * kBlockSize;
        for (std::size_t i = from; i < from + len; ++i) {
            m_output.push_back(i < m_data.size() ? m_data[i] : 0);
        }
        m_pageBytesLeft = 3 + len;
    }
    return true;
}

// The file is replaced first, with the new block and no data. Memory changes only after that
// succeeds, so a refused block leaves the old block and data in place. The acknowledgement
// replaces anything still queued.
bool SimulatedLogger::StoreConfig(const std::uint8_t* block) {
    ConfigBytes stored{};
    std::copy_n(block, kConfigSize, stored.begin());
    const std::string error = WriteLoggerImage(m_imagePath, stored, {});
    if (!error.empty()) {
        m_lastError = error;
        return false;
    }
    m_block = stored;
    m_data.clear();
    m_output.assign(m_acknowledgement.begin(), m_acknowledgement.end());
    return true;
}
