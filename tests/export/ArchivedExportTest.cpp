// SPDX-License-Identifier: GPL-3.0-or-later
// A run opened from the archive in the window: its summary names it, and every export and print
// of it is an event in the archive's log.
#include "SaveAsSupport.h"
#include "app/ArchiveCommands.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/RunTableModel.h"
#include "support/PdfPages.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <algorithm>

namespace {

// Converts a UTF-8 literal so that the Cyrillic button names and report texts compare as the same
// QString.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

class ArchivedExportTest : public SaveAsFixture {
protected:
    // Run 1 of the archive, opened through the archive window.
    void OpenArchivedRun() {
        // The recording holds 40 samples, which is the count the document is later waited on to
        // reach.
        const std::string path = WriteRecording(dir / "kept.rec0", 40);
        const std::vector<unsigned char> file = ReadAll(path);
        const auto added =
            OpenArchive()->Add(std::vector<std::uint8_t>(file.begin(), file.end()), path);
        ASSERT_TRUE(added.Ok());
        // The hash is read back from the archive so it can later be found in the summary PDF's
        // text.
        sha256 = OpenArchive()->Find(added.value->runId).value->sha256;
        Open(0);
        ASSERT_TRUE(app->MainFrame()->RunCommand(ID_ARCHIVE_WINDOW));
        ArchiveWindow* window = app->Archiving().Window();
        ASSERT_NE(window, nullptr);
        // Rows are counted only once loading ends, and exactly one row is expected because only
        // one run was added.
        ASSERT_TRUE(WaitUntil([&] { return !window->IsLoading(); }));
        ASSERT_EQ(window->Model().rowCount(), 1);
        // The run's row is made current and selected, so clicking the button whose accessible name
        // is Открыть opens that run.
        window->Table().selectionModel()->setCurrentIndex(window->Model().index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->accessibleName() == U("Открыть"))
                button->click();
        }
        // Opening from the archive does not finish at the click, so the test waits until the
        // document holds all 40 samples.
        ASSERT_TRUE(WaitUntil([&] { return app->Document().Count() == 40; }));
    }

    std::vector<ArchiveEvent> NotedEvents() {
        // Every log write is a job of its own, so the test waits for none to be pending before
        // reading, or late events would be missed.
        EXPECT_TRUE(WaitUntil([&] { return app->Archiving().Pending() == 0; }));
        std::vector<ArchiveEvent> noted;
        const std::vector<ArchiveEvent> log = *OpenArchive()->Log(1).value;
        for (const ArchiveEvent& e : log) {
            // Only export and print events are kept, so other entries that run 1's log may hold
            // are not counted.
            if (e.kind == ArchiveEventKind::Exported || e.kind == ArchiveEventKind::Printed)
                noted.push_back(e);
        }
        return noted;
    }

    std::string sha256;
};

} // namespace

TEST_F(ArchivedExportTest, TheSummaryNamesTheArchivedRunAndEveryExportAndPrintIsLogged) {
    OpenArchivedRun();
    SaveAs(dir / "summary", SaveFileType::Pdf);
    SaveAs(dir / "samples", SaveFileType::Csv);
    SaveAs(dir / "chart", SaveFileType::Png);
    printDialogs.printToFile = QString::fromStdString((dir / "printed.pdf").string());
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_FILE_PRINT));
    // A preview only looked at is no print; printed from, it is.
    printDialogs.previewFile = QString::fromStdString((dir / "preview.pdf").string());
    // No printDialogs.printFromPreview is set yet, so this preview is only looked at and logs
    // nothing.
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_FILE_PRINT_PREVIEW));
    printDialogs.printFromPreview = true;
    // The same preview, printed from this time, logs a Printed event naming preview.pdf.
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(boxes.shown.empty());

    // Each event is written by a job of its own, so the log's order is the order they finished.
    using Noted = std::pair<ArchiveEventKind, std::string>;
    std::vector<Noted> noted;
    for (const ArchiveEvent& event : NotedEvents()) {
        noted.emplace_back(event.kind, event.detail);
        EXPECT_EQ(event.runId, std::optional<std::int64_t>(1));
    }
    std::vector<Noted> expected = {
        {ArchiveEventKind::Exported, (dir / "summary.pdf").string() + " (сводка, PDF)"},
        {ArchiveEventKind::Exported, (dir / "samples.csv").string() + " (значения, CSV)"},
        {ArchiveEventKind::Exported, (dir / "chart.png").string() + " (рисунок, PNG)"},
        {ArchiveEventKind::Printed, (dir / "printed.pdf").string() + " (печать в файл PDF)"},
        {ArchiveEventKind::Printed, (dir / "preview.pdf").string() + " (печать в файл PDF)"},
    };
    // Both lists are sorted because the jobs may finish in any order, which makes this a
    // comparison of sets.
    std::ranges::sort(noted);
    std::ranges::sort(expected);
    EXPECT_EQ(noted, expected);

    // Another file in the window is no archived run: nothing more is logged.
    app->OpenDocumentFile(QString::fromStdString(WriteRecording(dir / "other.rec0", 30)));
    SaveAs(dir / "other", SaveFileType::Csv);
    // The total stays at five, because the CSV export of the file opened outside the archive adds
    // no event.
    EXPECT_EQ(NotedEvents().size(), expected.size());

    // The log checks have already run; only the PDF text check needs pdftotext and is skipped
    // without it.
    if (PopplerTool("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
    const QString text = PdfText(QString::fromStdString((dir / "summary.pdf").string()));
    for (const std::string& wanted :
         {"Архив: " + ArchivePath() + ", запись № 1", "SHA-256: " + sha256}) {
        EXPECT_TRUE(text.contains(QString::fromStdString(wanted))) << wanted << "\n"
                                                                   << text.toStdString();
    }
    EXPECT_FALSE(text.contains(U("не сохранен"))) << text.toStdString();
}

// A log that takes no event costs no file: the export stays and the user is told.
TEST_F(ArchivedExportTest, ALogThatTakesNoEventIsReportedAndTheFileStays) {
    OpenArchivedRun();
    {
        // A connection of its own, with its own name, opens the archive's SQLite file so the
        // trigger can be added without going through the application.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refuse-events");
        db.setDatabaseName(QString::fromStdString(ArchivePath()));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // From here on, every insert into events aborts with the text "no more events", which the
        // report is expected to carry.
        ASSERT_TRUE(query.exec("CREATE TRIGGER refuse BEFORE INSERT ON events "
                               "BEGIN SELECT RAISE(ABORT, 'no more events'); END"))
            << query.lastError().text().toStdString();
    }
    // The connection is removed only after the block ends, because by then db and query are gone
    // and none of its handles is still alive.
    QSqlDatabase::removeDatabase("refuse-events");
    SaveAs(dir / "samples", SaveFileType::Csv);
    // The failure is reported after the save returns, so the test waits for the message box to
    // appear.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
    EXPECT_NE(boxes.shown[0].text.find((dir / "samples.csv").string() + " (значения, CSV)"),
              std::string::npos)
        << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("no more events"), std::string::npos) << boxes.shown[0].text;
    // Even though the log refused the event, the CSV file written before it stays on disk.
    EXPECT_TRUE(std::filesystem::exists(dir / "samples.csv"));
}
