// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LoggerLink.h"

#include "link/DownloadedRun.h"

namespace {

// A library that knows why (an image it may not write, a full disk) says so under the text.
LinkMessage WithDetail(const char* text, const std::string& detail) {
    // The library's detail follows after a blank line; with no detail the text stands alone, and
    // no icon is set.
    return {detail.empty() ? std::string(text) : std::string(text) + "\n\n" + detail,
            MessageIcon::None};
}

} // namespace

std::optional<LinkMessage> FailureMessage(const ExchangeFailure& failure) {
    // NoLogger gives no message, and so do NoPermission and OpenFailed when the library gave no
    // explanation. Request, answer, acknowledgement and payload failures all share one text.
    switch (failure.kind) {
    case ExchangeFailureKind::NoLogger:
        return std::nullopt;
    case ExchangeFailureKind::NoPermission:
    case ExchangeFailureKind::OpenFailed:
        // A logger that is there but cannot be used gets its own explanation.
        if (failure.detail.empty()) {
            return std::nullopt;
        }
        return LinkMessage{failure.detail, MessageIcon::Warning};
    case ExchangeFailureKind::NoHandle:
        return LinkMessage{kTextNoHandle, MessageIcon::Warning};
    case ExchangeFailureKind::RequestFailed:
    case ExchangeFailureKind::AnswerFailed:
    case ExchangeFailureKind::NoAcknowledgement:
    case ExchangeFailureKind::BadPayload:
        return WithDetail(kTextWriteFailed, failure.detail);
    case ExchangeFailureKind::NoData:
        return WithDetail(kTextNoData, failure.detail);
    case ExchangeFailureKind::PageFailed:
        return WithDetail(kTextReadFailed, failure.detail);
    case ExchangeFailureKind::ShortData:
        // The counted and held sample numbers both go into the text.
        return LinkMessage{ShortDataText(failure.counted, failure.held), MessageIcon::Warning};
    }
    // This is reached only for a value outside the listed kinds.
    return std::nullopt;
}

std::vector<LinkMessage> WarningMessages(const DownloadResult& result) {
    std::vector<LinkMessage> messages;
    for (const RunWarning warning : result.warnings) {
        switch (warning) {
        case RunWarning::StampKept:
            messages.push_back({InvalidStampText(result.run.config), MessageIcon::Warning});
            break;
        }
    }
    return messages;
}

CLoggerLinkDlg::CLoggerLinkDlg(UsbLibrary& usb, MessageBoxes& boxes, Pause& pause,
                               ProgressWindow& progress, const LinkTimeouts& timeouts)
    : m_boxes(boxes), m_exchange(usb, pause, progress, timeouts) {
    // The observer shows each failure the exchange reports through Fail. The lambda keeps this,
    // which cannot be copied away because copying is deleted.
    m_exchange.SetFailureObserver([this](const ExchangeFailure& failure) { Show(failure); });
    // Probe never calls the observer, so no box appears when no logger is found at construction.
    m_bPresent = ProbeLogger();
}

void CLoggerLinkDlg::Show(const ExchangeFailure& failure) {
    if (const auto message = FailureMessage(failure)) {
        m_boxes.Show(message->text, message->icon, MessageButtons::Ok);
    }
}

DownloadResult CLoggerLinkDlg::DownloadRun() {
    return m_exchange.DownloadRun();
}

WriteSetupResult CLoggerLinkDlg::WriteSetup(const LoggerConfig& block) {
    return m_exchange.WriteSetup(block);
}

void CLoggerLinkDlg::ShowWarnings(const DownloadResult& result) {
    for (const LinkMessage& message : WarningMessages(result)) {
        m_boxes.Show(message.text, message.icon, MessageButtons::Ok);
    }
}

bool CLoggerLinkDlg::ProbeLogger() {
    return m_exchange.Probe();
}

void CLoggerLinkDlg::CloseLogger() {
    m_exchange.Close();
}

bool CLoggerLinkDlg::CheckConnection(int mode) {
    // Any mode but 1 answers from the construction-time probe without touching the device.
    if (mode != 1) {
        return m_bPresent;
    }
    // On success mode 1 leaves the device open, so CloseLogger must follow. On failure the
    // observer has already shown the message.
    return !m_exchange.Open();
}

bool CLoggerLinkDlg::TimedRead(std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
                               std::uint32_t timeoutMs) {
    return m_exchange.TimedRead(buf, len, got, timeoutMs);
}

bool CLoggerLinkDlg::TimedWrite(const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
                                std::uint32_t timeoutMs) {
    return m_exchange.TimedWrite(buf, len, done, timeoutMs);
}

void CLoggerLinkDlg::FreeData() {
    // Swapping with an empty vector releases the capacity, which clear would keep.
    std::vector<std::uint8_t>().swap(m_pData);
}

bool CLoggerLinkDlg::WriteConfig() {
    // m_pData must be exactly one block or SendConfig fails as BadPayload, and the device must
    // already be open through CheckConnection(1).
    return !m_exchange.SendConfig(m_pData);
}

bool CLoggerLinkDlg::ReadData() {
    // After a failure, Config() and Data() still hold whatever arrived before it.
    return !m_exchange.ReadRun(m_config, m_pData);
}
