// SPDX-License-Identifier: GPL-3.0-or-later
#include "SaveAsSupport.h"
#include "app/QtTranslation.h"
#include "chart/ChartLayout.h"
#include "export/ChartExport.h"
#include "export/CsvReport.h"
#include "export/TextReport.h"
#include "support/PdfPages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

namespace fs = std::filesystem;

namespace {

class SaveAsTest : public SaveAsFixture {};

// The test strings are UTF-8 literals, many of them Cyrillic, so each is converted explicitly to
// QString.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

// Share of the plot's pixels in the given colour.
double PlotShare(const QImage& image, Rgb colour) {
    // The layout for the picture's size gives the plot frame. Only pixels strictly inside the
    // frame are counted, so the frame lines themselves do not lower the share. If the frame has no
    // inside, all stays zero and the result is NaN, which fails any > comparison.
    const ChartLayout layout = ComputeLayout(image.width(), image.height());
    const QRgb wanted = qRgb(colour.r, colour.g, colour.b);
    long long hits = 0;
    long long all = 0;
    for (int y = layout.top + 1; y < layout.bottom; ++y) {
        for (int x = layout.left + 1; x < layout.right; ++x) {
            hits += image.pixel(x, y) == wanted ? 1 : 0;
            ++all;
        }
    }
    return static_cast<double>(hits) / static_cast<double>(all);
}

} // namespace

TEST_F(SaveAsTest, MenuItemAndToolbarButtonOpenTheDialogOwnedByTheMainWindow) {
    Open(50);
    // Triggering the action is the menu's path; clicking the toolbar button below must reach the
    // same dialog a second time.
    app->MainFrame()->CommandAction(ID_SAVE_AS)->trigger();
    ASSERT_EQ(saveDialog.starts.size(), 1U);
    // The first dialog offers the bare default name with no folder, and the text type.
    EXPECT_EQ(saveDialog.starts[0].path, U("Логгер1"));
    EXPECT_EQ(saveDialog.starts[0].type, SaveFileType::Text);
    EXPECT_EQ(saveDialog.parents[0], app->MainFrame());

    auto* toolbar = app->MainFrame()->findChild<QToolBar*>();
    ASSERT_NE(toolbar, nullptr);
    auto* button = qobject_cast<QToolButton*>(
        toolbar->widgetForAction(app->MainFrame()->CommandAction(ID_SAVE_AS)));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(saveDialog.starts.size(), 2U);
    // Opening the dialog alone must raise no message box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SaveAsTest, NoDialogWithoutARecordingAndNothingWrittenWhenCancelled) {
    // With no recording, and again with a single sample, the command returns without ever opening
    // the dialog.
    Open(0);
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS));
    EXPECT_TRUE(saveDialog.starts.empty());

    Open(1);
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS));
    EXPECT_TRUE(saveDialog.starts.empty());

    // Five samples open the dialog; with no answer queued, the fake dialog cancels.
    Open(5);
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS)); // the dialog is cancelled
    EXPECT_EQ(saveDialog.starts.size(), 1U);
    // A cancelled save never asks for the system language.
    EXPECT_EQ(languageReads, 0);
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find("Логгер1"), std::string::npos);
}

// Type 4 keeps the typed name in the chosen folder; nothing lands in the current folder.
TEST_F(SaveAsTest, TheFourTypesCompleteTheNameAndWriteTheReportOrTheBitmap) {
    Open(40);
    const fs::path working = dir / "working";
    fs::create_directory(working);
    const fs::path saved = fs::current_path();
    // The working folder is made current so that any write through a relative name would land
    // there and fail the emptiness check below.
    fs::current_path(working);
    struct Case {
        const char* typed;
        SaveFileType type;
        const char* written;
    };
    // Text appends .txt to report.TXT, showing that the extension comparison is case-sensitive,
    // but keeps report.txt.old as typed. Excel appends .xls, All keeps the name unchanged, and
    // Bitmap appends .bmp.
    const Case cases[] = {
        {"report.TXT", SaveFileType::Text, "report.TXT.txt"},
        {"report.txt.old", SaveFileType::Text, "report.txt.old"},
        {"run", SaveFileType::Excel, "run.xls"},
        {"мой отчет", SaveFileType::All, "мой отчет"},
        {"chart", SaveFileType::Bitmap, "chart.bmp"},
    };
    for (const Case& c : cases)
        SaveAs(dir / c.typed, c.type);
    fs::current_path(saved);

    // Every non-bitmap type writes the same text report, in the fixture's default language.
    const std::string report = TextReport(app->Document(), 1049);
    for (const Case& c : cases) {
        ASSERT_TRUE(fs::exists(dir / c.written)) << c.written;
        if (c.type != SaveFileType::Bitmap) {
            EXPECT_EQ(FileBytes(dir / c.written), report) << c.written;
        }
    }
    EXPECT_EQ(FileBytes(dir / "chart.bmp").substr(0, 2), "BM");
    EXPECT_TRUE(fs::is_empty(working));
    EXPECT_FALSE(fs::exists(dir / "report.TXT"));
    EXPECT_FALSE(fs::exists(dir / "run"));
    EXPECT_TRUE(boxes.shown.empty());
}

// Types 5 and 6: the window's summary as one PDF page and its samples as CSV; neither asks
// for the language.
TEST_F(SaveAsTest, PdfSummaryAndCsvOfTheWindow) {
    Open(40);
    // Samples 11 to 30 are 20 values, the count the PDF summary must state.
    Zoom(11, 30);
    SaveAs(dir / "summary", SaveFileType::Pdf);
    SaveAs(dir / "samples", SaveFileType::Csv);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(languageReads, 0);

    EXPECT_EQ(FileBytes(dir / "samples.csv"), CsvReport(app->Document()));
    EXPECT_EQ(FileBytes(dir / "samples.csv").substr(0, 26), "index,time,temperature_C\n1");
    const QString pdf = QString::fromStdString((dir / "summary.pdf").string());
    EXPECT_EQ(PdfPageCount(pdf), 1);
    // The page count is checked before this point, so it still runs when the text tool is missing.
    if (PopplerTool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed: scripts/install-deps.sh "
                        "installs it";
    const QString text = PdfText(pdf);
    // The creation line comes from the fixture's standing clock, so its text is fixed.
    for (const char* wanted : {"Значений: 20 (с 11 по 30)", "Файл: run.rec0", "Заключение: ",
                               "Составил:", "создано 01-12-2026 09:30:15", "Страница 1 / 1"})
        EXPECT_TRUE(text.contains(U(wanted))) << wanted << "\n" << text.toStdString();
}

TEST_F(SaveAsTest, TheReportReadsTheSystemLanguageOnceAndShowsTheWindow) {
    Open(40);
    Zoom(11, 20);
    // Each text save reads the system language once, at the moment of saving, so the two reports
    // differ.
    language = 1033;
    SaveAs(dir / "a.txt", SaveFileType::Text);
    EXPECT_EQ(languageReads, 1);
    language = 2055;
    SaveAs(dir / "b.txt", SaveFileType::Text);
    EXPECT_EQ(languageReads, 2);
    EXPECT_EQ(FileBytes(dir / "a.txt"), TextReport(app->Document(), 1033));
    EXPECT_EQ(FileBytes(dir / "b.txt"), TextReport(app->Document(), 2055));
    EXPECT_NE(FileBytes(dir / "a.txt"), FileBytes(dir / "b.txt"));
    // Eight header lines and the ten samples of the window.
    const std::string a = FileBytes(dir / "a.txt");
    int lines = 0;
    // The report's line ends are CR LF as two-byte little-endian units; the search steps 4 bytes
    // past each match.
    for (std::size_t at = 0; (at = a.find(std::string("\r\0\n\0", 4), at)) != std::string::npos;
         at += 4)
        ++lines;
    EXPECT_EQ(lines, 8 + 10);
}

// The question is about the completed name; No returns to the dialog as it was left.
TEST_F(SaveAsTest, AnExistingFileIsReplacedOnlyAfterAYes) {
    Open(40);
    WriteAll(dir / "old.txt", "keep");
    SaveAs(dir / "old", SaveFileType::Text); // No, then the dialog is cancelled
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].text, "old.txt уже существует.\nВы хотите заменить его?");
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNo);
    // The dialog reopens with the path as typed (dir/old), not with the completed old.txt.
    ASSERT_EQ(saveDialog.starts.size(), 2U);
    EXPECT_EQ(saveDialog.starts[1].path, QString::fromStdString((dir / "old").string()));
    EXPECT_EQ(FileBytes(dir / "old.txt"), "keep");

    // With Yes queued, the second attempt replaces the file with the report.
    boxes.answers.push_back(MessageAnswer::Yes);
    SaveAs(dir / "old", SaveFileType::Text);
    EXPECT_EQ(FileBytes(dir / "old.txt"), TextReport(app->Document(), language));
}

// An export never replaces the open recording (by its name with type 4, or through a link) nor
// another recording; each refusal is a warning and the dialog comes back.
TEST_F(SaveAsTest, TheOpenRecordingAndOtherRecordingsAreRefused) {
    Open(40);
    const fs::path run = dir / "run.rec0";
    const std::string recording = FileBytes(run);
    fs::create_symlink(run, dir / "link.txt");
    fs::copy_file(run, dir / "older.xls");
    // Three answers are queued: the open recording under type All, a link to it saved as text, and
    // a copy of it saved as Excel. A fourth opening of the dialog finds no answer and cancels.
    for (const auto& [path, type] :
         {std::pair{run, SaveFileType::All}, std::pair{dir / "link", SaveFileType::Text},
          std::pair{dir / "older", SaveFileType::Excel}})
        saveDialog.answers.push_back(SaveAsChoice{QString::fromStdString(path.string()), type});
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS));

    ASSERT_EQ(boxes.shown.size(), 3U);
    EXPECT_EQ(boxes.shown[0].text, "Экспорт не записан: " + run.string() +
                                       " - это файл самой записи " + run.string() +
                                       ". Выберите другое имя файла.");
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::Ok);
    EXPECT_NE(boxes.shown[1].text.find((dir / "link.txt").string()), std::string::npos);
    // A refusal for another recording names the open recording as well as the target.
    EXPECT_EQ(boxes.shown[2].text, "Экспорт записи " + run.string() +
                                       " не записан: " + (dir / "older.xls").string() +
                                       " - другой файл записи, он был бы потерян. Выберите "
                                       "другое имя файла.");
    // One start for the first opening and one after each refusal; the last one returns the typed
    // path without its completed extension.
    EXPECT_EQ(saveDialog.starts.size(), 4U);
    EXPECT_EQ(saveDialog.starts[3].path, QString::fromStdString((dir / "older").string()));
    EXPECT_EQ(FileBytes(run), recording);
    EXPECT_EQ(FileBytes(dir / "older.xls"), recording);
}

// The picture has the screen's device pixels, whatever the window's size.
TEST_F(SaveAsTest, TheBitmapHasTheScreensSizeForAnyWindowSize) {
    Open(300);
    app->MainFrame()->resize(640, 480);
    SaveAs(dir / "a", SaveFileType::Bitmap);
    app->MainFrame()->resize(1200, 900);
    // Waits until the view has redrawn at the larger size, so the second save really follows a
    // window of a different size.
    ASSERT_TRUE(WaitUntil([&] { return app->View()->WindowImage().width() > 900; }));
    SaveAs(dir / "b", SaveFileType::Bitmap);

    const std::string a = FileBytes(dir / "a.bmp");
    // Both pictures are byte-identical and drawn at screenPixels, whatever the window's size.
    EXPECT_EQ(a, FileBytes(dir / "b.bmp"));
    const QImage picture = DecodedBitmap(a);
    EXPECT_EQ(picture.size(), screenPixels);
    EXPECT_EQ(picture, RenderChartBitmap(app->Document(), app->View()->Settings(), screenPixels));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SaveAsTest, TheBitmapFollowsZoomSchemeAndSettings) {
    Open(300);
    SaveAs(dir / "whole", SaveFileType::Bitmap);
    // Each save captures the state at that moment: zoom first, then the white scheme, then point
    // markers.
    Zoom(100, 140);
    SaveAs(dir / "zoomed", SaveFileType::Bitmap);
    app->View()->OnViewCommand(ID_BACK_WHITE);
    SaveAs(dir / "white", SaveFileType::Bitmap);
    app->View()->OnViewCommand(ID_POINT_MARKERS);
    SaveAs(dir / "markers", SaveFileType::Bitmap);

    const QImage whole = DecodedBitmap(FileBytes(dir / "whole.bmp"));
    const QImage zoomed = DecodedBitmap(FileBytes(dir / "zoomed.bmp"));
    const QImage white = DecodedBitmap(FileBytes(dir / "white.bmp"));
    const QImage markers = DecodedBitmap(FileBytes(dir / "markers.bmp"));
    EXPECT_NE(whole, zoomed);
    EXPECT_NE(white, markers);
    EXPECT_EQ(markers, RenderChartBitmap(app->Document(), app->View()->Settings(), screenPixels));
    // The plot is filled with the scheme's colour: black, then white.
    EXPECT_GT(PlotShare(zoomed, {0, 0, 0}), 0.8);
    EXPECT_GT(PlotShare(white, {255, 255, 255}), 0.8);
}

// A bitmap that cannot be written is reported, never passed over as if saved.
TEST_F(SaveAsTest, ABitmapForAMissingFolderWritesNothingAndSaysSo) {
    Open(40);
    // The completed name chart.bmp in a missing folder: no folder is created, and exactly one
    // message names both the file and the folder.
    SaveAs(dir / "missing" / "chart", SaveFileType::Bitmap);
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Файл " + (dir / "missing" / "chart.bmp").string() +
                                       " не записан: папка " + (dir / "missing").string() +
                                       " не найдена."});
}

// The real dialog: its title, name, types in order; the type chosen comes back as 1 to 7.
TEST(QtSaveAsDialogTest, OffersTheSevenTypesAndReturnsTheChosenOne) {
    TempDir dir;
    QtSaveAsDialog dialog;
    QStringList seenFilters;
    QString seenTitle;
    QString seenFilter;
    QStringList seenFiles;
    // A zero-delay timer runs only once the modal dialog's own event loop is spinning. A failed
    // ASSERT inside the lambda returns only from the lambda.
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        seenTitle = shown->windowTitle();
        seenFilters = shown->nameFilters();
        seenFilter = shown->selectedNameFilter();
        seenFiles = shown->selectedFiles();
        shown->setDirectory(QString::fromStdString(dir.Path().string()));
        // Filter index 2 is the Excel entry, so the choice must come back as the Excel type.
        shown->selectNameFilter(seenFilters.value(2));
        // The dialog returns "run" without an extension; completing the name is left to the save
        // command.
        shown->selectFile(QStringLiteral("run"));
        static_cast<QDialog*>(shown)->accept(); // as the Save button does
    });
    const auto choice = dialog.AskSavePath(nullptr, {U("Логгер1"), SaveFileType::Text});
    EXPECT_EQ(seenTitle, U("Сохранить как"));
    EXPECT_EQ(seenFilters,
              (QStringList{U("Text Files(*.txt)"), U("Bitmap Files(*.bmp)"),
                           U("Excel Files(*.xls)"), U("All Files(*.*)"), U("PDF Files(*.pdf)"),
                           U("CSV Files(*.csv)"), U("PNG Files(*.png)")}));
    EXPECT_EQ(seenFilter, U("Text Files(*.txt)"));
    ASSERT_EQ(seenFiles.size(), 1);
    // The start name given is what the dialog preselects.
    EXPECT_TRUE(seenFiles[0].endsWith(U("/Логгер1"))) << seenFiles[0].toStdString();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->type, SaveFileType::Excel);
    EXPECT_EQ(choice->path, QString::fromStdString((dir / "run").string()));
}

// PNG, the seventh type, is the bitmap's picture: same pixels, its own name completion.
TEST_F(SaveAsTest, PngIsTheBitmapsPictureUnderItsOwnName) {
    Open(80);
    SaveAs(dir / "chart", SaveFileType::Png);
    // upper.PNG already ends in the PNG extension in another case, and it is kept as typed.
    SaveAs(dir / "upper.PNG", SaveFileType::Png);
    SaveAs(dir / "chart", SaveFileType::Bitmap);
    // The message after << is built only when the check fails, that is, when there is a first text
    // to read.
    EXPECT_TRUE(boxes.shown.empty()) << boxes.Texts().front();
    EXPECT_TRUE(fs::exists(dir / "upper.PNG"));
    const QImage png(QString::fromStdString((dir / "chart.png").string()), "PNG");
    EXPECT_EQ(png.size(), screenPixels);
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32),
              DecodedBitmap(FileBytes(dir / "chart.bmp")));
}

// The dialog opens where the last file was written, also after a restart; a cancelled or
// failed save, or a folder gone since, leaves it where it was.
TEST_F(SaveAsTest, StartsInTheFolderUsedLast) {
    Open(40);
    fs::create_directories(dir / "reports" / "may");
    // A successful save into reports/may moves the next start into that folder.
    SaveAs(dir / "reports" / "may" / "run", SaveFileType::Csv);
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS)); // cancelled
    // The cancel just before this and this failing save both leave the start folder unchanged.
    SaveAs(dir / "missing" / "run", SaveFileType::Text);   // fails
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS));
    const QString mayStart = QString::fromStdString((dir / "reports" / "may" / "Логгер1").string());
    ASSERT_EQ(saveDialog.starts.size(), 4U);
    EXPECT_EQ(saveDialog.starts[0].path, U("Логгер1"));
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(saveDialog.starts[i].path, mayStart) << i;

    // A new application over the same folder stands for a restart; the last folder used must
    // survive it.
    Open(40);
    SaveAs(dir / "reports" / "run", SaveFileType::Text);
    Open(40);
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS));
    EXPECT_EQ(saveDialog.starts.back().path,
              QString::fromStdString((dir / "reports" / "Логгер1").string()));

    // Once the remembered folder is gone, the dialog falls back to the bare default name.
    fs::remove_all(dir / "reports");
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_SAVE_AS));
    EXPECT_EQ(saveDialog.starts.back().path, U("Логгер1"));
}

// Qt's own dialog with qtbase_ru: no English word anywhere but in the file types (the names
// the dialog has always shown) and the files' own names; every column as wide as its texts.
TEST(QtSaveAsDialogTest, EveryVisibleWordIsRussianAndTheColumnsFit) {
    ASSERT_TRUE(InstallQtTranslation(*QCoreApplication::instance()));
    TempDir dir;
    fs::create_directory(dir / "reports");
    // A file of a few thousand bytes gives the size column a value to display and measure.
    WriteAll(dir / "run.txt", std::string(3000, 'x'));
    QStringList texts;
    QStringList narrow;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        // The guard rejects the dialog on every exit from the lambda, including a failed ASSERT,
        // so AskSavePath always returns.
        const auto close = qScopeGuard([shown] { shown->reject(); });
        auto* tree = shown->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        const QString filters = shown->nameFilters().join(QLatin1Char(' '));
        // The folder is read in the background: wait until the folder and the report are there.
        ASSERT_TRUE(WaitUntil([&] { return tree->model()->rowCount(tree->rootIndex()) == 2; }));
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            if (!widget->isVisible())
                continue;
            texts << widget->toolTip() << widget->accessibleName();
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                texts << button->text();
            // Entries that are filter texts are left out, since the file type names are allowed to
            // stay English.
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                for (int i = 0; i < combo->count(); ++i)
                    if (!filters.contains(combo->itemText(i)))
                        texts << combo->itemText(i);
        }
        QAbstractItemModel* model = tree->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            texts << model->headerData(column, Qt::Horizontal).toString();
            const QFontMetrics metrics(tree->font());
            // Starting from the header's own size hint means the header text must also fit in the
            // column.
            int widest = tree->header()->sectionSizeHint(column);
            for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
                const QString cell = model->index(row, column, tree->rootIndex()).data().toString();
                // Column 0 holds the file names themselves, which are allowed to contain any
                // letters.
                if (column > 0)
                    texts << cell;
                widest = std::max(widest, metrics.horizontalAdvance(cell));
            }
            if (tree->columnWidth(column) < widest)
                narrow << QStringLiteral("%1: %2 < %3")
                              .arg(column)
                              .arg(tree->columnWidth(column))
                              .arg(widest);
        }
    });
    QtSaveAsDialog dialog;
    dialog.AskSavePath(nullptr,
                       {QString::fromStdString((dir / "Логгер1").string()), SaveFileType::Text});
    // A word: a letter and small ones after it ("TXT" is the file's own extension). Folder
    // paths are the files' own names too.
    const QRegularExpression english(QStringLiteral("[A-Za-z][a-z]+"));
    QStringList found;
    for (const QString& text : texts)
        if (!text.startsWith(QLatin1Char('/')) && text.contains(english))
            found << text;
    EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(narrow.isEmpty()) << narrow.join(QStringLiteral(", ")).toStdString();
    // These two Russian texts must be present, so the scan is known to have read the dialog at
    // all.
    EXPECT_TRUE(texts.contains(QStringLiteral("Папка")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Файл TXT")));
}
