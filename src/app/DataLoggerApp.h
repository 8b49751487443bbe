// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AboutDlg.h"
#include "app/CommandLine.h"
#include "app/PrintCommands.h"
#include "archive/Archive.h"
#include "platform/CivilTime.h"

#include <QSettings>
#include <QSize>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ArchiveCommands;
class CompareCommands;
class CompareFilesDialog;
class CompareSaveDialog;
class CDataLoggerDoc;
class Clock;
class UsbLibrary;
class CDataLoggerView;
class CMainFrame;
class ExchangeGate;
class LockKeySource;
class MessageBoxes;
class OpenFileDialog;
class Pause;
class RecentFileList;
class SaveFileDialog;
class SaveAsDialog;
class SingleInstance;
class StatisticsWindow;

// What the application takes from outside; tests replace every part.
struct AppEnvironment {
    MessageBoxes* messageBoxes = nullptr; // required
    OpenFileDialog* openDialog = nullptr; // required
    UrlOpener openUrl;                    // empty: the desktop's handler
    QSize screenSize;                     // empty: the primary screen's size
    // The per-user settings that keep the recent-file list; empty: QSettings("company", title).
    std::function<std::unique_ptr<QSettings>()> userSettings;
    std::filesystem::path settingsFile; // loggerconfig.ini; empty: SettingsFilePath()
    QString executableFolder;           // where help.htm is; empty: the executable's folder
    QString instanceName;               // local server of the single instance; empty: none
    // The USB library one logger dialog talks through (the application runs its calls off the
    // GUI thread); empty: the simulated logger chosen on the command line or by
    // TERMIX_SIMULATED_LOGGER, else libusb.
    std::function<std::unique_ptr<UsbLibrary>()> usbLibrary;
    const Clock* clock = nullptr; // the PC's local clock; null: the system clock

    // Download dialog: where a run is saved (null: the desktop's file dialog) and the pause
    // before each page (null: one that keeps the windows alive).
    SaveFileDialog* recordingSaveDialog = nullptr;
    Pause* loggerPause = nullptr;
    // Save-as: its dialog (null: the Qt one), the bitmap's size in device pixels (empty: the
    // primary screen's size times its pixel ratio) and the system's language identifier
    // (empty: from the system locale).
    SaveAsDialog* saveAsDialog = nullptr;
    QSize screenPixels;
    std::function<int()> systemLanguage;
    PrintEnvironment print; // print dialogs and printers; empty: Qt's and the system's
    // Where the status bar learns the lock keys' state; empty: the window system's.
    std::function<std::unique_ptr<LockKeySource>()> lockKeys;
    // The run archive (its settings live in userSettings): $TERMIX_ARCHIVE (empty: from the
    // environment), the archive when nothing chooses one (empty: DefaultArchivePath()), and
    // who adds (empty: this user and host, the system clock). Its window saves runs to files
    // through recordingSaveDialog.
    std::function<std::optional<std::string>()> archiveVariable;
    std::string defaultArchivePath;
    std::function<ArchiveActor()> archiveActor;
    // The comparison: the files File → "Сравнить записи..." compares and where its window
    // saves (null: the Qt dialogs). Its report's date comes from clock.
    CompareFilesDialog* compareFilesDialog = nullptr;
    CompareSaveDialog* compareSaveDialog = nullptr;
};

// The application object: one document, one main frame with its view, the application's own
// commands and the road of a file from the command line, the File menu, the recent-file list,
// a drop or a second start. While an exchange with the logger runs, those roads and the logger
// commands wait for its end (see ExchangeGate).
class CDataLoggerApp final {
public:
    explicit CDataLoggerApp(AppEnvironment environment);
    ~CDataLoggerApp();
    CDataLoggerApp(const CDataLoggerApp&) = delete;
    CDataLoggerApp& operator=(const CDataLoggerApp&) = delete;

    // Builds the window, opens the command line's file and shows the window. False when the
    // file was refused (after its message): the program then ends. With a print switch the
    // window stays hidden, the file is printed, and false tells that it was not.
    bool InitInstance(const CommandLine& commandLine);
    // How the command line's print switch ended; the program ends with its exit code.
    const PrintSwitchOutcome& PrintSwitchResult() const { return m_printOutcome; }

    // The open check, the reading, the recent-file list and a repaint. False when refused.
    bool OpenDocumentFile(const QString& path);

    void OnFileOpen();
    void OnRecentFile(int index);
    void OnAbout();
    void OnHelpFile();
    // Command 32772: the download dialog, modal.
    void OnDownloadData();
    // Command 32773: the setup dialog, then the confirmation of a successful write.
    void OnLoggerSetup();
    void OnSaveAs();
    // The statistics window for the shown samples, opened or brought to the front.
    void OnStatistics();
    StatisticsWindow* Statistics() { return m_statistics; }
    // File → "Добавить в архив", "Архив..." and the archive's part of a download.
    ArchiveCommands& Archiving() { return *m_archive; }
    // File → "Сравнить записи..." and the archive window's "Сравнить...".
    CompareCommands& Comparing() { return *m_compare; }

    CDataLoggerDoc& Document() { return *m_doc; }
    CMainFrame* MainFrame() { return m_frame.get(); }
    CDataLoggerView* View() { return m_view; }
    PrintCommands& Printing() { return *m_print; }
    const RecentFileList& RecentFiles() const { return *m_recent; }
    const ExchangeGate& Exchanges() const { return *m_exchanges; }
    // The logger image chosen with --simulated-logger; empty for the device.
    const QString& SimulatedLoggerPath() const { return m_simulatedLogger; }

private:
    void ShowRecentFiles();
    void SetSaveAsDefaults();
    bool RunPrintSwitch(const CommandLine& commandLine);
    // A fresh USB library for one dialog's exchanges with the logger; its calls run off the GUI
    // thread so that the windows stay alive meanwhile, and the gate hears of its exchanges.
    std::unique_ptr<UsbLibrary> MakeLoggerLibrary() const;
    // The download dialog over the parent (none: on its own). True when the run it downloaded
    // was saved to a file.
    bool RunDownloadDialog(QWidget* parent);
    // The command, file or hand-over now, or once the running exchange has ended.
    void OutsideExchange(std::function<void()> action);

    AppEnvironment m_env;
    std::unique_ptr<ExchangeGate> m_exchanges; // before every dialog that reports to it
    std::unique_ptr<CDataLoggerDoc> m_doc;
    std::unique_ptr<RecentFileList> m_recent;
    std::unique_ptr<CMainFrame> m_frame;
    CDataLoggerView* m_view = nullptr; // owned by the frame
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<PrintCommands> m_print;
    PrintSwitchOutcome m_printOutcome;
    QString m_simulatedLogger;
    SystemClock m_systemClock;
    std::unique_ptr<SaveAsDialog> m_qtSaveDialog;
    StatisticsWindow* m_statistics = nullptr; // owned by the frame
    std::unique_ptr<SaveFileDialog> m_qtRecordingSaveDialog;
    std::unique_ptr<CompareFilesDialog> m_qtCompareFilesDialog;
    std::unique_ptr<CompareSaveDialog> m_qtCompareSaveDialog;
    std::unique_ptr<CompareCommands> m_compare;
    // Last: its work in progress is waited for before anything it reports to goes.
    std::unique_ptr<ArchiveCommands> m_archive;
};
