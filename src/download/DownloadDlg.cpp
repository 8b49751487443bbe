// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/DownloadDlg.h"

#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "download/ProgressDlg.h"
#include "download/SaveFileDialog.h"
#include "link/DownloadedRun.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBoxes.h"
#include "recording/RecordingFile.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

namespace {

// The button's text also serves as its accessible name, and the id is stored as a "controlId"
// property.
QPushButton* MakeButton(const char* text, int id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setProperty("controlId", id);
    button->setAccessibleName(QString::fromUtf8(text));
    return button;
}

} // namespace

CDownloadDlg::CDownloadDlg(DownloadDlgServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_boxes(services.boxes), m_saveDialog(services.saveDialog), m_chart(services.chart),
      m_saved(std::move(services.saved)), m_pProgressDlg(new CProgressDlg(this, services.chart)),
      m_link(services.usb, services.boxes, services.pause, *m_pProgressDlg, services.timeouts),
      m_strStatus(QString::fromUtf8(kDownloadReadyText)) {
    setProperty("dialogId", kDialogId);
    setModal(true);

    // Template order, which is also the tab order: "Отмена" first, and it has the focus.
    m_btnCancel = MakeButton("Отмена", kCancelId, this);
    m_btnDownload = MakeButton("Загрузка", kDownloadId, this);
    m_btnView = MakeButton("Просмотр", kViewId, this);
    // View is enabled only after a successful download.
    m_btnView->setEnabled(false);
    m_status = new QLabel(m_strStatus, this);
    m_status->setProperty("controlId", kStatusId);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setFixedSize(310, 82);
    // Cancel goes through reject(), which does nothing while an exchange is under way.
    connect(m_btnCancel, &QPushButton::clicked, this, &CDownloadDlg::reject);
    connect(m_btnDownload, &QPushButton::clicked, this, &CDownloadDlg::OnDownload);
    connect(m_btnView, &QPushButton::clicked, this, &CDownloadDlg::OnView);
    setTabOrder(m_btnCancel, m_btnDownload);
    setTabOrder(m_btnDownload, m_btnView);

    auto* frame = new QGroupBox(QStringLiteral("Загрузка"), this);
    auto* buttons = new QHBoxLayout;
    // The visual order (Download, View, Cancel) differs from the tab order set above.
    buttons->addWidget(m_btnDownload);
    buttons->addWidget(m_btnView);
    buttons->addWidget(m_btnCancel);
    auto* inside = new QVBoxLayout(frame);
    inside->addWidget(m_status);
    inside->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setWindowTitle(QString::fromUtf8(kDownloadConnectingCaption));
    m_btnCancel->setFocus();
    // The timer keeps the caption up to date with the connection state between downloads.
    m_timer.setInterval(kTimerIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CDownloadDlg::OnTimer);
    m_timer.start();
}

CDownloadDlg::~CDownloadDlg() {
    m_timer.stop();
}

void CDownloadDlg::OnTimer() {
    // The caption reports the probe made at construction; an exchange under way owns the link.
    if (m_bBusy)
        return;
    setWindowTitle(QString::fromUtf8(m_link.CheckConnection(0) ? kDownloadConnectedCaption
                                                               : kDownloadNotConnectedCaption));
}

void CDownloadDlg::SetBusy(bool busy) {
    m_bBusy = busy;
    // Only Cancel is toggled here; the callers set Download and View themselves.
    m_btnCancel->setEnabled(!busy);
    // The disabled buttons lost the focus; the keyboard gets it back on the first control.
    if (!busy && (focusWidget() == nullptr || !focusWidget()->isEnabled()))
        m_btnCancel->setFocus();
}

void CDownloadDlg::OnDownload() {
    // The guard drops a click that arrives while busy or after Download has been disabled.
    if (m_bBusy || !m_btnDownload->isEnabled())
        return;
    m_btnDownload->setEnabled(false);
    m_btnView->setEnabled(false);
    SetBusy(true);
    // repaint() paints at once, so the disabled buttons are shown before DownloadRun, which
    // returns only when the exchange ends.
    repaint();

    DownloadResult result = m_link.DownloadRun();
    SetBusy(false);
    if (!result.Ok()) {
        // A new read replaces what an earlier one brought.
        m_run.reset();
        // A connection failure and a failed read get different status texts; either one enables
        // Download again.
        DownloadFailed(IsConnectionFailure(result.failure->kind) ? kDownloadCannotConnectText
                                                                 : kDownloadNotReadText);
        return;
    }
    m_link.ShowWarnings(result);
    m_run = std::move(result.run);

    // The run is marked unsaved before the save, so a declined or failed save leaves it unsaved
    // and OnCancel asks again.
    m_bUnsaved = true;
    SaveRecording();
    m_strStatus = QString::fromUtf8(kDownloadDoneText)
                      .replace(QStringLiteral("%d"), QString::number(m_run->config.recordedCount));
    // After a successful read, View is enabled even when the save was declined, while Download
    // stays disabled.
    m_btnView->setEnabled(true);
    ShowStatus();
}

void CDownloadDlg::DownloadFailed(const char* status) {
    SetBusy(false);
    m_strStatus = QString::fromUtf8(status);
    m_btnDownload->setEnabled(true);
    ShowStatus();
}

void CDownloadDlg::ShowStatus() {
    m_status->setText(m_strStatus);
}

// Returns true only after the file has been written; no run, an empty choice, a refused replace or
// a failed write all return false.
bool CDownloadDlg::SaveRecording() {
    if (!m_run)
        return false;
    const QString chosen = m_saveDialog.AskSavePath(this);
    if (chosen.isEmpty())
        return false;
    const std::string typed = chosen.toStdString();
    const std::string path = RecordingPathFor(typed);
    std::error_code ec;
    // The replace question is asked only when RecordingPathFor changed the typed path and the
    // changed file already exists.
    if (path != typed && std::filesystem::exists(path, ec)) {
        const QString name =
            QString::fromStdString(std::filesystem::path(path).filename().string());
        const QString question = QString::fromUtf8(kDownloadReplaceQuestion).arg(name);
        if (m_boxes.Show(question.toStdString(), MessageIcon::Question, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
            return false;
    }
    const FileWriteResult written = WriteRecordingFile(path, *m_run);
    if (!written.Ok()) {
        m_boxes.Show(FileWriteMessage(written, path), MessageIcon::Warning, MessageButtons::Ok);
        return false;
    }
    m_bUnsaved = false;
    m_strSavedName = std::filesystem::path(path).filename().string();
    // The callback gets the encoded bytes of the run and the path it was written to, only after a
    // successful write.
    if (m_saved)
        m_saved(EncodeRecording(*m_run), path);
    return true;
}

void CDownloadDlg::OnView() {
    if (m_bBusy || !m_btnView->isEnabled())
        return;
    // The document gets a copy: the save question of OnCancel may still write the run.
    const QPointer<CDataLoggerView> view = m_chart;
    if (view && m_run)
        view->Document().SetRecording(m_run->config, m_run->samples);
    OnCancel();
    if (!view)
        return;
    // The saved name is applied only if the run was saved; SetRecording leaves the file name as it
    // was.
    if (!m_bUnsaved)
        view->Document().SetFileName(m_strSavedName);
    view->InvalidateChart();
}

void CDownloadDlg::OnCancel() {
    // Answering No discards the run; a failed save still closes the dialog.
    if (m_bUnsaved && m_boxes.Show(kDownloadUnsavedQuestion, MessageIcon::Question,
                                   MessageButtons::YesNo) == MessageAnswer::Yes)
        SaveRecording();
    m_run.reset();
    m_timer.stop();
    done(QDialog::Rejected);
}

void CDownloadDlg::reject() {
    // While busy, Esc and the close button are ignored as well.
    if (m_bBusy)
        return;
    OnCancel();
}
