// SPDX-License-Identifier: GPL-3.0-or-later
// File → "Сравнить записи..." and the archive window's "Сравнить..." through the application's
// own wiring: the counts refused, a window per comparison, the main window left as it was.
#include "AppFixture.h"
#include "app/ArchiveCommands.h"
#include "app/CompareCommands.h"
#include "app/MainFrame.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/RunTableModel.h"
#include "compareui/CompareWindow.h"
#include "compareui/StudyTableText.h"
#include "document/DataLoggerDoc.h"
#include "platform/CommandIds.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

namespace {

using CompareCommandTest = AppFixture;

// Converts UTF-8 literals, such as the Cyrillic button names and message formats, to QString.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

TEST_F(CompareCommandTest, OneFileOrMoreThanSixtyFourAreRefusedWithAMessage) {
    ASSERT_TRUE(Start());
    QStringList paths;
    // 65 files are written so one list serves both refused counts through paths.mid(0, count).
    for (int i = 0; i < 65; ++i)
        paths << QString::fromStdString(
            WriteRecording(dir / ("r" + std::to_string(i) + ".rec0"), 5));
    // 1 and 65 sit just outside the range the test's name allows. Each must give exactly one box
    // showing the count and open no window.
    const struct { int count; } refused[] = {{1}, {65}};
    for (const auto& r : refused) {
        compareFiles.answer = paths.mid(0, r.count);
        // Boxes are cleared each round so the size check counts only this round's message.
        boxes.shown.clear();
        ASSERT_TRUE(app->MainFrame()->RunCommand(ID_COMPARE_FILES));
        ASSERT_EQ(boxes.shown.size(), 1U) << r.count;
        EXPECT_EQ(boxes.shown[0].text, U(kCompareCountText).arg(r.count).toStdString());
        EXPECT_TRUE(app->Comparing().Windows().empty());
    }
    // Cancelled: nothing at all.
    compareFiles.answer.clear();
    boxes.shown.clear();
    app->MainFrame()->RunCommand(ID_COMPARE_FILES);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(app->Comparing().Windows().empty());
}

TEST_F(CompareCommandTest, ChosenFilesOpenAWindowOfTheirOwnAndABadFileIsNamedInIt) {
    const std::string shown = WriteRecording(dir / "shown.rec0", 40);
    ASSERT_TRUE(Start({QStringLiteral("termix"), QString::fromStdString(shown)}));
    // The title is captured after the open so it can be checked unchanged after the comparison.
    const QString title = app->MainFrame()->windowTitle();
    const std::string a = WriteRecording(dir / "a.rec0", 30);
    const std::string b = WriteRecording(dir / "b.rec0", 50);
    const std::string bad = (dir / "bad.rec0").string();
    // This file exists but is not a recording, so reading it fails.
    WriteAll(bad, std::string("not a recording"));
    compareFiles.answer = {QString::fromStdString(a), QString::fromStdString(bad),
                           QString::fromStdString(b)};
    EXPECT_TRUE(app->MainFrame()->CommandAction(ID_COMPARE_FILES)->isEnabled());
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_COMPARE_FILES));

    ASSERT_EQ(app->Comparing().Windows().size(), 1U);
    CompareWindow* window = app->Comparing().Windows()[0];
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    // Of the three chosen files, the unreadable one is left out, leaving two runs. It is reported
    // in the window's notes rather than in a message box.
    EXPECT_EQ(window->CurrentStudy().runs.size(), 2U);
    EXPECT_TRUE(window->NotesText().contains(QString::fromStdString(bad)))
        << window->NotesText().toStdString();
    EXPECT_TRUE(boxes.shown.empty());
    // The main window keeps its one document.
    EXPECT_EQ(app->Document().Count(), 40);
    EXPECT_EQ(app->MainFrame()->windowTitle(), title);

    // A second comparison is a second window; closing one leaves the other.
    compareFiles.answer = {QString::fromStdString(a), QString::fromStdString(b)};
    app->MainFrame()->RunCommand(ID_COMPARE_FILES);
    ASSERT_EQ(app->Comparing().Windows().size(), 2U);
    window->close();
    EXPECT_TRUE(WaitUntil([&] {
        // Deferred deletions are delivered inside the wait. This lets the list shrink once the
        // closed window is destroyed, not merely hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return app->Comparing().Windows().size() == 1U;
    }));
}

TEST_F(CompareCommandTest, TheArchiveWindowsSelectionOpensAComparison) {
    std::vector<std::int64_t> ids;
    // Three runs of 20, 21 and 22 samples go straight into the archive before the application
    // starts.
    for (int i = 0; i < 3; ++i) {
        const std::string path =
            WriteRecording(dir / ("run" + std::to_string(i) + ".rec0"), 20 + i);
        const std::vector<unsigned char> file = ReadAll(path);
        ids.push_back(OpenArchive()
                          ->Add(std::vector<std::uint8_t>(file.begin(), file.end()), path)
                          .value->runId);
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_ARCHIVE_WINDOW));
    ArchiveWindow* archive = app->Archiving().Window();
    ASSERT_TRUE(WaitUntil([&] { return !archive->IsLoading(); }));
    // Every row is selected, and the compare button then opens a single window for all of them.
    archive->Table().selectAll();
    for (QPushButton* button : archive->findChildren<QPushButton*>()) {
        if (button->accessibleName() == U("Сравнить"))
            button->click();
    }
    ASSERT_TRUE(WaitUntil([&] { return app->Comparing().Windows().size() == 1U; }));
    const Study& study = app->Comparing().Windows()[0]->CurrentStudy();
    ASSERT_EQ(study.runs.size(), 3U);
    std::vector<std::string> labels;
    for (const StudyRun& run : study.runs)
        labels.push_back(run.label);
    std::vector<std::string> expected;
    // Labels are "archive:<id>" in the order SelectedRunIds returns, so the study keeps the
    // selection's order.
    for (const std::int64_t id : archive->SelectedRunIds())
        expected.push_back("archive:" + std::to_string(id));
    EXPECT_EQ(labels, expected);

    // Each file the comparison writes is an "exported" event of every archived run in it.
    compareSaves.answers.push_back(QString::fromStdString((dir / "study.csv").string()));
    ASSERT_TRUE(app->Comparing().Windows()[0]->Save(CompareOutput::Csv));
    // The exported events are written as archive work, so the log is read only once Pending() is
    // back to 0.
    ASSERT_TRUE(WaitUntil([&] { return app->Archiving().Pending() == 0; }));
    std::vector<std::int64_t> exported;
    const std::vector<ArchiveEvent> log = *OpenArchive()->Log(std::nullopt).value;
    for (const ArchiveEvent& e : log) {
        if (e.kind == ArchiveEventKind::Exported) {
            // The detail is the written path plus a suffix naming the comparison and its format.
            EXPECT_EQ(e.detail, (dir / "study.csv").string() + " (сравнение, CSV)");
            exported.push_back(*e.runId);
        }
    }
    std::vector<std::int64_t> inStudy = archive->SelectedRunIds();
    // Both lists are sorted so only the set of ids is compared, not the order of the log entries.
    std::sort(inStudy.begin(), inStudy.end());
    std::sort(exported.begin(), exported.end());
    EXPECT_EQ(exported, inStudy);
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
