// SPDX-License-Identifier: GPL-3.0-or-later
// The host side of the logger protocol against a device that answers anything: every open,
// read and write takes its outcome and its bytes from the fuzz input. Whatever the answers,
// the link stays inside its buffers, gives the device back, puts the library's time-outs
// back, closes its progress window, and hands on only whole, bounded data.
#include "fuzz/FuzzInput.h"
#include "link/DownloadedRun.h"
#include "link/LoggerLink.h"
#include "recording/RecordingFile.h"

#include <cstring>

namespace {

constexpr std::uint32_t kSavedReadMs = 111;
constexpr std::uint32_t kSavedWriteMs = 222;

// The device's side, scripted by the fuzz input. Each transfer reads one control byte:
// 0 a full answer, 1 a short one (the next byte says how short), 2 an error, 3 a time-out.
// An exhausted input fails every call, so the link always comes to an end.
class FuzzUsbLibrary final : public UsbLibrary {
public:
    explicit FuzzUsbLibrary(FuzzInput& input) : m_input(input) {}

    int Open(std::uint32_t index, UsbHandle* handle) override {
        FUZZ_CHECK(index == 0);
        FUZZ_CHECK(m_open == kNoHandle); // a second open would lose the first handle
        if (m_input.Exhausted()) {
            return kUsbDeviceNotFound;
        }
        switch (m_input.Byte() % 4) {
        case 0:
        case 1:
            m_open = *handle = m_next++;
            return kUsbSuccess;
        case 2:
            *handle = kNoHandle;
            return kUsbSuccess;
        default:
            return kUsbDeviceNotFound;
        }
    }
    int Close(UsbHandle handle) override {
        FUZZ_CHECK(handle == m_open);
        m_open = kNoHandle;
        return kUsbSuccess;
    }
    int Read(UsbHandle handle, std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
             void* overlapped) override {
        FUZZ_CHECK(handle == m_open && overlapped == nullptr);
        FUZZ_CHECK(m_readMs != 0 && m_writeMs == 0);
        *got = 0;
        std::uint32_t n = 0;
        const int status = Outcome(len, n, kUsbReadError, kUsbReadTimedOut);
        if (status != kUsbSuccess) {
            return status;
        }
        const auto bytes = m_input.Bytes(n);
        if (!bytes.empty()) {
            std::memcpy(buf, bytes.data(), bytes.size()); // the whole length is the caller's
        }
        std::memset(buf + bytes.size(), 0xA5, len - bytes.size()); // ... all of it
        *got = static_cast<std::uint32_t>(bytes.size());
        shortAnswer = shortAnswer || *got < len;
        return kUsbSuccess;
    }
    int Write(UsbHandle handle, const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
              void* overlapped) override {
        FUZZ_CHECK(handle == m_open && overlapped == nullptr);
        FUZZ_CHECK(m_writeMs != 0 && m_readMs == 0);
        volatile std::uint8_t sum = 0;
        for (std::uint32_t i = 0; i < len; ++i) {
            sum = static_cast<std::uint8_t>(sum + buf[i]); // the whole length is readable
        }
        *done = 0;
        std::uint32_t n = 0;
        const int status = Outcome(len, n, kUsbWriteError, kUsbWriteTimedOut);
        if (status == kUsbSuccess) {
            *done = n;
        }
        return status;
    }
    int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) override {
        m_readMs = readMs;
        m_writeMs = writeMs;
        return kUsbSuccess;
    }
    int GetTimeouts(std::uint32_t* readMs, std::uint32_t* writeMs) override {
        *readMs = m_readMs;
        *writeMs = m_writeMs;
        return kUsbSuccess;
    }

    UsbHandle m_open = kNoHandle;
    bool shortAnswer = false;
    std::uint32_t m_readMs = kSavedReadMs;
    std::uint32_t m_writeMs = kSavedWriteMs;

private:
    int Outcome(std::uint32_t len, std::uint32_t& n, int error, int timeout) {
        if (m_input.Exhausted()) {
            return error;
        }
        switch (m_input.Byte() % 4) {
        case 0:
            n = len;
            return kUsbSuccess;
        case 1:
            n = len == 0 ? 0 : m_input.Byte() % len;
            return kUsbSuccess;
        case 2:
            return error;
        default:
            return timeout;
        }
    }

    FuzzInput& m_input;
    UsbHandle m_next = 1;
};

class NoSleep final : public Pause {
public:
    void Sleep(int /*ms*/) override {}
};

class RecordingBoxes final : public MessageBoxes {
public:
    MessageAnswer Show(const std::string& text, MessageIcon /*icon*/,
                       MessageButtons /*buttons*/) override {
        FUZZ_CHECK(!text.empty());
        ++shown;
        return MessageAnswer::Ok;
    }
    int shown = 0;
};

class CheckedProgress final : public ProgressWindow {
public:
    void Create() override {
        FUZZ_CHECK(!open);
        open = true;
    }
    void SetRange(int lo, int hi) override {
        FUZZ_CHECK(open && lo == 0 && hi > 0 && hi <= 16 * 50);
        high = hi;
    }
    void SetPos(int pos) override { FUZZ_CHECK(open && pos > 0 && pos <= high); }
    void Destroy() override {
        FUZZ_CHECK(open);
        open = false;
    }
    bool open = false;
    int high = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const bool writeConfig = input.Byte() % 2 != 0;
    LinkTimeouts timeouts;
    timeouts.acknowledgementReads = 1 + input.Byte() % 12;
    std::vector<std::uint8_t> block;
    if (writeConfig) {
        block = input.Bytes(kConfigSize);
        block.resize(kConfigSize, 0);
    }

    FuzzUsbLibrary usb(input);
    RecordingBoxes boxes;
    NoSleep pause;
    CheckedProgress progress;
    {
        CLoggerLinkDlg link(usb, boxes, pause, progress, timeouts);
        FUZZ_CHECK(usb.m_open == kNoHandle);
        link.SetData(block);
        bool ok = false;
        const bool connected = link.CheckConnection(1);
        if (connected) {
            ok = writeConfig ? link.WriteConfig() : link.ReadData();
        } else {
            FUZZ_CHECK(link.Handle() == kNoHandle);
        }
        link.CloseLogger();
        FUZZ_CHECK(usb.m_open == kNoHandle);
        FUZZ_CHECK(!progress.open && !link.ProgressShown());
        FUZZ_CHECK(usb.m_readMs == kSavedReadMs && usb.m_writeMs == kSavedWriteMs);
        FUZZ_CHECK(ok || !connected || boxes.shown > 0);

        if (ok && !writeConfig) {
            FUZZ_CHECK(boxes.shown == 0);
            FUZZ_CHECK(!usb.shortAnswer); // a short answer would leave a hole in the data
            FUZZ_CHECK(!link.Data().empty() && link.Data().size() % 64 == 0);
            FUZZ_CHECK(link.Data().size() <= 65536);
            // What the download makes of it.
            LoggerConfig config = link.Config();
            (void)MoveStampToFirstSample(config);
            if (auto samples = SamplesFromLogger(config, link.Data())) {
                const auto bytes = EncodeRecording({config, std::move(*samples)});
                FUZZ_CHECK(bytes.size() == kRecordingHeaderSize + 2 * config.recordedCount);
            } else {
                FUZZ_CHECK(config.recordedCount > SamplesHeld(link.Data()));
                FUZZ_CHECK(!ShortDataText(config.recordedCount, SamplesHeld(link.Data())).empty());
            }
        }
    }
    FUZZ_CHECK(usb.m_open == kNoHandle);
    return 0;
}
