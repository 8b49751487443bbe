// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

class CDataLoggerDoc;
class CDataLoggerView;
class CMainFrame;
class MessageBoxes;
class PrintDialogs;
class QPrinter;

// What the print system says of a printer's jobs, which Qt's printing does not pass on. Each
// answer is empty when all is well, else the reason to show.
class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // Why the printer takes no job now: its queue is stopped or refuses jobs.
    virtual QString QueueRefusal(const QPrinter& printer) = 0;
    // Why the job just printed on the printer was refused.
    virtual QString JobRefusal(const QPrinter& printer) = 0;
};

// What printing takes from outside; tests print into PDF files.
struct PrintEnvironment {
    PrintDialogs* dialogs = nullptr; // null: Qt's print, preview and page setup dialogs
    // The printer of a print switch by its name, or the default printer for an empty name;
    // nullptr when there is no such printer. Empty: the system's printers.
    std::function<std::unique_ptr<QPrinter>(const QString& name)> printerNamed;
    PrintSystem* printSystem = nullptr; // null: CUPS
};

// How a print switch on the command line ended: the program's exit code and, unless it
// printed, what went wrong.
struct PrintSwitchOutcome {
    int exitCode = 1;
    QString message;
};

inline constexpr int kExitNoPrinter = 3;
inline constexpr int kExitPrintFailed = 4;

// Print (57607), print without a dialog (57608), preview (57609) and print setup (57606) on the
// one printer the program keeps, so that a setup or a choice in the print dialog holds for
// the next print; and the command line's print switches.
class PrintCommands final {
public:
    PrintCommands(PrintEnvironment environment, CDataLoggerDoc& doc, CDataLoggerView& view,
                  CMainFrame& frame, MessageBoxes& messageBoxes);
    ~PrintCommands();
    PrintCommands(const PrintCommands&) = delete;
    PrintCommands& operator=(const PrintCommands&) = delete;

    // Routes the four commands of the frame here.
    void Register();

    void OnFilePrint();
    void OnFilePrintDirect();
    void OnFilePrintPreview();
    void OnFilePrintSetup();

    // Prints the document on the named printer (the default one for an empty name) without
    // a dialog; a job the print system refuses is a failed print with its reason.
    PrintSwitchOutcome PrintSwitch(const QString& printerName);

    QPrinter& Printer() { return *m_printer; }

    // Told of every page printed from the window: where it went, as the archive's log says it.
    void SetPrintedHandler(std::function<void(const std::string& where)> printed) {
        m_printed = std::move(printed);
    }

private:
    // Prints on the kept printer; a failure is reported in a message box.
    void PrintOnKeptPrinter();
    // A page that went to paper or a PDF file, told to whoever logs it.
    void NotePrinted();

    PrintEnvironment m_env;
    std::function<void(const std::string& where)> m_printed;
    CDataLoggerDoc& m_doc;
    CDataLoggerView& m_view;
    CMainFrame& m_frame;
    MessageBoxes& m_messageBoxes;
    std::unique_ptr<PrintDialogs> m_qtDialogs;
    std::unique_ptr<PrintSystem> m_cups;
    std::unique_ptr<QPrinter> m_printer;
};
