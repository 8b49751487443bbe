// SPDX-License-Identifier: GPL-3.0-or-later
// The comparison as a user goes through it on a real X server (Xvfb): the archive window,
// runs selected with the mouse, "Сравнить...", a band dragged on the chart, the values read
// under the pointer, the study report saved.
#include "app/AppFixture.h"
#include "app/ArchiveCommands.h"
#include "app/CompareCommands.h"
#include "app/MainFrame.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/RunTableModel.h"
#include "chart/PlotMapping.h"
#include "chart/ZoomBand.h"
#include "compare/StudyReport.h"
#include "compare/StudyTable.h"
#include "compareui/CompareWindow.h"
#include "compareui/OverlayChartWidget.h"
#include "platform/CommandIds.h"
#include "recording/RecordingFile.h"
#include "support/ConfigBuilder.h"
#include "support/FixedClock.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using CompareX11Test = AppFixture;

// Runs the whole comparison under the application fixture on the xcb platform. Three recordings
// are encoded into the archive, and the app starts with a fixed clock. The test opens the archive
// window by command, selects three rows with the mouse and presses the compare button, which opens
// one CompareWindow. It then drags a band in steps, reads the values under the pointer and saves
// the study report. As in the in-process tests, each result is compared with the library function
// given the same study and view. U turns a UTF-8 literal into a QString for the Russian names, and
// ButtonNamed finds a button by its accessible name.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

QPushButton* ButtonNamed(QWidget& window, const char* name) {
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->accessibleName() == U(name))
            return button;
    }
    // The failure is recorded without stopping, so the caller gets null and asserts on it.
    ADD_FAILURE() << "no button " << name;
    return nullptr;
}

TEST_F(CompareX11Test, SelectCompareZoomReadAndSaveTheStudyReport) {
    // The test only means something when events pass through a real X server, so any other
    // platform fails it at once.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const char* loggers[] = {"Склад-1", "Склад-2", "Склад-3"};
    for (int i = 0; i < 3; ++i) {
        Recording run;
        run.config = ConfigBuilder()
                         .Name(loggers[i])
                         .Period(300)
                         .Stamp({2024, 5, 1, 8, 0, 0})
                         .Alarms(2.0F, 8.0F)
                         .Count(48);
        // Every run has 48 samples at a 300-second period from the same start; the 20-per-logger
        // offset and the modulo-17 wobble keep the three curves apart.
        for (int k = 0; k < 48; ++k)
            run.samples.push_back(static_cast<std::int16_t>(30 + i * 20 + (k * 5 + i) % 17));
        // The runs are added before Start, so the archive window finds them when it loads.
        ASSERT_TRUE(OpenArchive()->Add(EncodeRecording(run), "").Ok());
    }
    FixedClock fixed{{2024, 6, 3, 14, 30, 0}};
    // The clock is set before Start so the app uses it; the report's expected bytes are built from
    // the same instant.
    clock = &fixed;
    ASSERT_TRUE(Start());

    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_ARCHIVE_WINDOW));
    ArchiveWindow* archive = app->Archiving().Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(archive));
    // The archive loads its list asynchronously, so row counts are only read once loading has
    // finished, waiting up to 10 seconds.
    ASSERT_TRUE(WaitUntil([&] { return !archive->IsLoading(); }, 10000));
    ASSERT_EQ(archive->Model().rowCount(), 3);
    QTableView& table = archive->Table();
    for (int row = 0; row < 3; ++row) {
        const QRect cell = table.visualRect(archive->Model().index(row, 1));
        // The first row is clicked plainly and the next two with Ctrl, which adds them to the
        // selection instead of replacing it.
        QTest::mouseClick(table.viewport(), Qt::LeftButton,
                          row == 0 ? Qt::NoModifier : Qt::ControlModifier, cell.center());
    }
    ASSERT_EQ(archive->SelectedRunIds().size(), 3U);
    QPushButton* compare = ButtonNamed(*archive, "Сравнить");
    ASSERT_TRUE(compare && compare->isEnabled());
    QTest::mouseClick(compare, Qt::LeftButton);
    // The compare window may appear after the click returns, so the test waits for exactly one to
    // be registered.
    ASSERT_TRUE(WaitUntil([&] { return app->Comparing().Windows().size() == 1U; }, 10000));
    CompareWindow& window = *app->Comparing().Windows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const Study& study = window.CurrentStudy();
    ASSERT_EQ(study.runs.size(), 3U);

    // A band over the middle half of the time axis.
    OverlayChartWidget& chart = window.Chart();
    const ChartLayout plot = chart.Layout().plot;
    const ChartWindow whole = window.View().window;
    const QPoint a(plot.left + plot.plotWidth / 4, plot.top + 4);
    const QPoint b(plot.left + plot.plotWidth * 3 / 4, plot.bottom - 4);
    QTest::mousePress(&chart, Qt::LeftButton, {}, a);
    // The pointer moves in eight steps from one corner to the other, so the chart sees motion
    // between press and release, as from a real drag.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&chart, a + (b - a) * step / 8);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, b);
    const std::optional<ChartWindow> zoomed =
        ApplyPendingZoom(plot, {a.x(), a.y()}, {b.x(), b.y()}, whole, false);
    ASSERT_TRUE(zoomed.has_value());
    ASSERT_EQ(window.View().window, *zoomed);

    // The values under the pointer.
    const QPoint at(plot.left + plot.plotWidth / 2, plot.top + plot.plotHeight / 2);
    QTest::mouseMove(&chart, at);
    // The cursor second is set when the move event arrives, so the test waits until the chart has
    // one.
    ASSERT_TRUE(WaitUntil([&] { return chart.CursorSec().has_value(); }));
    const std::int64_t sec = *chart.CursorSec();
    EXPECT_EQ(sec, zoomed->first + MapToPlot(plot, *zoomed, {at.x(), at.y()}).samples);
    EXPECT_EQ(window.ReadoutText().toStdString(), StudyReadoutText(study, ReadStudyAt(study, sec)));
    for (const char* logger : loggers)
        EXPECT_TRUE(window.ReadoutText().contains(U(logger))) << window.ReadoutText().toStdString();

    // The study report, as the library (and so `termix-cli compare`) writes it.
    const std::filesystem::path report = dir / "study.pdf";
    // The answer has no extension; the report is expected at study.pdf.
    compareSaves.answers = {QString::fromStdString((dir / "study").string())};
    QPushButton* save = ButtonNamed(window, "Отчёт исследования");
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    // The file may be written after the click returns, so the test waits for it to exist.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(report); }));
    const std::vector<unsigned char> bytes = ReadAll(report);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              StudyReportPdfBytes(study, window.View(), {fixed.now}));
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
