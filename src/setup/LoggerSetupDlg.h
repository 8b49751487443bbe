// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/LoggerLink.h"
#include "link/Pause.h"
#include "link/ProgressWindow.h"
#include "platform/IniFile.h"
#include "setup/HeldRunQuestion.h"
#include "setup/SetupRules.h"

#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class Clock;
class MessageBoxes;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class UsbLibrary;

inline constexpr int kLoggerSetupDialogId = 131;

// Where the user prepares the logger for a run. The values come from the settings file and go
// back to it only after the logger has taken the block. Cancel is the default button, so Enter,
// Escape and the close box all cancel; only a successful "Установить" accepts.
//
// The USB library may run its calls on another thread and keep this thread's events (but not
// user input) flowing meanwhile, so the clock ticks during an exchange. While one runs the
// dialog cannot end and the tick leaves the link alone.
class CLoggerSetupDlg final : public QDialog {
    Q_OBJECT
public:
    // Probes for a logger and reads the remembered values.
    CLoggerSetupDlg(UsbLibrary& usb, MessageBoxes& boxes, const Clock& clock,
                    std::filesystem::path settingsFile, QWidget* parent = nullptr);
    ~CLoggerSetupDlg() override;

    // A setup erases what the logger has recorded. When it holds values, "Установить" asks
    // first (the box's own question unless another is given); "download first" runs this and
    // goes on only when it returns true, that is once the values are saved.
    void SetHeldRunQuestion(HeldRunQuestion& question) { m_question = &question; }
    void SetDownloadFirst(std::function<bool()> download) { m_downloadFirst = std::move(download); }

    // The once-a-second clock and connection caption.
    void OnTimer();
    // "Установить": validate, write the block to the logger, remember the values, accept.
    void OnSet();
    // "По умолчанию".
    void OnDefaults();

    // True while an exchange with the logger runs.
    bool IsWriting() const { return m_bWriting; }
    const SetupState& State() const { return m_state; }
    const std::string& StatusText() const { return m_strStatus; }
    // After a successful write: 1 when the run starts by the logger's button, 2 at once.
    std::uint8_t WrittenStartMode() const { return m_nWrittenStartMode; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ConnectControls();

    void OnNameChanged();
    void OnLimitChanged(LimitField field);
    void OnUnitChanged(int index);
    void OnPeriodChanged(int index);
    void OnPointsChanged(int index);
    void OnStartMode(int mode);
    void OnFlashCycle(int cycle);
    void OnLedAlarm();
    // The end of every editing handler: the status goes, the controls show the state.
    void AfterEdit();
    void Refresh();
    void EndFailedExchange(const char* status, bool buttonHadFocus);
    // Whether the write may go on: the logger holds no values, or the user had them downloaded
    // or chose to erase them. Otherwise the exchange has been ended with its status.
    bool MayErase(bool buttonHadFocus);
    void ShowWarnings(const std::vector<std::string>& texts);

    MessageBoxes& m_boxes;
    const Clock& m_clock;
    SleepingPause m_pause;       // a configuration write reads no pages
    NoProgressWindow m_progress; // nor shows progress
    CLoggerLinkDlg m_link;
    QtHeldRunQuestion m_boxQuestion;
    HeldRunQuestion* m_question = &m_boxQuestion;
    std::function<bool()> m_downloadFirst;
    IniFile m_ini;
    SetupState m_state;
    std::string m_strTime;
    std::string m_strStatus;
    std::uint8_t m_nWrittenStartMode = 0;
    bool m_bWriting = false;
    bool m_bRefreshing = false;
    QTimer m_timer;

    QPushButton* m_btnCancel = nullptr;
    QPushButton* m_btnSet = nullptr;
    QPushButton* m_btnDefaults = nullptr;
    QLineEdit* m_editTime = nullptr;
    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editLow = nullptr;
    QLineEdit* m_editHigh = nullptr;
    QButtonGroup* m_startGroup = nullptr;
    QButtonGroup* m_flashGroup = nullptr;
    QComboBox* m_comboPoints = nullptr;
    QComboBox* m_comboPeriod = nullptr;
    QComboBox* m_comboUnit = nullptr;
    QCheckBox* m_checkLed = nullptr;
    QLabel* m_labelStatus = nullptr;
};
