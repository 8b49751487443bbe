// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DataLoggerApp.h"

#include "app/ArchiveCommands.h"
#include "app/CompareCommands.h"
#include "app/ExchangeGate.h"
#include "app/HelpFile.h"
#include "app/LockKeys.h"
#include "app/MainFrame.h"
#include "app/OpenFileDialog.h"
#include "app/RecentFiles.h"
#include "app/SingleInstance.h"
#include "app/StatisticsWindow.h"
#include "chart/DataLoggerView.h"
#include "compareui/CompareDialogs.h"
#include "document/DataLoggerDoc.h"
#include "download/DownloadDlg.h"
#include "download/SaveFileDialog.h"
#include "export/SaveAs.h"
#include "export/SaveAsDialog.h"
#include "link/EventLoopPause.h"
#include "link/ResponsiveUsbLibrary.h"
#include "link/UsbLibrary.h"
#include "link/UsbLibraryFactory.h"
#include "platform/AppTitle.h"
#include "platform/CommandIds.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxes.h"
#include "platform/SystemLanguage.h"
#include "setup/LoggerSetupDlg.h"
#include "setup/MessageDlg.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Relative paths are resolved against the current working folder.
QString FullPath(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// Beside the recent-file list, in the program's own settings.
const QString kSaveAsFolderKey = QStringLiteral("Last Folders/Save As");

} // namespace

// Each environment member left unset gets a default, and any member the caller supplies is kept.
// With no primary screen, screenSize stays empty. The clock falls back to the member
// m_systemClock, which lives exactly as long as this object.
CDataLoggerApp::CDataLoggerApp(AppEnvironment environment)
    : m_env(std::move(environment)), m_exchanges(std::make_unique<ExchangeGate>()) {
    if (!m_env.openUrl)
        m_env.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_env.userSettings)
        m_env.userSettings = [] {
            return std::make_unique<QSettings>(QStringLiteral("company"),
                                               QString::fromUtf8(kAppTitle));
        };
    if (m_env.settingsFile.empty())
        m_env.settingsFile = SettingsFilePath();
    if (m_env.executableFolder.isEmpty())
        m_env.executableFolder = QCoreApplication::applicationDirPath();
    if (m_env.screenSize.isEmpty() && QGuiApplication::primaryScreen() != nullptr)
        m_env.screenSize = QGuiApplication::primaryScreen()->size();
    if (m_env.clock == nullptr)
        m_env.clock = &m_systemClock;
    SetSaveAsDefaults();
}

CDataLoggerApp::~CDataLoggerApp() = default;

bool CDataLoggerApp::InitInstance(const CommandLine& commandLine) {
    m_simulatedLogger = commandLine.simulatedLogger;
    // The recent-file list reads from and writes to the same user-settings factory that the
    // archive and Save As use.
    m_recent = std::make_unique<RecentFileList>(m_env.userSettings(), 4);

    m_doc = std::make_unique<CDataLoggerDoc>();
    m_frame = std::make_unique<CMainFrame>(m_env.screenSize);
    // The view is parented to the frame, which owns and deletes it, so m_view is a plain pointer.
    m_view = new CDataLoggerView(*m_doc, m_env.settingsFile, m_frame.get());
    m_frame->SetView(m_view);
    m_frame->SetLockKeySource(m_env.lockKeys ? m_env.lockKeys() : MakePlatformLockKeySource());
    m_view->SetTitleHandler([this](const QString& title) { m_frame->setWindowTitle(title); });

    // Commands that replace the document or talk to the logger are wrapped in OutsideExchange, so
    // they wait until a running exchange with the logger ends. About, help, Save As and statistics
    // run at once.
    m_frame->SetCommandHandler(ID_FILE_OPEN, [this] { OutsideExchange([this] { OnFileOpen(); }); });
    m_frame->SetCommandHandler(ID_APP_ABOUT, [this] { OnAbout(); });
    m_frame->SetCommandHandler(ID_HELP_FINDER, [this] { OnHelpFile(); });
    m_frame->SetCommandHandler(ID_DOWNLOAD_DATA,
                               [this] { OutsideExchange([this] { OnDownloadData(); }); });
    m_frame->SetCommandHandler(ID_LOGGER_SETUP,
                               [this] { OutsideExchange([this] { OnLoggerSetup(); }); });
    m_frame->SetCommandHandler(ID_SAVE_AS, [this] { OnSaveAs(); });
    m_frame->SetCommandHandler(ID_VIEW_STATISTICS, [this] { OnStatistics(); });
    // The statistics item is enabled only while the document holds a recording.
    m_frame->SetCommandEnabler(ID_VIEW_STATISTICS, [this] { return m_doc->HasRecording(); });
    // Each repaint of the chart refreshes the statistics window, but only while it is visible. A
    // hidden window is refreshed instead when OnStatistics shows it again.
    m_view->SetPaintedHandler([this] {
        if (m_statistics != nullptr && m_statistics->isVisible())
            m_statistics->Refresh();
    });
    m_frame->SetDropHandler(
        [this](const QString& path) { OutsideExchange([this, path] { OpenDocumentFile(path); }); });
    ShowRecentFiles();
    // The printed handler is set only after m_archive exists, because that handler calls into it.
    m_print = std::make_unique<PrintCommands>(m_env.print, *m_doc, *m_view, *m_frame,
                                              *m_env.messageBoxes);
    m_print->Register();
    if (m_env.recordingSaveDialog == nullptr) {
        m_qtRecordingSaveDialog = std::make_unique<QtSaveFileDialog>();
        m_env.recordingSaveDialog = m_qtRecordingSaveDialog.get();
    }
    // The archive's callback for replacing the document goes through the same exchange gate as the
    // menu commands.
    m_archive = std::make_unique<ArchiveCommands>(ArchiveCommands::Services{
        ArchiveAccess{m_env.userSettings, m_env.archiveVariable, m_env.defaultArchivePath,
                      m_env.archiveActor},
        *m_env.messageBoxes, *m_env.recordingSaveDialog, *m_doc, *m_view, *m_frame,
        [this](std::function<void()> action) { OutsideExchange(std::move(action)); }});
    m_archive->Register();
    m_print->SetPrintedHandler([this](const std::string& where) {
        m_archive->NoteShownRun(ArchiveEventKind::Printed, where);
    });
    if (m_env.compareFilesDialog == nullptr) {
        m_qtCompareFilesDialog = std::make_unique<QtCompareFilesDialog>();
        m_env.compareFilesDialog = m_qtCompareFilesDialog.get();
    }
    if (m_env.compareSaveDialog == nullptr) {
        m_qtCompareSaveDialog = std::make_unique<QtCompareSaveDialog>();
        m_env.compareSaveDialog = m_qtCompareSaveDialog.get();
    }
    m_compare = std::make_unique<CompareCommands>(
        CompareCommands::Services{*m_env.messageBoxes, *m_env.compareFilesDialog,
                                  *m_env.compareSaveDialog, *m_env.clock, *m_frame});
    m_compare->Register();
    // Runs handed over by the archive window open in a comparison window. Each file that window
    // writes is then noted as an "exported" event for the archived runs.
    m_archive->SetCompareHandler([this](std::vector<RunLoad> runs) {
        m_compare->Open(std::move(runs), m_archive->StudyExportNoter());
    });

    // A print run returns before the single-instance listener starts and before the frame is
    // shown, so it never serves another start or shows a window.
    if (commandLine.print)
        return RunPrintSwitch(commandLine);

    // Without an instance name, no listener is set up. A path sent by a later start raises this
    // window and opens that file, after any running exchange.
    if (!m_env.instanceName.isEmpty()) {
        m_instance = std::make_unique<SingleInstance>(m_env.instanceName);
        m_instance->Listen([this](const QString& path) {
            OutsideExchange([this, path] {
                m_frame->raise();
                m_frame->activateWindow();
                OpenDocumentFile(path);
            });
        });
    }

    // Only a refused file ends the start here. A file that holds no recording still lets the
    // window open.
    if (!commandLine.file.isEmpty() && !OpenDocumentFile(commandLine.file))
        return false;

    m_frame->setWindowTitle(QString::fromUtf8(kAppTitle));
    m_frame->show();
    m_frame->repaint();
    return true;
}

// A print run serves no later start and shows no window: it opens, prints and ends. A file
// that holds no recording (not one, or empty) prints nothing rather than a blank page.
bool CDataLoggerApp::RunPrintSwitch(const CommandLine& commandLine) {
    // A refused file ends the print run with exit code 1 and no extra text.
    if (!OpenDocumentFile(commandLine.file)) {
        m_printOutcome = {1, QString()};
        return false;
    }
    const QString full = FullPath(commandLine.file);
    // This relies on the document's path naming the file only when that file's recording was
    // taken. A file that opened without a recording gives a mismatch, so the run ends with code 1
    // and a message instead of a blank page.
    if (m_doc->PathName() != full.toStdString()) {
        m_printOutcome = {1,
                          QStringLiteral("Файл %1 не содержит записи: печатать нечего.").arg(full)};
        return false;
    }
    // The outcome is kept for the caller. Only exit code 0 counts as success.
    m_printOutcome = m_print->PrintSwitch(commandLine.printer);
    return m_printOutcome.exitCode == 0;
}

// This returns false only when the document refuses the file. A file with no recording still
// returns true, but is dropped from the recent list rather than added to it.
bool CDataLoggerApp::OpenDocumentFile(const QString& path) {
    const QString full = FullPath(path);
    const OpenOutcome outcome = m_doc->OpenRecordingFile(full.toStdString(), *m_env.messageBoxes);
    if (outcome == OpenOutcome::Refused)
        return false;
    // A file that holds no recording is not one to offer again.
    if (outcome == OpenOutcome::NotARecording)
        m_recent->Remove(static_cast<int>(m_recent->Files().indexOf(full)));
    else
        m_recent->Add(full);
    ShowRecentFiles();
    // The chart is redrawn for either opened outcome.
    m_view->InvalidateChart();
    return true;
}

// An empty path means the dialog was cancelled.
void CDataLoggerApp::OnFileOpen() {
    const QString path = m_env.openDialog->AskOpenPath(m_frame.get());
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

// The index is checked against the list as it is now, because the list may have changed since the
// menu was built.
void CDataLoggerApp::OnRecentFile(int index) {
    if (index < 0 || index >= m_recent->Files().size())
        return;
    const QString path = m_recent->Files()[index];
    // A file that can no longer be opened leaves the list.
    if (!OpenDocumentFile(path)) {
        // The entry is removed by its index, which the bounds check above has confirmed.
        m_recent->Remove(index);
        ShowRecentFiles();
    }
}

void CDataLoggerApp::OnAbout() {
    CAboutDlg dialog(*m_env.messageBoxes, m_env.openUrl);
    dialog.exec();
}

// The help file is looked for from the executable's folder. When it is missing, the warning names
// the path it is expected at once installed.
void CDataLoggerApp::OnHelpFile() {
    const std::string folder = m_env.executableFolder.toStdString();
    const std::optional<std::string> path = FindHelpFile(folder);
    if (!path) {
        m_env.messageBoxes->Show(HelpFileMissingText(InstalledHelpFile(folder)),
                                 MessageIcon::Warning, MessageButtons::Ok);
        return;
    }
    // A browser that cannot be started is not reported.
    m_env.openUrl(QUrl::fromLocalFile(QString::fromStdString(*path)));
}

// The library is declared before the dialog, so it is destroyed after it. Through the "download
// first" callback, the setup dialog can run a download as its child and learn whether a file was
// saved.
void CDataLoggerApp::OnLoggerSetup() {
    // The library outlives the dialog whose link talks through it.
    const std::unique_ptr<UsbLibrary> usb = MakeLoggerLibrary();
    CLoggerSetupDlg dialog(*usb, *m_env.messageBoxes, *m_env.clock, m_env.settingsFile,
                           m_frame.get());
    dialog.SetDownloadFirst([this, &dialog] { return RunDownloadDialog(&dialog); });
    if (dialog.exec() == QDialog::Rejected)
        return;
    // The start mode is stored, and the message is shown, only when the dialog is accepted.
    m_doc->m_nLastStartMode = dialog.WrittenStartMode();
    CMessageDlg message(m_doc->m_nLastStartMode, m_frame.get());
    message.exec();
}

std::unique_ptr<UsbLibrary> CDataLoggerApp::MakeLoggerLibrary() const {
    // An injected factory wins. Otherwise the library is the USB device, or a simulated one when
    // --simulated-logger gave a path.
    std::unique_ptr<UsbLibrary> device =
        m_env.usbLibrary ? m_env.usbLibrary() : MakeUsbLibrary(m_simulatedLogger.toStdString());
    if (!device)
        return nullptr;
    // The wrapper shares m_exchanges, which is the gate that OutsideExchange waits on.
    return std::make_unique<ResponsiveUsbLibrary>(std::move(device), m_exchanges.get());
}

void CDataLoggerApp::OutsideExchange(std::function<void()> action) {
    m_exchanges->RunOutsideExchange(std::move(action));
}

void CDataLoggerApp::OnDownloadData() {
    RunDownloadDialog(nullptr);
}

bool CDataLoggerApp::RunDownloadDialog(QWidget* parent) {
    const std::unique_ptr<UsbLibrary> usb = MakeLoggerLibrary();
    // With no library, the dialog is not opened; a cannot-connect message is shown and false is
    // returned.
    if (!usb) {
        m_env.messageBoxes->Show(kDownloadCannotConnectText, MessageIcon::None, MessageButtons::Ok);
        return false;
    }
    // The local pause is used only when the environment supplies none. It lives until the dialog's
    // exec returns.
    EventLoopPause pause;
    DownloadDlgServices services{*usb, *m_env.messageBoxes, *m_env.recordingSaveDialog,
                                 m_env.loggerPause != nullptr ? *m_env.loggerPause : pause, m_view};
    bool saved = false;
    // The callback sets the local flag, so the result is true if any file was saved while the
    // dialog ran. Each saved file is also offered to the archive.
    services.saved = [this, &saved](std::vector<std::uint8_t> bytes, const std::string& path) {
        saved = true;
        m_archive->OnDownloadSaved(std::move(bytes), path);
    };
    CDownloadDlg dialog(std::move(services), parent);
    dialog.exec();
    return saved;
}

// Without a recording, nothing happens. The window is made once, parented to the frame, and
// reused; it is refreshed before it is shown.
void CDataLoggerApp::OnStatistics() {
    if (!m_doc->HasRecording())
        return;
    if (m_statistics == nullptr)
        m_statistics = new StatisticsWindow(*m_doc, m_frame.get());
    m_statistics->Refresh();
    m_statistics->show();
    m_statistics->raise();
    m_statistics->activateWindow();
}

void CDataLoggerApp::ShowRecentFiles() {
    // A pick is checked against the list as it stands when the menu item is used.
    m_frame->SetRecentFiles(m_recent->Files(), [this](int index) {
        if (index < 0 || index >= m_recent->Files().size())
            return;
        // The list may change before a held-back pick runs; the file picked is what counts.
        OutsideExchange([this, path = m_recent->Files()[index]] {
            const int now = static_cast<int>(m_recent->Files().indexOf(path));
            if (now >= 0)
                OnRecentFile(now);
            else
                OpenDocumentFile(path);
        });
    });
}

// The physical pixel count is the logical size times the device pixel ratio. For example,
// 1920×1080 at a ratio of 1.5 gives 2880×1620.
void CDataLoggerApp::SetSaveAsDefaults() {
    if (m_env.saveAsDialog == nullptr) {
        m_qtSaveDialog = std::make_unique<QtSaveAsDialog>();
        m_env.saveAsDialog = m_qtSaveDialog.get();
    }
    if (m_env.screenPixels.isEmpty() && QGuiApplication::primaryScreen() != nullptr) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        m_env.screenPixels = screen->size() * screen->devicePixelRatio();
    }
    if (!m_env.systemLanguage)
        m_env.systemLanguage = SystemLanguageId;
}

// The remembered folder is offered only while it is still a directory. After an export is written,
// its folder is stored and synced at once, and the archive is told of the export as "path
// (format)".
void CDataLoggerApp::OnSaveAs() {
    const std::unique_ptr<QSettings> settings = m_env.userSettings();
    const QString folder = settings->value(kSaveAsFolderKey).toString();
    const SaveAsServices services{
        m_env.saveAsDialog,   m_env.messageBoxes, m_env.screenPixels,
        m_env.systemLanguage, m_env.clock,        QFileInfo(folder).isDir() ? folder : QString()};
    if (const std::optional<SavedExport> written =
            ::OnSaveAs(*m_doc, m_view->Settings(), m_frame.get(), services)) {
        const QFileInfo file(QString::fromStdString(written->path));
        settings->setValue(kSaveAsFolderKey, file.absolutePath());
        settings->sync();
        m_archive->NoteShownRun(ArchiveEventKind::Exported,
                                file.absoluteFilePath().toStdString() + " (" +
                                    SavedExportFormat(written->type) + ")");
    }
}
