// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "chart/PrintDrawing.h"

#include <functional>
#include <memory>

class CDataLoggerDoc;
class QPageSetupDialog;
class QPrintDialog;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

// A print is always one page: first, last and current page 1.
void PreparePrinting(QPrinter& printer);

// Draws the chart of the document's window on the printer's one page, laid out over the
// printable area in the printer's own pixels. A recording too short for a chart leaves the page
// blank. False when the printer could not be started (a PDF file that cannot be written, a
// printer that went away). The preview's paint request prints through here as well.
bool PrintChartPage(QPrinter& printer, const CDataLoggerDoc& doc, const ViewSettings& settings);

using PagePainter = std::function<void(QPrinter& printer)>;

// Qt's dialogs as the print commands use them: the print dialog offers pages 1 to 1 only; the
// preview shows what paint draws on the printer.
std::unique_ptr<QPrintDialog> MakePrintDialog(QPrinter& printer, QWidget* parent);
std::unique_ptr<QPrintPreviewDialog> MakePreviewDialog(QPrinter& printer, PagePainter paint,
                                                       QWidget* parent);
std::unique_ptr<QPageSetupDialog> MakePageSetupDialog(QPrinter& printer, QWidget* parent);

// The dialogs of the print commands; tests answer them without windows.
class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;
    // True when the user chose to print (the printer then holds the choices).
    virtual bool AskPrint(QPrinter& printer, QWidget* parent) = 0;
    // Shows the printed page until the user closes the preview; printing from it runs paint.
    // True when the user printed from it.
    virtual bool ShowPreview(QPrinter& printer, const PagePainter& paint, QWidget* parent) = 0;
    // True when the user accepted a new page setup.
    virtual bool AskPageSetup(QPrinter& printer, QWidget* parent) = 0;
};

class QtPrintDialogs final : public PrintDialogs {
public:
    bool AskPrint(QPrinter& printer, QWidget* parent) override;
    bool ShowPreview(QPrinter& printer, const PagePainter& paint, QWidget* parent) override;
    bool AskPageSetup(QPrinter& printer, QWidget* parent) override;
};
