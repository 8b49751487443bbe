// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PrintCommands.h"

#include "app/CupsPrintSystem.h"
#include "app/MainFrame.h"
#include "chart/ChartPrinting.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "platform/CommandIds.h"
#include "platform/MessageBoxes.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Finds the printer of a print switch: the system default for an empty name, else the queue of
// that name. A null QPrinterInfo (no such printer, or no default at all) gives nullptr, which
// PrintSwitch turns into kExitNoPrinter.
std::unique_ptr<QPrinter> SystemPrinter(const QString& name) {
    const QPrinterInfo info =
        name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// The message that goes with kExitNoPrinter, worded by whether a name was given.
QString NoPrinterText(const QString& name) {
    return name.isEmpty() ? QStringLiteral("Принтер по умолчанию не найден.")
                          : QStringLiteral("Принтер «%1» не найден.").arg(name);
}

} // namespace

PrintCommands::PrintCommands(PrintEnvironment environment, CDataLoggerDoc& doc,
                             CDataLoggerView& view, CMainFrame& frame, MessageBoxes& messageBoxes)
    : m_env(std::move(environment)), m_doc(doc), m_view(view), m_frame(frame),
      m_messageBoxes(messageBoxes),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // Each piece the environment leaves empty is filled with the real one. The owning unique_ptr
    // keeps it alive while m_env holds only a raw pointer, so a caller that passes its own keeps
    // ownership of it.
    if (m_env.dialogs == nullptr) {
        m_qtDialogs = std::make_unique<QtPrintDialogs>();
        m_env.dialogs = m_qtDialogs.get();
    }
    if (!m_env.printerNamed)
        m_env.printerNamed = SystemPrinter;
    if (m_env.printSystem == nullptr) {
        m_cups = std::make_unique<CupsPrintSystem>();
        m_env.printSystem = m_cups.get();
    }
}

PrintCommands::~PrintCommands() = default;

void PrintCommands::Register() {
    m_frame.SetCommandHandler(ID_FILE_PRINT, [this] { OnFilePrint(); });
    m_frame.SetCommandHandler(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    m_frame.SetCommandHandler(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    m_frame.SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

// The print dialog edits the kept printer itself, so its choices also hold for the next print and
// for OnFilePrintDirect. A cancelled dialog prints nothing.
void PrintCommands::OnFilePrint() {
    PreparePrinting(*m_printer);
    if (m_env.dialogs->AskPrint(*m_printer, &m_frame))
        PrintOnKeptPrinter();
}

// Prints with whatever the last print dialog or page setup left on the kept printer.
void PrintCommands::OnFilePrintDirect() {
    PrintOnKeptPrinter();
}

void PrintCommands::OnFilePrintPreview() {
    // The preview draws through the same page function as a real print, with the view's current
    // settings; the print is logged only when ShowPreview returns true.
    const PagePainter paint = [this](QPrinter& printer) {
        PrintChartPage(printer, m_doc, m_view.Settings());
    };
    if (m_env.dialogs->ShowPreview(*m_printer, paint, &m_frame))
        NotePrinted();
}

void PrintCommands::OnFilePrintSetup() {
    m_env.dialogs->AskPageSetup(*m_printer, &m_frame);
}

// Without a handler nothing is logged. The target is the output file when the kept printer writes
// PDF, else the printer's name, e.g. "принтер «lab»".
void PrintCommands::NotePrinted() {
    if (!m_printed)
        return;
    const bool toFile = m_printer->outputFormat() == QPrinter::PdfFormat;
    const QString target = toFile ? m_printer->outputFileName() : m_printer->printerName();
    m_printed((toFile ? QStringLiteral("%1 (печать в файл PDF)") : QStringLiteral("принтер «%1»"))
                  .arg(target)
                  .toStdString());
}

// The target is taken before printing and is used only in the warning. A success is logged through
// NotePrinted; a failure shows a warning box and logs nothing.
void PrintCommands::PrintOnKeptPrinter() {
    const bool toFile = m_printer->outputFormat() == QPrinter::PdfFormat;
    const QString target = toFile ? m_printer->outputFileName() : m_printer->printerName();
    if (PrintChartPage(*m_printer, m_doc, m_view.Settings())) {
        NotePrinted();
        return;
    }
    m_messageBoxes.Show(QStringLiteral("Не удалось напечатать на «%1».").arg(target).toStdString(),
                        MessageIcon::Warning, MessageButtons::Ok);
}

// Steps run in order and the first failure decides the outcome: find the printer, ask whether its
// queue takes jobs before drawing anything, draw the page, then ask whether the job just sent was
// refused. Success is exit code 0 with an empty message. For an empty name, the failure text uses
// the default printer's own name.
PrintSwitchOutcome PrintCommands::PrintSwitch(const QString& printerName) {
    const std::unique_ptr<QPrinter> printer = m_env.printerNamed(printerName);
    if (!printer)
        return {kExitNoPrinter, NoPrinterText(printerName)};
    if (const QString refusal = m_env.printSystem->QueueRefusal(*printer); !refusal.isEmpty())
        return {kExitPrintFailed, refusal};
    if (!PrintChartPage(*printer, m_doc, m_view.Settings())) {
        const QString name = printerName.isEmpty() ? printer->printerName() : printerName;
        return {kExitPrintFailed,
                QStringLiteral("Не удалось напечатать на принтере «%1».").arg(name)};
    }
    if (const QString refusal = m_env.printSystem->JobRefusal(*printer); !refusal.isEmpty())
        return {kExitPrintFailed, refusal};
    return {0, QString()};
}
