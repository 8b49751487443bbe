// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/ChartPrinting.h"

#include "document/DataLoggerDoc.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

void PreparePrinting(QPrinter& printer) {
    // All pages together with a range of 1 to 1: the one page is both the first and the last page.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, 1);
}

bool PrintChartPage(QPrinter& printer, const CDataLoggerDoc& doc, const ViewSettings& settings) {
    // Called again on each print because a dialog may have changed the range since the last one.
    PreparePrinting(printer);
    QPainter painter;
    // A failed begin draws nothing and reports false to the caller.
    if (!painter.begin(&printer)) {
        return false;
    }
    // The printable area in the printer's pixels; the painter's origin is its top-left corner.
    const QSize page(printer.width(), printer.height());
    DrawChartForPrint(painter, page, doc, settings, kPaperSettings);
    // The result of end() is returned as well, so a failure while finishing the output is also
    // reported as false.
    return painter.end();
}

std::unique_ptr<QPrintDialog> MakePrintDialog(QPrinter& printer, QWidget* parent) {
    PreparePrinting(printer);
    auto dialog = std::make_unique<QPrintDialog>(&printer, parent);
    // Limits the range the user may enter to page 1 only; the options below allow a page range and
    // printing to a file, but no selection or current page.
    dialog->setMinMax(1, 1);
    dialog->setFromTo(1, 1);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog;
}

std::unique_ptr<QPrintPreviewDialog> MakePreviewDialog(QPrinter& printer, PagePainter paint,
                                                       QWidget* parent) {
    PreparePrinting(printer);
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, parent);
    // The page painter is moved into the lambda, so it lives as long as the connection. Each paint
    // request from the preview draws onto the printer pointer that the signal passes.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested,
                     [paint = std::move(paint)](QPrinter* target) { paint(*target); });
    return dialog;
}

std::unique_ptr<QPageSetupDialog> MakePageSetupDialog(QPrinter& printer, QWidget* parent) {
    return std::make_unique<QPageSetupDialog>(&printer, parent);
}

bool QtPrintDialogs::AskPrint(QPrinter& printer, QWidget* parent) {
    // The dialog is a temporary that is destroyed once exec returns; the printer keeps the
    // choices.
    return MakePrintDialog(printer, parent)->exec() == QDialog::Accepted;
}

bool QtPrintDialogs::ShowPreview(QPrinter& printer, const PagePainter& paint, QWidget* parent) {
    // The preview is accepted exactly when its print button printed (or chose a PDF file).
    const bool accepted = MakePreviewDialog(printer, paint, parent)->exec() == QDialog::Accepted;
    // The preview's acceptance alone is not enough. Printing counts only for a native printer, or
    // for a PDF output that has a file name.
    return accepted && (printer.outputFormat() == QPrinter::NativeFormat ||
                        !printer.outputFileName().isEmpty());
}

bool QtPrintDialogs::AskPageSetup(QPrinter& printer, QWidget* parent) {
    return MakePageSetupDialog(printer, parent)->exec() == QDialog::Accepted;
}
