// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/LoggerLink.h"
#include "recording/RecordingFile.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDataLoggerView;
class CProgressDlg;
class MessageBoxes;
class Pause;
class QLabel;
class QPushButton;
class SaveFileDialog;
class UsbLibrary;

// What the download dialog talks through. Everything must outlive the dialog.
struct DownloadDlgServices {
    UsbLibrary& usb;
    MessageBoxes& boxes;
    SaveFileDialog& saveDialog;
    Pause& pause; // before each page of the read
    // The main window's chart: "Просмотр" hands the run to its document, and the progress
    // window stands over it. None: the run is shown nowhere.
    CDataLoggerView* chart = nullptr;
    LinkTimeouts timeouts{};
    // Told of every file the run was saved to, with the file's exact bytes, right after it was
    // written; must return at once (the archive takes the run on a thread of its own).
    std::function<void(std::vector<std::uint8_t> bytes, const std::string& path)> saved{};
};

// The download dialog: "Загрузка" reads the run from the logger and offers to save it at once,
// "Просмотр" hands it to the chart, "Отмена" (or Esc) closes, asking to save an unsaved run.
// The caption says whether the probe made at construction found a logger.
//
// While it talks to the logger it is busy: its buttons are disabled, Esc and the close box do
// nothing, and its timer leaves the caption alone. The USB library and the pause decide
// whether the windows keep painting meanwhile.
class CDownloadDlg final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 130;
    static constexpr int kCancelId = 2;
    static constexpr int kDownloadId = 1009;
    static constexpr int kViewId = 1011;
    static constexpr int kStatusId = 1088;
    static constexpr int kTimerId = 1;
    static constexpr int kTimerIntervalMs = 1000;

    // Probes for a logger.
    explicit CDownloadDlg(DownloadDlgServices services, QWidget* parent = nullptr);
    ~CDownloadDlg() override;

    void OnDownload();
    void OnView();
    void OnCancel();
    void OnTimer();
    // Asks for a file and writes the run to it. True when written.
    bool SaveRecording();

    bool IsBusy() const { return m_bBusy; }
    const QString& StatusText() const { return m_strStatus; }
    const QTimer& Timer() const { return m_timer; }
    CProgressDlg& ProgressDlg() { return *m_pProgressDlg; }
    // The run of the last successful download until the dialog ends; null when there is none.
    const Recording* Run() const { return m_run ? &*m_run : nullptr; }

    bool m_bUnsaved = false;
    std::string m_strSavedName; // with extension, without folder

    // Esc and the close box: OnCancel, unless the dialog is busy.
    void reject() override;

private:
    // A failed attempt: back to Ready with this status.
    void DownloadFailed(const char* status);
    void ShowStatus();
    void SetBusy(bool busy);

    MessageBoxes& m_boxes;
    SaveFileDialog& m_saveDialog;
    QPointer<CDataLoggerView> m_chart;
    std::function<void(std::vector<std::uint8_t>, const std::string&)> m_saved;
    CProgressDlg* m_pProgressDlg; // a child window; made before the link, which uses it
    CLoggerLinkDlg m_link;
    std::optional<Recording> m_run;
    QPushButton* m_btnView = nullptr;
    QPushButton* m_btnDownload = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLabel* m_status = nullptr;
    QString m_strStatus;
    QTimer m_timer;
    bool m_bBusy = false;
};

// The dialog's texts.
inline constexpr const char* kDownloadReadyText =
    "Нажмите Загрузка для остановки записи и загрузки данных из логгера.";
inline constexpr const char* kDownloadConnectingCaption = "Подключение...";
inline constexpr const char* kDownloadConnectedCaption = "Логгер подключен";
inline constexpr const char* kDownloadNotConnectedCaption = "Подключение отсутствует";
inline constexpr const char* kDownloadCannotConnectText =
    "Подключение невозможно. Убедитесь, что логгер подключен к ПК и повторите снова .";
inline constexpr const char* kDownloadNotReadText = "Считывание данных из логгера не выполнено..";
// %d: the number of samples.
inline constexpr const char* kDownloadDoneText =
    "Передача %d значений закончена. Нажмите \"Просмотр\" для отображения графика или "
    "\"Отмена\" для выхода.";
inline constexpr const char* kDownloadUnsavedQuestion =
    "Данные не были сохранены. \nВы хотите сохранить данные?\nНажмите \"Да\" для сохранения "
    "или \"Нет\" для выхода.";
// Asked before replacing a file that the save reaches only through the added ".rec0" (the
// file dialog asked about the name as typed). %1: the file's name.
inline constexpr const char* kDownloadReplaceQuestion = "Файл %1 уже существует.\nЗаменить его?";
