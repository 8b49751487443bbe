// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/LoggerExchange.h"
#include "link/Pause.h"
#include "link/ProgressWindow.h"
#include "link/UsbLibrary.h"
#include "platform/MessageBoxes.h"
#include "recording/LoggerConfig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Not a window despite its name: the link to one logger, as the dialogs see it. The exchange
// does the talking; the link shows its failures in message boxes, each at the moment the
// exchange finds it, and keeps the probe's answer for the dialogs' captions.
//
// The dialogs run whole exchanges (DownloadRun, WriteSetup). The single steps (CheckConnection,
// ReadData, WriteConfig, CloseLogger) remain for tools that drive the protocol step by step.
class CLoggerLinkDlg {
public:
    // Probes for a logger (opens device 0 and closes it again).
    CLoggerLinkDlg(UsbLibrary& usb, MessageBoxes& boxes, Pause& pause, ProgressWindow& progress,
                   const LinkTimeouts& timeouts = {});
    CLoggerLinkDlg(const CLoggerLinkDlg&) = delete;
    CLoggerLinkDlg& operator=(const CLoggerLinkDlg&) = delete;

    // The whole download: open, read, close, the run's checks. Failures of the exchange are
    // shown as they happen; the run's warnings are left to the caller (ShowWarnings).
    DownloadResult DownloadRun();
    // The whole configuration write: open, send, acknowledgement, close.
    WriteSetupResult WriteSetup(const LoggerConfig& block);
    // What the logger holds, without downloading it (see LoggerExchange::ReadHeldRun).
    HeldRunResult ReadHeldRun() { return m_exchange.ReadHeldRun(); }
    // The warnings of a downloaded run, one box each.
    void ShowWarnings(const DownloadResult& result);

    bool ProbeLogger();
    void CloseLogger();
    // Mode 1 opens the device for an exchange; any other mode only reports the probe result.
    bool CheckConnection(int mode);

    bool TimedRead(std::uint8_t* buf, std::uint32_t len, std::uint32_t* got,
                   std::uint32_t timeoutMs);
    bool TimedWrite(const std::uint8_t* buf, std::uint32_t len, std::uint32_t* done,
                    std::uint32_t timeoutMs);

    // Sends the outgoing block (SetData) and waits for the logger's acknowledgement.
    bool WriteConfig();
    // Reads the logger's block into Config() and its recorded bytes into Data().
    bool ReadData();
    // Frees the downloaded or outgoing bytes.
    void FreeData();

    // The result of the probe made at construction.
    bool IsPresent() const { return m_bPresent; }
    UsbHandle Handle() const { return m_exchange.Handle(); }
    bool ProgressShown() const { return m_exchange.ProgressShown(); }
    const LoggerConfig& Config() const { return m_config; }
    // Outgoing block before WriteConfig; downloaded bytes (whole blocks of 64) after ReadData.
    // Empty when there is none.
    const std::vector<std::uint8_t>& Data() const { return m_pData; }
    void SetData(std::vector<std::uint8_t> data) { m_pData = std::move(data); }

private:
    void Show(const ExchangeFailure& failure);

    MessageBoxes& m_boxes;
    LoggerExchange m_exchange;
    LoggerConfig m_config;
    std::vector<std::uint8_t> m_pData;
    bool m_bPresent = false;
};

// A message of the link: its text and icon.
struct LinkMessage {
    std::string text;
    MessageIcon icon = MessageIcon::None;
};

// What the user is told about a failure; nothing when the caller's own status says it all
// (no logger attached).
std::optional<LinkMessage> FailureMessage(const ExchangeFailure& failure);
// What the user is told about each warning of a downloaded run.
std::vector<LinkMessage> WarningMessages(const DownloadResult& result);

// The link's texts, for callers and tests.
inline constexpr const char* kTextWriteFailed = "Не удалось записать данные в логгер.";
inline constexpr const char* kTextNoData =
    "В настоящий момент данные в памяти логгера отсутствуют.";
inline constexpr const char* kTextReadFailed = "Считывание данных из логгера не выполнено.";
inline constexpr const char* kTextNoHandle =
    "Ошибка!\n\nРабота приложения прервана.\nПерезагрузите оборудование и повторите процедуру "
    "снова.";
