// SPDX-License-Identifier: GPL-3.0-or-later
// Printing through Qt PrintSupport into PDF files, and the dialogs as the commands make them.
#include "chart/ChartPrinting.h"

#include "document/DataLoggerDoc.h"
#include "support/ConfigBuilder.h"
#include "support/PdfPages.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {

// Gives the document n samples of 250 at one-minute steps; the test below uses n = 0 and 1 for the
// case with no chart drawn.
void Record(CDataLoggerDoc& doc, int n) {
    doc.SetRecording(ConfigBuilder().Stamp({2014, 3, 1, 10, 0, 0}).Period(60),
                     std::vector<std::int16_t>(n, 250));
}

QString PdfIn(const TempDir& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

} // namespace

TEST(ChartPrintingTest, EveryPrintIsOnePageAlsoWithoutAChart) {
    TempDir dir;
    for (int n : {0, 1, 500}) {
        CDataLoggerDoc doc;
        Record(doc, n);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PdfIn(dir, "page.pdf"));
        // A range of 2 to 5 is set first, so the checks below show that printing resets it to page
        // 1 only.
        printer.setFromTo(2, 5);
        ASSERT_TRUE(PrintChartPage(printer, doc, ViewSettings{})) << n;
        EXPECT_EQ(PdfPageCount(printer.outputFileName()), 1) << n;
        EXPECT_EQ(printer.fromPage(), 1);
        EXPECT_EQ(printer.toPage(), 1);
    }
}

TEST(ChartPrintingTest, APrinterThatCannotStartPrintsNothing) {
    TempDir dir;
    CDataLoggerDoc doc;
    Record(doc, 50);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The subdirectory "missing" is never created here, so the printer cannot open its output file
    // and PrintChartPage must return false.
    printer.setOutputFileName(QString::fromStdString((dir / "missing" / "x.pdf").string()));
    EXPECT_FALSE(PrintChartPage(printer, doc, ViewSettings{}));
}

TEST(ChartPrintingTest, PrintDialogOffersPagesOneToOne) {
    QPrinter printer;
    // Like the printer's 2 to 5 above, this range of 3 to 7 must not survive; the dialog offers
    // only page 1.
    printer.setFromTo(3, 7);
    const std::unique_ptr<QPrintDialog> dialog = MakePrintDialog(printer, nullptr);
    EXPECT_EQ(dialog->minPage(), 1);
    EXPECT_EQ(dialog->maxPage(), 1);
    EXPECT_EQ(dialog->fromPage(), 1);
    EXPECT_EQ(dialog->toPage(), 1);
    EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
}

TEST(ChartPrintingTest, PreviewShowsTheOnePrintedPage) {
    CDataLoggerDoc doc;
    Record(doc, 500);
    QPrinter printer(QPrinter::HighResolution);
    int painted = 0;
    // The callback counts its calls and prints into whichever printer the preview passes in, not
    // the outer one.
    const std::unique_ptr<QPrintPreviewDialog> dialog = MakePreviewDialog(
        printer,
        [&](QPrinter& target) {
            ++painted;
            EXPECT_TRUE(PrintChartPage(target, doc, ViewSettings{}));
        },
        nullptr);
    dialog->show();
    QCoreApplication::processEvents();
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    // Forces the preview to render, which calls the callback at least once, so painted and
    // pageCount reflect a real print.
    preview->updatePreview();
    EXPECT_GE(painted, 1);
    EXPECT_EQ(preview->pageCount(), 1);
    dialog->close();
}
