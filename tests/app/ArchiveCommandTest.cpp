// SPDX-License-Identifier: GPL-3.0-or-later
// File → "Добавить в архив" and "Архив..." through the application's own wiring, on a real
// SQLite archive in the test's folder.
#include "AppFixture.h"
#include "app/ArchiveCommands.h"
#include "app/MainFrame.h"
#include "archive/ArchiveMadeText.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/RunTableModel.h"
#include "document/DataLoggerDoc.h"
#include "platform/CommandIds.h"
#include "recording/RecordingFile.h"

#include <QPushButton>
#include <QTableView>
#include <fstream>
#include <sstream>

namespace {

using ArchiveCommandTest = AppFixture;

QString U(const char* s) {
    return QString::fromUtf8(s);
}

// Parses archived bytes with the same reader used for recording files and keeps only the
// recording. Tests can then compare contents instead of raw bytes. The reader's other result
// fields are not looked at here.
Recording ReadBack(const std::vector<std::uint8_t>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return ReadRecording(in).recording;
}

TEST_F(ArchiveCommandTest, AddKeepsTheFilesBytesAndSaysWhetherTheRunWasNew) {
    const std::string path = WriteRecording(dir / "run.rec0", 40);
    ASSERT_TRUE(Start({QStringLiteral("termix"), QString::fromStdString(path)}));
    // Command states are refreshed explicitly so the enabled check reflects the recording loaded
    // from the command line. With no recording, FrameTest expects this same command to be
    // disabled.
    app->MainFrame()->UpdateCommandStates();
    ASSERT_TRUE(app->MainFrame()->CommandAction(ID_ARCHIVE_ADD)->isEnabled());

    // No archive yet: it is made once the user agrees.
    boxes.answers.push_back(MessageAnswer::Yes);
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_ARCHIVE_ADD));
    // Two boxes are expected: first the create question, which takes the queued Yes, then the
    // result. WaitUntil polls because the result box can appear after RunCommand has returned.
    ASSERT_TRUE(WaitUntil([&] { return boxes.shown.size() == 2; }));
    EXPECT_EQ(boxes.shown[0].text,
              U(kArchiveCreateQuestion).arg(QString::fromStdString(ArchivePath())).toStdString());
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNoDefaultNo);
    // Dropping the question moves the result box to index 0. The second add's box will then land
    // at index 1, when the size is back to 2.
    boxes.shown.erase(boxes.shown.begin());
    // The archive is reopened apart from the application to see what was really written. The run's
    // id is needed to build the expected message.
    const std::vector<ArchivedRun> runs = *OpenArchive()->List({}).value;
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(boxes.shown[0].text, U(kArchiveAddedText)
                                       .arg(QString::fromStdString(ArchivePath()))
                                       .arg(runs[0].id)
                                       .toStdString());
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Information);
    EXPECT_EQ(runs[0].sourcePath, path);
    const std::vector<unsigned char> file = ReadAll(path);
    // The archived bytes must equal the file byte for byte. The file is read as unsigned char, so
    // it is copied into the archive's uint8_t vector type before comparing.
    EXPECT_EQ(*OpenArchive()->Bytes(runs[0].id).value,
              std::vector<std::uint8_t>(file.begin(), file.end()));

    // Adding the same file again: no question is queued because the archive now exists. The reply
    // names the same id as already present, and the list stays at one run.
    app->MainFrame()->RunCommand(ID_ARCHIVE_ADD);
    ASSERT_TRUE(WaitUntil([&] { return boxes.shown.size() == 2; }));
    EXPECT_EQ(boxes.shown[1].text, U(kArchiveAlreadyThereText)
                                       .arg(QString::fromStdString(ArchivePath()))
                                       .arg(runs[0].id)
                                       .toStdString());
    EXPECT_EQ(OpenArchive()->List({}).value->size(), 1U);
}

// A mistyped place: the question comes before any folder or file, and "Нет" makes none.
TEST_F(ArchiveCommandTest, AddToAPlaceWithNoArchiveMakesNothingUnlessTheUserAgrees) {
    const std::string path = WriteRecording(dir / "run.rec0", 40);
    const std::string typo = (dir / "typo" / "archive.sqlite").string();
    // The stored archive path points into a folder that does not exist yet.
    StoreArchiveSettings({typo, true});
    ASSERT_TRUE(Start({QStringLiteral("termix"), QString::fromStdString(path)}));
    app->MainFrame()->RunCommand(ID_ARCHIVE_ADD);
    // Waits both for a box and for no pending archive work. This way the checks below on what was
    // created are not made while the add is still running.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.shown.empty() && app->Archiving().Pending() == 0; }));
    // Exactly one box, the question, with no result or error box after it.
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_NE(boxes.shown[0].text.find(typo), std::string::npos) << boxes.shown[0].text;
    // Neither the mistyped folder nor any file inside it exists after the refusal.
    EXPECT_FALSE(std::filesystem::exists(dir / "typo"));
}

TEST_F(ArchiveCommandTest, TheArchivesNameKeepsItsPercentSigns) {
    // As a socket folder's "%2F" in a PostgreSQL URI: the run's number must not land in it.
    const std::string archive = (dir / "a%2Fb" / "archive.sqlite").string();
    StoreArchiveSettings({archive, true});
    const std::string path = WriteRecording(dir / "run.rec0", 40);
    ASSERT_TRUE(Start({QStringLiteral("termix"), QString::fromStdString(path)}));
    boxes.answers.push_back(MessageAnswer::Yes); // yes, make the archive there
    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_ARCHIVE_ADD));
    ASSERT_TRUE(WaitUntil([&] { return boxes.shown.size() == 2; }));
    // The expected text is written out literally rather than with arg(), so the path keeps its
    // "%2F" exactly. The run number is 1 because the archive was just made.
    EXPECT_EQ(boxes.shown[1].text, "Запись добавлена в архив " + archive + " под номером 1.");
}

// The file changed after it was opened: what the chart shows is what is kept.
TEST_F(ArchiveCommandTest, AddKeepsTheShownRecordingWhenItsFileHasChanged) {
    const std::string path = WriteRecording(dir / "run.rec0", 40);
    ASSERT_TRUE(Start({QStringLiteral("termix"), QString::fromStdString(path)}));
    // The recording as the document holds it is captured before the file is rewritten with 50
    // samples.
    const Recording shown{app->Document().m_config, app->Document().Samples()};
    WriteRecording(dir / "run.rec0", 50);

    boxes.answers.push_back(MessageAnswer::Yes);
    app->MainFrame()->RunCommand(ID_ARCHIVE_ADD);
    ASSERT_TRUE(WaitUntil([&] { return boxes.shown.size() == 2; }));
    const std::vector<ArchivedRun> runs = *OpenArchive()->List({}).value;
    ASSERT_EQ(runs.size(), 1U);
    // Compared after decoding, so the check is on contents. The archive must hold the 40-sample
    // recording that was shown, not the 50-sample file now on disk.
    EXPECT_EQ(ReadBack(*OpenArchive()->Bytes(runs[0].id).value), shown);
}

TEST_F(ArchiveCommandTest, AddToAnArchiveThatIsSomethingElseWarnsAndLeavesItAlone) {
    const std::string path = WriteRecording(dir / "run.rec0", 40);
    // An 8-byte text file sits where the archive should be.
    WriteAll(ArchivePath(), std::string("my notes"));
    ASSERT_TRUE(Start({QStringLiteral("termix"), QString::fromStdString(path)}));
    app->MainFrame()->RunCommand(ID_ARCHIVE_ADD);
    // No answer is queued: the path already holds a file, so no create question is expected, only
    // a warning.
    ASSERT_TRUE(WaitUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Warning);
    EXPECT_NE(boxes.shown[0].text.find(ArchivePath()), std::string::npos) << boxes.shown[0].text;
    // Still 8 bytes, so the add neither overwrote nor extended the foreign file.
    EXPECT_EQ(ReadAll(ArchivePath()).size(), 8U);
}

TEST_F(ArchiveCommandTest, OpenFromTheArchiveWindowShowsTheRunAndNamesItInTheTitle) {
    const std::string path = WriteRecording(dir / "run.rec0", 40);
    const std::vector<unsigned char> file = ReadAll(path);
    // The run is stored straight into the archive before the application starts, so the window has
    // exactly one row to list.
    const std::int64_t id =
        OpenArchive()->Add(std::vector<std::uint8_t>(file.begin(), file.end()), path).value->runId;
    std::filesystem::remove(path); // the archive keeps the run on its own
    ASSERT_TRUE(Start());

    ASSERT_TRUE(app->MainFrame()->RunCommand(ID_ARCHIVE_WINDOW));
    ArchiveWindow* window = app->Archiving().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    // The window fills its list while IsLoading is true. The row count is only meaningful once
    // loading is over.
    ASSERT_TRUE(WaitUntil([&] { return !window->IsLoading(); }));
    ASSERT_EQ(window->Model().rowCount(), 1);
    // Selecting through the selection model, with whole rows, is what SelectedRunIds reads back.
    window->Table().selectionModel()->setCurrentIndex(window->Model().index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    EXPECT_EQ(window->SelectedRunIds(), std::vector<std::int64_t>{id});
    // The button is found by its accessible name. Clicking it loads the selected run into the main
    // document.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->accessibleName() == U("Открыть"))
            button->click();
    }

    const CDataLoggerDoc& doc = app->Document();
    ASSERT_EQ(doc.Count(), 40);
    // The document must decode-equal the archived bytes even though the source file was deleted.
    EXPECT_EQ(ReadBack(std::vector<std::uint8_t>(file.begin(), file.end())),
              (Recording{doc.m_config, doc.Samples()}));
    // The title names the recording, drawn from the fixture's data. WaitUntil allows for it being
    // set after the click returns.
    EXPECT_TRUE(WaitUntil([&] {
        return app->MainFrame()->windowTitle() ==
               U("Конфигуратор ВЕЛТА Термикс-Т [Камера 1, 2015-03-05 10:00:00]");
    })) << app->MainFrame()->windowTitle().toStdString();
    // Opening from the archive shows no box at all: no question and no error.
    EXPECT_TRUE(boxes.shown.empty());
}

} // namespace
