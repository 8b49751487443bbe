// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison window through its controls: band zoom with the table following, zoom out and
// view all, the readout at a run's edge, typed limits, hiding runs from the legend and the
// keyboard, the saved files against the library's bytes, a run that fails among good ones, 64
// runs, Esc and the accessible names.
#include "CompareFixture.h"
#include "chart/PlotMapping.h"
#include "chart/ZoomBand.h"
#include "compare/StudyReport.h"
#include "compareui/CompareOutputs.h"
#include "platform/FileErrorText.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <filesystem>

namespace {

using CompareWindowTest = CompareFixture;

// Tests CompareWindow through its widgets, on top of CompareFixture, which opens the window on a
// list of loaded runs and records save-dialog answers, message boxes and a clock. Each test reads
// what the window shows: view window, zoom depth, table texts, spread, readout, notes and saved
// bytes. It compares that with what the library functions return for the same study and view:
// MakeStudyTable, ApplyPendingZoom, StudyReadoutText, StudyCsvBytes and the PDF and PNG writers. A
// match shows the window passes its state through those functions and does not compute its own.
// FileText reads a saved file whole into a string so it can be compared with those functions' byte
// strings.
std::string FileText(const std::filesystem::path& path) {
    const std::vector<unsigned char> bytes = ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// A freshly opened window is checked against the library's table for the whole study, and both
// buttons that back out of a zoom must be off.
TEST_F(CompareWindowTest, OpensOnTheWholeStudyWithItsTableAndHotAndColdSpots) {
    CompareWindow& w = Open(ThreeRuns());
    EXPECT_EQ(w.windowTitle(), U("Сравнение записей"));
    EXPECT_FALSE(w.isModal());
    const Study& study = w.CurrentStudy();
    ASSERT_EQ(study.runs.size(), 3U);
    // The starting view is WholeStudyWindow of the loaded study, so the table below is built over
    // that same range.
    EXPECT_EQ(w.View().window, WholeStudyWindow(study));
    const StudyTable expected = MakeStudyTable(study, WholeStudyWindow(study));
    // ModelTexts flattens every cell the model shows, and TableTexts renders the library table the
    // same way, so one comparison covers every row and column.
    EXPECT_EQ(ModelTexts(*w.TableView().model()), TableTexts(study, expected));
    // The marks are words in their own column, for the eye and for a screen reader.
    const QAbstractItemModel& model = *w.TableView().model();
    // The column index comes from the StudyColumn enum, so a reordered column moves the test with
    // it.
    const int marks = static_cast<int>(StudyColumn::Marks);
    EXPECT_EQ(model.index(0, marks).data().toString(), U("▲ макс., ▲ MKT"));
    // The middle run carries neither a hot nor a cold mark, and its cell is an empty string rather
    // than a placeholder.
    EXPECT_EQ(model.index(1, marks).data().toString(), QString());
    EXPECT_EQ(model.index(2, marks).data().toString(), U("▼ мин."));
    EXPECT_EQ(w.SpreadText(), U("Разброс: 7.0 °C (наибольший максимум − наименьший минимум)"));
    // At zoom depth 0 there is no level to go back to, so zoom out and view all are both disabled.
    EXPECT_FALSE(Named<QPushButton>("Уменьшить")->isEnabled());
    EXPECT_FALSE(Named<QPushButton>("График целиком")->isEnabled());
}

TEST_F(CompareWindowTest, BandZoomsThroughTheMainChartsArithmeticAndTheTableFollows) {
    CompareWindow& w = Open(ThreeRuns());
    const Study& study = w.CurrentStudy();
    const ChartWindow whole = w.View().window;
    // The plot rectangle is read before the drag because ApplyPendingZoom takes the same geometry
    // the chart used.
    const ChartLayout plot = w.Chart().Layout().plot;
    // A plot wider than 100 pixels keeps the quarter and half points below on distinct pixels.
    ASSERT_GT(plot.plotWidth, 100);
    // The band runs from a quarter to half of the width and keeps a tenth of the height inside
    // each vertical edge, so both corners fall within the plot.
    const QPoint a(plot.left + plot.plotWidth / 4, plot.top + plot.plotHeight / 10);
    const QPoint b(plot.left + plot.plotWidth / 2, plot.bottom - plot.plotHeight / 10);
    Drag(a, b);

    // The expected window comes from the main chart's zoom function, given the same two points and
    // the whole window the widget had.
    const std::optional<ChartWindow> expected =
        ApplyPendingZoom(plot, {a.x(), a.y()}, {b.x(), b.y()}, whole, false);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(w.View().window, *expected);
    EXPECT_EQ(w.ZoomDepth(), 1);
    EXPECT_EQ(ModelTexts(*w.TableView().model()),
              TableTexts(study, MakeStudyTable(study, *expected)));
    // The spread line is rebuilt from the zoomed table, so it follows the band as the table does.
    EXPECT_EQ(w.SpreadText().toStdString(),
              StudySpreadText(study, MakeStudyTable(study, *expected)));

    // A second band, then back one level and back to the whole study.
    const ChartLayout plot2 = w.Chart().Layout().plot;
    // The band is inset 10 pixels from each plot edge and is pushed as a second level.
    Drag(QPoint(plot2.left + 10, plot2.top + 10), QPoint(plot2.right - 10, plot2.bottom - 10));
    EXPECT_EQ(w.ZoomDepth(), 2);
    // Zoom out pops exactly one level, back to the first band's window.
    Click("Уменьшить");
    EXPECT_EQ(w.View().window, *expected);
    // The same band is dragged again so that view all has two levels to drop at once.
    Drag(QPoint(plot2.left + 10, plot2.top + 10), QPoint(plot2.right - 10, plot2.bottom - 10));
    ASSERT_EQ(w.ZoomDepth(), 2);
    EXPECT_TRUE(Named<QPushButton>("График целиком")->isEnabled());
    // View all clears the whole stack: the window, the depth and the table all return to the whole
    // study.
    Click("График целиком");
    EXPECT_EQ(w.View().window, whole);
    EXPECT_EQ(w.ZoomDepth(), 0);
    EXPECT_EQ(ModelTexts(*w.TableView().model()), TableTexts(study, MakeStudyTable(study, whole)));

    // A click without a drag, and a band that Esc drops, zoom nothing.
    QTest::mouseClick(&w.Chart(), Qt::LeftButton, {}, a);
    QTest::mousePress(&w.Chart(), Qt::LeftButton, {}, a);
    QTest::mouseMove(&w.Chart(), b);
    // Between press and move the chart reports a band in progress, so the Esc below acts on a live
    // band.
    EXPECT_TRUE(w.Chart().IsDragging());
    QTest::keyClick(&w.Chart(), Qt::Key_Escape);
    // The release comes after Esc, so a band that was dropped is not applied on release.
    QTest::mouseRelease(&w.Chart(), Qt::LeftButton, {}, b);
    EXPECT_EQ(w.ZoomDepth(), 0);
    EXPECT_TRUE(w.isVisible()) << "Esc on a band drops the band, not the window";
}

TEST_F(CompareWindowTest, ReadoutGivesEachRunsNearestValueAndDashesOutsideARun) {
    // Two runs that do not overlap: the first ends before the second begins.
    CompareWindow& w = Open(
        {LoadStudyRun("a.rec0", MakeStudyRun("Ранний", {2024, 5, 1, 0, 0, 0}, {41, 42, 43, 44})),
         LoadStudyRun("b.rec0", MakeStudyRun("Поздний", {2024, 5, 1, 2, 0, 0}, {71, 72, 73, 74}))});
    const Study& study = w.CurrentStudy();
    ASSERT_EQ(study.runs.size(), 2U);
    // Before any pointer move or key press the readout holds only this prompt.
    EXPECT_EQ(w.ReadoutText(), U("Наведите указатель на график (или нажмите стрелку на нём), "
                                 "чтобы прочитать значения."));

    // The chart needs focus for the Home and End key clicks to reach it.
    w.Chart().setFocus();
    for (const auto key : {Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(&w.Chart(), key);
        const std::optional<std::int64_t> sec = w.Chart().CursorSec();
        ASSERT_TRUE(sec.has_value());
        // Home puts the cursor at second 0 and End at the study's endSec.
        EXPECT_EQ(*sec, key == Qt::Key_Home ? 0 : study.endSec);
        const std::string text = StudyReadoutText(study, ReadStudyAt(study, *sec));
        EXPECT_EQ(w.ReadoutText().toStdString(), text);
        // At second 0 only the early run has a value, and at endSec only the late one does, so
        // each readout must carry a dash for the other run.
        EXPECT_NE(text.find("--"), std::string::npos) << text;
    }
    // The pointer: the second under it, through the main chart's mapping.
    const ChartLayout plot = w.Chart().Layout().plot;
    const QPoint at(plot.left + plot.plotWidth / 3, plot.top + plot.plotHeight / 2);
    QTest::mouseMove(&w.Chart(), at);
    // The expected second is the view's first second plus the sample offset that MapToPlot gives
    // for the pointer, the same mapping the main chart uses.
    const std::int64_t sec =
        w.View().window.first + MapToPlot(plot, w.View().window, {at.x(), at.y()}).samples;
    EXPECT_EQ(w.Chart().CursorSec(), sec);
    EXPECT_EQ(w.ReadoutText().toStdString(), StudyReadoutText(study, ReadStudyAt(study, sec)));
}

TEST_F(CompareWindowTest, DifferingLimitsAreExplainedUntilLimitsAreTyped) {
    const CivilDateTime start{2024, 5, 1, 8, 0, 0};
    CompareWindow& w =
        Open({LoadStudyRun("a.rec0", MakeStudyRun("A", start, {40, 50, 60}, 600, 2.0F, 8.0F)),
              LoadStudyRun("b.rec0", MakeStudyRun("B", start, {45, 55, 95}, 600, 3.0F, 9.0F))});
    ASSERT_EQ(w.CurrentStudy().limits.source, StudyLimits::Source::Differing);
    const QString why = QString::fromStdString(LimitsNoteText(w.CurrentStudy().limits));
    ASSERT_FALSE(why.isEmpty());
    // The note built by LimitsNoteText for those limits must appear among the window's notes.
    EXPECT_TRUE(w.NotesText().contains(why)) << w.NotesText().toStdString();

    QLineEdit* low = Named<QLineEdit>("Нижняя граница");
    QLineEdit* high = Named<QLineEdit>("Верхняя граница");
    ASSERT_TRUE(low && high);
    low->setText(QStringLiteral("3"));
    // A decimal comma is accepted: 7,5 is stored as 75 tenths, next to 30 tenths for 3.
    high->setText(QStringLiteral("7,5"));
    Click("Применить");
    const Study& study = w.CurrentStudy();
    EXPECT_EQ(study.limits.source, StudyLimits::Source::Typed);
    EXPECT_EQ(study.limits.lowTenths, 30);
    EXPECT_EQ(study.limits.highTenths, 75);
    // Typed limits replace the differing ones, so their explanation leaves the notes.
    EXPECT_FALSE(w.NotesText().contains(why));
    EXPECT_EQ(ModelTexts(*w.TableView().model()),
              TableTexts(study, MakeStudyTable(study, w.View().window)));

    // What cannot be used is said, and the typed limits stay.
    const struct {
        const char* low;
        const char* high;
        const char* said;
    } refused[] = {
        {"3", "", "Задайте обе границы или оставьте обе пустыми."},
        {"тепло", "5", "Нижняя граница «тепло» не число градусов."},
        {"7", "3", "Нижняя граница должна быть ниже верхней."},
    };
    for (const auto& r : refused) {
        low->setText(U(r.low));
        high->setText(U(r.high));
        // ApplyLimits returns false on a refused pair, and lowTenths staying at 30 shows the typed
        // limits were kept.
        EXPECT_FALSE(w.ApplyLimits());
        EXPECT_TRUE(w.NotesText().contains(U(r.said))) << w.NotesText().toStdString();
        EXPECT_EQ(w.CurrentStudy().limits.lowTenths, 30);
    }
    // Both empty: the runs' own again.
    low->clear();
    high->clear();
    // Return in the high field applies like the button does; with both fields empty the runs' own
    // limits come back, and with them the Differing note.
    QTest::keyClick(high, Qt::Key_Return);
    EXPECT_EQ(w.CurrentStudy().limits.source, StudyLimits::Source::Differing);
    EXPECT_TRUE(w.NotesText().contains(why));
}

TEST_F(CompareWindowTest, AlignStartsPutsEveryRunOnItsOwnElapsedTime) {
    CompareWindow& w =
        Open({LoadStudyRun("a.rec0", MakeStudyRun("A", {2024, 5, 1, 0, 0, 0}, {41, 42, 43, 44})),
              LoadStudyRun("b.rec0", MakeStudyRun("B", {2024, 5, 3, 0, 0, 0}, {71, 72, 73, 74}))});
    EXPECT_GT(w.CurrentStudy().endSec, 86400);
    Named<QCheckBox>("Выровнять начала")->click();
    EXPECT_TRUE(w.CurrentStudy().alignStarts);
    // Once each run is laid from its own start, endSec falls to 1800 and the view resets to the
    // whole of the new study.
    EXPECT_EQ(w.CurrentStudy().endSec, 1800);
    EXPECT_EQ(w.View().window, WholeStudyWindow(w.CurrentStudy()));
}

TEST_F(CompareWindowTest, RunsHideAndShowFromTheLegendAndFromTheTablesCheckBox) {
    CompareWindow& w = Open(ThreeRuns());
    const OverlayLayout layout = w.Chart().Layout();
    ASSERT_EQ(layout.legendEntries.size(), 3U);
    // The centre of the middle legend entry hides run 1 only.
    const QPoint entry = layout.legendEntries[1].center();
    QTest::mouseClick(&w.Chart(), Qt::LeftButton, {}, entry);
    EXPECT_EQ(w.View().hidden, (std::vector<bool>{false, true, false}));
    const QAbstractItemModel& model = *w.TableView().model();
    // The first table column's check box follows the chart: row 1 is unchecked.
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(w.ZoomDepth(), 0) << "a click on the legend is no band";

    // The readout leaves the hidden run out.
    w.Chart().setFocus();
    QTest::keyClick(&w.Chart(), Qt::Key_Home);
    const Study& study = w.CurrentStudy();
    EXPECT_EQ(w.ReadoutText().toStdString(),
              StudyReadoutText(study, ReadStudyAt(study, 0, w.View().hidden)));
    // The test counts two colons for the rest of the readout and one for each run shown, so
    // exactly two runs are shown.
    EXPECT_EQ(w.ReadoutText().count(QLatin1Char(':')) - 2, 2) << w.ReadoutText().toStdString();

    // A second click on the same entry shows the run again.
    QTest::mouseClick(&w.Chart(), Qt::LeftButton, {}, entry);
    EXPECT_EQ(w.View().hidden, (std::vector<bool>{false, false, false}));

    // From the keyboard: Space on the first column's check box.
    w.TableView().setFocus();
    // The current cell is set to row 2, column 0, so Space toggles that row's check box; a second
    // Space undoes it.
    w.TableView().setCurrentIndex(model.index(2, 0));
    QTest::keyClick(&w.TableView(), Qt::Key_Space);
    EXPECT_EQ(w.View().hidden, (std::vector<bool>{false, false, true}));
    QTest::keyClick(&w.TableView(), Qt::Key_Space);
    EXPECT_EQ(w.View().hidden, (std::vector<bool>{false, false, false}));
}

TEST_F(CompareWindowTest, SavesWriteTheLibrarysBytesForTheStudyAsShown) {
    CompareWindow& w = Open(ThreeRuns());
    // What `termix-cli compare` writes: the whole study, every run shown.
    saves.answers = {QString::fromStdString((dir / "whole").string())};
    Click("Сохранить CSV");
    const Study& study = w.CurrentStudy();
    EXPECT_EQ(FileText(dir / "whole.csv"), StudyCsvBytes(study, WholeStudyWindow(study)));
    // The fake dialog records which kind of output it was asked for, exactly once here.
    EXPECT_EQ(saves.asked, std::vector<CompareOutput>{CompareOutput::Csv});

    // Zoomed and with a run hidden, each file is of the view shown.
    const ChartLayout plot = w.Chart().Layout().plot;
    // The band keeps a fifth of the width inside each side, leaving one zoom level.
    Drag(QPoint(plot.left + plot.plotWidth / 5, plot.top + 5),
         QPoint(plot.right - plot.plotWidth / 5, plot.bottom - 5));
    ASSERT_EQ(w.ZoomDepth(), 1);
    w.SetRunShown(0, false);
    // The view is taken after both the zoom and the hidden run, and each expected byte string
    // below is built from it before any click.
    const OverlayView view = w.View();
    const struct {
        const char* button;
        const char* answer;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"Сохранить PNG", "chart", "chart.png", OverlayPngBytes(study, view, QSize(1920, 1080))},
        {"Сохранить PDF", "chart.PDF", "chart.PDF", OverlayPdfBytes(study, view)},
        {"Сохранить CSV", "values", "values.csv", StudyCsvBytes(study, view.window)},
        {"Отчёт исследования", "report", "report.pdf",
         StudyReportPdfBytes(study, view, {clock.now})},
    };
    for (const auto& c : cases) {
        saves.answers = {QString::fromStdString((dir / c.answer).string())};
        Click(c.button);
        EXPECT_EQ(FileText(dir / c.file), c.bytes) << c.button;
        // After each save the status line names the file written.
        EXPECT_TRUE(w.StatusText().contains(U(c.file))) << w.StatusText().toStdString();
    }
    // None of these names existed before, so no replace question or warning came up.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(CompareWindowTest, SaveAsksBeforeReplacingAndSaysWhatCouldNotBeWritten) {
    CompareWindow& w = Open(ThreeRuns());
    // The existing chart.png holds "keep"; with the answer No to the replace question, Save
    // returns false and the old bytes stay.
    WriteAll(dir / "chart.png", std::string("keep"));
    saves.answers = {QString::fromStdString((dir / "chart").string())};
    boxes.answers = {MessageAnswer::No};
    EXPECT_FALSE(w.Save(CompareOutput::Png));
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(FileText(dir / "chart.png"), "keep");

    const std::string missing = (dir / "no-such-folder" / "values.csv").string();
    saves.answers = {QString::fromStdString(missing)};
    EXPECT_FALSE(w.Save(CompareOutput::Csv));
    ASSERT_EQ(boxes.shown.size(), 2U);
    EXPECT_EQ(boxes.shown[1].icon, MessageIcon::Warning);
    // A path inside a folder that does not exist brings a warning that names the full path, and no
    // file appears.
    EXPECT_NE(boxes.shown[1].text.find(missing), std::string::npos) << boxes.shown[1].text;
    EXPECT_FALSE(std::filesystem::exists(missing));

    // A cancelled dialog writes nothing and says nothing.
    EXPECT_FALSE(w.Save(CompareOutput::Report));
    // The box count stays at two, so the cancelled save raised no question and no warning.
    EXPECT_EQ(boxes.shown.size(), 2U);
}

TEST_F(CompareWindowTest, ARunThatFailsIsNamedAndTheRestCompared) {
    std::vector<RunLoad> runs = ThreeRuns();
    // These bytes are not a recording, so LoadRunBytes returns a RunFailure for them.
    const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'a', ' ', 'r', 'u', 'n'};
    // The failure is placed between good runs to show that its position does not break the others.
    runs.insert(runs.begin() + 1, LoadRunBytes("archive:9", garbage, "Камера 2"));
    ASSERT_TRUE(std::holds_alternative<RunFailure>(runs[1]));
    CompareWindow& w = Open(std::move(runs));
    // The three good runs make up the study and the table; the failed one is left out.
    ASSERT_EQ(w.CurrentStudy().runs.size(), 3U);
    EXPECT_EQ(w.TableView().model()->rowCount(), 3);
    EXPECT_TRUE(w.NotesText().contains(QStringLiteral("archive:9"))) << w.NotesText().toStdString();
    EXPECT_TRUE(w.NotesText().contains(
        QString::fromStdString(std::get<RunFailure>(LoadRunBytes("archive:9", garbage)).message)));
}

TEST_F(CompareWindowTest, OnlyOneReadableRunSaysThereIsNothingToCompareWith) {
    std::vector<RunLoad> runs = ThreeRuns();
    runs.resize(1);
    // One good run plus one failure leaves too few runs to compare, and the notes say so and name
    // the failed file.
    runs.push_back(RunFailure{"gone.rec0", "Файл не найден."});
    CompareWindow& w = Open(std::move(runs));
    EXPECT_TRUE(w.NotesText().contains(U("gone.rec0")));
    EXPECT_TRUE(w.NotesText().contains(U("нужно не меньше двух"))) << w.NotesText().toStdString();
}

TEST_F(CompareWindowTest, SixtyFourRunsAreComparedAndEachCanBeHidden) {
    std::vector<RunLoad> runs;
    // kMaxStudyRuns runs are built; the size checks below pin it at 64.
    for (int i = 0; i < kMaxStudyRuns; ++i) {
        std::vector<int> values;
        for (int k = 0; k < 20; ++k)
            values.push_back(100 + i * 3 + (k * 7 + i) % 11);
        runs.push_back(LoadStudyRun(
            "run" + std::to_string(i + 1) + ".rec0",
            MakeStudyRun("Точка " + std::to_string(i + 1), {2024, 5, 1, 8, 0, 0}, values),
            "Стеллаж " + std::to_string(i / 8 + 1)));
    }
    CompareWindow& w = Open(std::move(runs));
    const Study& study = w.CurrentStudy();
    ASSERT_EQ(study.runs.size(), 64U);
    EXPECT_EQ(w.TableView().model()->rowCount(), 64);
    EXPECT_EQ(ModelTexts(*w.TableView().model()),
              TableTexts(study, MakeStudyTable(study, w.View().window)));
    const OverlayLayout layout = w.Chart().Layout();
    ASSERT_EQ(layout.legendEntries.size(), 64U);
    QTest::mouseClick(&w.Chart(), Qt::LeftButton, {}, layout.legendEntries[63].center());
    EXPECT_TRUE(w.View().hidden[63]);
    // Clicking the last legend entry hides that run and no other: exactly one flag is set.
    EXPECT_EQ(std::count(w.View().hidden.begin(), w.View().hidden.end(), true), 1);
}

TEST_F(CompareWindowTest, EscClosesAndTheWindowGoes) {
    CompareWindow& w = Open(ThreeRuns());
    w.TableView().setFocus();
    QTest::keyClick(&w.TableView(), Qt::Key_Escape);
    // Esc on the table closes the window; deletion is posted as a deferred-delete event, so the
    // loop delivers those before testing whether the fixture's guarded pointer has gone null.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
}

TEST_F(CompareWindowTest, EveryControlIsReachableAndNamed) {
    CompareWindow& w = Open(ThreeRuns());
    int focusable = 0;
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        // Skipped are widgets not shown, widgets that take no tab focus, widgets that hand focus
        // to a proxy, and children of an item view, whose focus belongs to the view.
        if (!widget->isVisibleTo(&w) || (widget->focusPolicy() & Qt::TabFocus) == 0 ||
            widget->focusProxy() != nullptr || qobject_cast<QAbstractItemView*>(widget->parent()))
            continue;
        ++focusable;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
    }
    // A floor of 14 counted controls keeps the loop from passing with nothing to check.
    EXPECT_GE(focusable, 14);
}

} // namespace
