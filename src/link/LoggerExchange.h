// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/Pause.h"
#include "link/ProgressWindow.h"
#include "link/UsbLibrary.h"
#include "recording/LoggerConfig.h"
#include "recording/RecordingFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The time-outs of the logger protocol. Tests against an emulated device shorten them; the
// program uses the defaults.
struct LinkTimeouts {
    std::uint32_t requestMs = 1000; // every write
    std::uint32_t answerMs = 3000;  // start answer, block, page header, one acknowledgement
    std::uint32_t pageMs = 60000;   // the data of one page
    int acknowledgementReads = 10;  // then a configuration write counts as failed
    int pagePauseMs = 1000;         // before the data of each page
};

// Why an exchange with the logger ended without its result.
enum class ExchangeFailureKind {
    NoLogger,          // nothing to open, and the library has nothing to add
    NoPermission,      // a logger is there, but this user may not open it
    OpenFailed,        // a logger is there but cannot be used (busy, an unreadable image)
    NoHandle,          // the open reported success without a handle
    RequestFailed,     // a request or the block to send did not go out whole
    AnswerFailed,      // the start answer or the logger's block did not come whole
    NoData,            // the logger holds no recorded bytes
    PageFailed,        // a page request, header or data failed, timed out or came short
    NoAcknowledgement, // the logger never acknowledged a configuration
    BadPayload,        // an outgoing block that is not one block long; nothing sent
    ShortData,         // the block counts more samples than the logger sent
};

struct ExchangeFailure {
    ExchangeFailureKind kind = ExchangeFailureKind::NoLogger;
    int status = kUsbSuccess; // of the USB call that failed, when one did
    std::string detail;       // the USB library's own words; empty when it has none
    // ShortData: samples the block counts, and samples the bytes sent hold.
    std::uint32_t counted = 0;
    std::size_t held = 0;
};

// No logger could be opened, as opposed to a logger that failed during the exchange.
bool IsConnectionFailure(ExchangeFailureKind kind);

// What is odd about a run that was downloaded all the same.
enum class RunWarning {
    StampKept, // the logger's clock stamp is no calendar date and was kept as sent
};

struct DownloadResult {
    std::optional<ExchangeFailure> failure;
    // Only without a failure: the logger's block with its stamp moved to the first sample,
    // and its samples, in °F tenths when the block says so.
    Recording run;
    std::vector<RunWarning> warnings;

    bool Ok() const { return !failure; }
};

// What a logger holds, as the beginning of a data read tells it: the bytes it has recorded and
// its block.
struct HeldRun {
    std::uint32_t recordedBytes = 0;
    LoggerConfig block;

    // The values a download would deliver: the block's count, as far as the bytes reach.
    std::uint32_t Values() const;
};

struct HeldRunResult {
    std::optional<ExchangeFailure> failure;
    HeldRun held; // only without a failure

    bool Ok() const { return !failure; }
};

struct WriteSetupResult {
    std::optional<ExchangeFailure> failure;

    bool Ok() const { return !failure; }
};

// The two exchanges with a logger, without any user interface: each opens device 0, runs
// one command of the logger's protocol, and closes the device on every path. Failures come
// back typed; the progress of a data read goes to the progress window.
//
// Whoever shows failures may want to do so at the moment they happen (while the progress
// window still stands): the failure observer is called then, once per failure.
class LoggerExchange {
public:
    LoggerExchange(UsbLibrary& usb, Pause& pause, ProgressWindow& progress,
                   const LinkTimeouts& timeouts = {});
    ~LoggerExchange();
    LoggerExchange(const LoggerExchange&) = delete;
    LoggerExchange& operator=(const LoggerExchange&) = delete;

    void SetFailureObserver(std::function<void(const ExchangeFailure&)> observer) {
        m_observer = std::move(observer);
    }

    // Opens device 0 and closes it again: is a logger there?
    bool Probe();

    // Reads the logger's block and recorded run. A block that counts more samples than were
    // sent fails as ShortData (and its stamp is not looked at).
    DownloadResult DownloadRun();

    // Sends the block and waits for the logger's acknowledgement.
    WriteSetupResult WriteSetup(const LoggerConfig& block);

    // What the logger holds, without reading its pages: the data read is begun, its whole
    // answer and block are taken, and no page is asked for. A logger left so is at rest and
    // takes the next exchange as usual; its memory is untouched.
    HeldRunResult ReadHeldRun();

    // The steps the two exchanges are made of.
    std::optional<ExchangeFailure> Open();
    void Close();
    bool IsOpen() const { return m_handle != kNoHandle; }
    UsbHandle Handle() const { return m_handle; }
    bool ProgressShown() const { return m_progressShown; }

    // Transfers with the given time-out for their direction; the library's time-outs are put
    // back afterwards whatever happened.
    bool TimedRead(std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
                   std::uint32_t timeoutMs);
    bool TimedWrite(const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
                    std::uint32_t timeoutMs);

    // On the open device: sends the payload (one block) and waits for the acknowledgement.
    std::optional<ExchangeFailure> SendConfig(std::span<const std::uint8_t> payload);
    // On the open device: reads the block into config and the recorded bytes (whole blocks of
    // 64) into data. config takes whatever arrived, also on a failure; data is replaced once
    // the logger has said how much it holds and keeps the pages read before a failure.
    std::optional<ExchangeFailure> ReadRun(LoggerConfig& config, std::vector<std::uint8_t>& data);

private:
    // The start of a data read: the request, the count of recorded bytes and the block.
    std::optional<ExchangeFailure> ReadStart(LoggerConfig& config, std::uint32_t& recordedBytes);
    ExchangeFailure Fail(ExchangeFailureKind kind, int status = kUsbSuccess);
    std::optional<ExchangeFailure> ReadPages(std::vector<std::uint8_t>& data, std::uint32_t blocks);

    UsbLibrary& m_usb;
    Pause& m_pause;
    ProgressWindow& m_progress;
    LinkTimeouts m_timeouts;
    std::function<void(const ExchangeFailure&)> m_observer;
    UsbHandle m_handle = kNoHandle;
    bool m_progressShown = false;
};
