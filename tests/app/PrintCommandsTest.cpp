// SPDX-License-Identifier: GPL-3.0-or-later
// The print commands of the main window and the print switches of the command line, printing
// into PDF files.
#include "AppFixture.h"
#include "app/CupsPrintSystem.h"
#include "app/MainFrame.h"
#include "app/QtTranslation.h"
#include "chart/DataLoggerView.h"
#include "document/DataLoggerDoc.h"
#include "platform/CommandIds.h"
#include "support/PdfPages.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QToolBar>

namespace {

// Converts a filesystem path to the QString form that the command lines, the print dialog fake and
// PdfPageCount take in these tests.
QString Q(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Fixture for print tests; StartPrinting lets each test list only the switches and the file, as
// typed after the program name.
class PrintCommandsTest : public AppFixture {
protected:
    // Builds argv as the program name followed by the given arguments and returns Start's answer,
    // which the tests expect to be false when a print run ends with an error. Example: {"--print",
    // "run.rec0"} becomes {"termix", "--print", "run.rec0"}.
    bool StartPrinting(const QStringList& arguments) {
        QStringList all{QStringLiteral("termix")};
        all << arguments;
        return Start(all);
    }
};

} // namespace

// The print dialog fake records how often it was asked and the page range it offered; a 300-sample
// recording fits on one page, so the range is 1 to 1 and the PDF holds exactly one page.
TEST_F(PrintCommandsTest, PrintAsksForOnePageAndPrintsItWhereTheDialogSays) {
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(WriteRecording(dir / "run.rec0", 300))}));
    printDialogs.printToFile = Q(dir / "chart.pdf");
    // Triggers the action itself rather than calling RunCommand, so this also shows that the
    // action is wired to the print command.
    app->MainFrame()->CommandAction(ID_FILE_PRINT)->trigger();
    EXPECT_EQ(printDialogs.printAsked, 1);
    EXPECT_EQ(printDialogs.fromPage, 1);
    EXPECT_EQ(printDialogs.toPage, 1);
    EXPECT_EQ(PdfPageCount(printDialogs.printToFile), 1);
    // A print that succeeds shows no message box.
    EXPECT_TRUE(boxes.shown.empty());

    // Cancelled: nothing is printed.
    printDialogs.printAnswer = false;
    // Uses a fresh target name, so any output from the cancelled print would land in a file that
    // did not exist before.
    printDialogs.printToFile = Q(dir / "cancelled.pdf");
    // RunCommand still reports the command as handled when the user cancels; a result of -1 means
    // the cancelled PDF was never written.
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_FILE_PRINT));
    EXPECT_EQ(PdfPageCount(Q(dir / "cancelled.pdf")), -1);
}

// Checks that the toolbar holds the same action object as ID_FILE_PRINT and that any action bound
// to Ctrl+P names that command.
TEST_F(PrintCommandsTest, CtrlPAndTheToolbarButtonArePrint) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->MainFrame()->ToolBar()->actions().contains(
        app->MainFrame()->CommandAction(ID_FILE_PRINT)));
    // If no action carries Ctrl+P, this loop checks nothing, so it only rules out Ctrl+P being
    // bound to another command.
    for (QAction* action : app->MainFrame()->actions()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_P)) {
            EXPECT_EQ(action->property("acceleratorFor").toInt(), ID_FILE_PRINT);
        }
    }
}

// With no recording loaded, printing still produces one blank page rather than no file.
TEST_F(PrintCommandsTest, EmptyDocumentPrintsOneBlankPage) {
    ASSERT_TRUE(Start());
    printDialogs.printToFile = Q(dir / "blank.pdf");
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_FILE_PRINT));
    EXPECT_EQ(PdfPageCount(printDialogs.printToFile), 1);
}

// The preview fake writes what the preview shows into previewFile; there is one preview, and it
// has one page for 300 samples.
TEST_F(PrintCommandsTest, PreviewDrawsThePrintedPage) {
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(WriteRecording(dir / "run.rec0", 300))}));
    printDialogs.previewFile = Q(dir / "preview.pdf");
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_EQ(printDialogs.previews, 1);
    EXPECT_EQ(PdfPageCount(printDialogs.previewFile), 1);
}

// What the setup dialog fake chooses stays on the app's shared printer and still holds after the
// next print, which the test checks as landscape.
TEST_F(PrintCommandsTest, PrintSetupHoldsForTheNextPrint) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->MainFrame()->RunCommand(ID_FILE_PRINT_SETUP));
    EXPECT_EQ(printDialogs.setups, 1);
    printDialogs.printToFile = Q(dir / "landscape.pdf");
    app->MainFrame()->RunCommand(ID_FILE_PRINT);
    EXPECT_EQ(app->Printing().Printer().pageLayout().orientation(), QPageLayout::Landscape);
    // Compares width with height because checking orientation alone would not show that the page
    // itself turned.
    EXPECT_GT(app->Printing().Printer().width(), app->Printing().Printer().height());
}

// The target folder does not exist, so writing fails and exactly one message box reports it, with
// the full path inside guillemets.
TEST_F(PrintCommandsTest, APdfThatCannotBeWrittenIsReported) {
    ASSERT_TRUE(Start({QStringLiteral("termix"), Q(WriteRecording(dir / "run.rec0", 300))}));
    printDialogs.printToFile = Q(dir / "no-such-folder" / "chart.pdf");
    app->MainFrame()->RunCommand(ID_FILE_PRINT);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.Texts().front(), "Не удалось напечатать на «" +
                                         (dir / "no-such-folder" / "chart.pdf").string() + "».");
}

// There are two cases. --print uses the default printer, which has an empty name, and --print-to
// uses the named one. Because printers maps each name to its own PDF, the page count shows which
// printer was used.
TEST_F(PrintCommandsTest, PrintSwitchesPrintWithoutWindowOrDialogAndEnd) {
    const QString recording = Q(WriteRecording(dir / "run.rec0", 300));
    struct Case {
        QStringList arguments;
        QString printer;
    };
    for (const Case& c : {Case{{QStringLiteral("--print"), recording}, QString()},
                          Case{{QStringLiteral("--print-to"), QStringLiteral("Office"), recording},
                               QStringLiteral("Office")}}) {
        const QString pdf = Q(dir / (c.printer.isEmpty() ? "default.pdf" : "office.pdf"));
        printers = {{c.printer, pdf}};
        // A successful print run gives true with exit code 0 and no message, while the main window
        // stays hidden and no print dialog is opened.
        EXPECT_TRUE(StartPrinting(c.arguments));
        EXPECT_EQ(app->PrintSwitchResult().exitCode, 0);
        EXPECT_TRUE(app->PrintSwitchResult().message.isEmpty());
        EXPECT_EQ(PdfPageCount(pdf), 1);
        EXPECT_FALSE(app->MainFrame()->isVisible());
        EXPECT_EQ(printDialogs.printAsked, 0);
        // Destroys the app so the next case starts a new instance with its own command line.
        app.reset();
    }
}

// Only Office is known, so --print-to Lab fails with kExitNoPrinter and a message naming Lab.
// --print fails as well, because the map has no empty-named default printer.
TEST_F(PrintCommandsTest, PrintSwitchWithoutSuchPrinterSaysSoAndEndsWithItsCode) {
    const QString recording = Q(WriteRecording(dir / "run.rec0", 300));
    printers = {{QStringLiteral("Office"), Q(dir / "office.pdf")}};
    EXPECT_FALSE(StartPrinting({QStringLiteral("--print-to"), QStringLiteral("Lab"), recording}));
    EXPECT_EQ(app->PrintSwitchResult().exitCode, kExitNoPrinter);
    EXPECT_EQ(app->PrintSwitchResult().message, QStringLiteral("Принтер «Lab» не найден."));
    app.reset();

    EXPECT_FALSE(StartPrinting({QStringLiteral("--print"), recording}));
    EXPECT_EQ(app->PrintSwitchResult().exitCode, kExitNoPrinter);
    EXPECT_EQ(app->PrintSwitchResult().message, QStringLiteral("Принтер по умолчанию не найден."));
    EXPECT_FALSE(app->MainFrame()->isVisible());
    // Neither run reached the Office printer, so its PDF was never written.
    EXPECT_EQ(PdfPageCount(Q(dir / "office.pdf")), -1);
}

// Without CUPS the system knows no printer at all; asking must answer at once.
TEST_F(PrintCommandsTest, SystemPrintersAreLookedUpWithoutHanging) {
    const QString recording = Q(WriteRecording(dir / "run.rec0", 30));
    AppEnvironment env = Environment();
    // Removes printerNamed from the environment, so the lookup cannot be answered from the test's
    // printers map; the unknown name must still come back as kExitNoPrinter.
    env.print.printerNamed = nullptr;
    // The app is built by hand rather than through Start so that the changed environment is used;
    // false from InitInstance means the run ended without printing.
    app = std::make_unique<CDataLoggerApp>(std::move(env));
    const CommandLine commandLine =
        ParseCommandLine({QStringLiteral("termix"), QStringLiteral("--print-to"),
                          QStringLiteral("termix-test-no-such-printer"), recording});
    EXPECT_FALSE(app->InitInstance(commandLine));
    EXPECT_EQ(app->PrintSwitchResult().exitCode, kExitNoPrinter);
}

// A missing file stops the run with exit code 1 after one message, whose text starts with a space
// before the path, and the default printer's PDF is never created.
TEST_F(PrintCommandsTest, RefusedFileEndsThePrintRunAfterItsMessage) {
    printers = {{QString(), Q(dir / "default.pdf")}};
    const std::string gone = (dir / "gone.rec0").string();
    EXPECT_FALSE(StartPrinting({QStringLiteral("--print"), QString::fromStdString(gone)}));
    EXPECT_EQ(app->PrintSwitchResult().exitCode, 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{" " + gone + " файл не найден."});
    EXPECT_EQ(PdfPageCount(Q(dir / "default.pdf")), -1);
}

// A text file that is not a recording and an empty file are both refused with exit code 1 and the
// same message naming the file. No blank page is printed for either, unlike the empty document in
// the window.
TEST_F(PrintCommandsTest, FileWithoutARecordingPrintsNoBlankPage) {
    printers = {{QString(), Q(dir / "default.pdf")}};
    WriteAll(dir / "wrong.rec0", std::string("no recording here"));
    WriteAll(dir / "empty.rec0", std::string());
    for (const char* name : {"wrong.rec0", "empty.rec0"}) {
        const QString file = Q(dir / name);
        EXPECT_FALSE(StartPrinting({QStringLiteral("--print"), file})) << name;
        EXPECT_EQ(app->PrintSwitchResult().exitCode, 1) << name;
        EXPECT_EQ(app->PrintSwitchResult().message,
                  QStringLiteral("Файл %1 не содержит записи: печатать нечего.").arg(file));
        EXPECT_EQ(PdfPageCount(Q(dir / "default.pdf")), -1) << name;
        app.reset();
    }
}

// The print system fake can refuse at the queue, before anything is printed, or at the job, after
// the page has already been written.
TEST_F(PrintCommandsTest, AJobThePrintSystemRefusesIsAFailedPrintWithItsReason) {
    const QString recording = Q(WriteRecording(dir / "run.rec0", 300));
    printers = {{QStringLiteral("Office"), Q(dir / "office.pdf")}};
    const QString stopped = QStringLiteral("Принтер «Office» остановлен: Paused");
    const QString refused = QStringLiteral(
        "Система печати не приняла задание для принтера «Office»: The printer is not "
        "accepting jobs.");
    struct Case {
        QString queue, job;
        int pages; // printed before the refusal was known; -1: nothing
    };
    // Case one: a paused queue stops the run before output, so the page count is -1. Case two: the
    // job is refused after printing, so one page exists, yet the run still ends with
    // kExitPrintFailed.
    for (const Case& c : {Case{stopped, QString(), -1}, Case{QString(), refused, 1}}) {
        printSystem.queueRefusal = c.queue;
        printSystem.jobRefusal = c.job;
        // Deletes the previous case's PDF so its page count cannot carry over into this case.
        std::filesystem::remove(dir / "office.pdf");
        EXPECT_FALSE(
            StartPrinting({QStringLiteral("--print-to"), QStringLiteral("Office"), recording}));
        EXPECT_EQ(app->PrintSwitchResult().exitCode, kExitPrintFailed);
        // Each case sets only one refusal, and the expected message is whichever refusal that case
        // set.
        EXPECT_EQ(app->PrintSwitchResult().message, c.queue.isEmpty() ? c.job : c.queue);
        EXPECT_EQ(PdfPageCount(Q(dir / "office.pdf")), c.pages);
        // Refusals are reported through PrintSwitchResult and never in a message box.
        EXPECT_TRUE(boxes.shown.empty());
        app.reset();
    }
}

// A printer that prints into a file has no queue for CUPS to judge.
TEST(CupsPrintSystemTest, FilePrintersAreNotAskedAbout) {
    // A QPrinter set to PDF output has no CUPS queue, so both checks return an empty string, which
    // means no refusal.
    TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(dir / "out.pdf"));
    CupsPrintSystem cups;
    EXPECT_EQ(cups.QueueRefusal(printer), QString());
    EXPECT_EQ(cups.JobRefusal(printer), QString());
}

// Each case gives the arguments, whether printing is requested, the printer, the file and the
// expected error; print, printer and file are compared only when no error is expected.
TEST(PrintSwitchArguments, ParseAndRefuse) {
    struct Case {
        QStringList arguments;
        bool print;
        QString printer, file, error;
    };
    const QString t = QStringLiteral("termix");
    const QString f = QStringLiteral("run.rec0");
    const QString p = QStringLiteral("--print"), pt = QStringLiteral("--print-to");
    for (const Case& c : {
             // The file may come before or after --print. A switch with no file, --print-to with
             // no name, and both switches together are each refused, and in those cases the listed
             // print and printer values are not checked.
             Case{{t, p, f}, true, {}, f, {}},
             Case{{t, f, p}, true, {}, f, {}},
             Case{{t, pt, QStringLiteral("Office"), f}, true, QStringLiteral("Office"), f, {}},
             Case{{t, f}, false, {}, f, {}},
             Case{{t, p}, true, {}, {}, QStringLiteral("Для печати нужен файл записи.")},
             Case{{t, pt, QStringLiteral("Office")},
                  true,
                  QStringLiteral("Office"),
                  {},
                  QStringLiteral("Для печати нужен файл записи.")},
             Case{{t, f, pt},
                  false,
                  {},
                  {},
                  QStringLiteral("Параметру --print-to нужно имя принтера.")},
             Case{{t, p, pt, QStringLiteral("Office"), f},
                  true,
                  QStringLiteral("Office"),
                  f,
                  QStringLiteral("Укажите только один из параметров --print и --print-to.")},
         }) {
        const CommandLine parsed = ParseCommandLine(c.arguments);
        // The joined arguments are printed with each failure so the failing case can be
        // identified.
        const std::string shown = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(parsed.error, c.error) << shown;
        if (c.error.isEmpty()) {
            EXPECT_EQ(parsed.print, c.print) << shown;
            EXPECT_EQ(parsed.printer, c.printer) << shown;
            EXPECT_EQ(parsed.file, c.file) << shown;
        }
    }
    // The help text names the printer argument that --print-to takes.
    EXPECT_TRUE(CommandLineHelpText(t).contains(QStringLiteral("--print-to ПРИНТЕР")));
}

// Qt's own dialogs speak Russian once its translation is in.
TEST(QtTranslationTest, StandardDialogsSpeakRussian) {
    // InstallQtTranslation returns false when the translation cannot be loaded, and the streamed
    // hint then names the package that provides it.
    ASSERT_TRUE(InstallQtTranslation(*QCoreApplication::instance()))
        << "qtbase_ru.qm is missing: install qt6-translations-l10n (scripts/install-deps.sh)";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Folder"), QStringLiteral("Папка"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("&Имя файла:"));
    // Uses a real QMessageBox to read Qt's own button texts; ampersands are removed so the
    // mnemonic marker does not affect the comparison.
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Отмена"));
    // A folder that does not exist makes the install report false.
    EXPECT_FALSE(
        InstallQtTranslation(*QCoreApplication::instance(), QStringLiteral("/nonexistent")));
}
