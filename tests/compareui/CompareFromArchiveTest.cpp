// SPDX-License-Identifier: GPL-3.0-or-later
// "Сравнить..." in the archive window on a real SQLite archive: enabled for 2 to 64 selected
// runs, each run read from the archive with its place, a damaged one named, the rest compared.
#include "CompareFixture.h"
#include "archiveui/ArchiveFixture.h"
#include "archiveui/ArchiveWindow.h"
#include "archiveui/RunTableModel.h"
#include "download/DownloadFakes.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>

namespace {

// The archive window is built only on first use. Runs added in a test body are therefore already
// in the archive before the first Reload lists them.
class CompareFromArchiveTest : public ArchiveFixture {
protected:
    ~CompareFromArchiveTest() override { delete compare.data(); }

    ArchiveWindow& Window() {
        if (!window) {
            window = std::make_unique<ArchiveWindow>(
                ArchiveWindowServices{Access(), boxes, saves, nullptr}, nullptr);
            // The handler records each batch of runs handed over, instead of opening a comparison
            // window.
            window->SetCompareHandler(
                [this](std::vector<RunLoad> runs) { handed.push_back(std::move(runs)); });
            QSignalSpy reloaded(window.get(), &ArchiveWindow::Reloaded);
            window->Reload();
            // Reloaded may fire inside Reload or later, so the count is checked before waiting up
            // to 10 s.
            EXPECT_TRUE(reloaded.count() > 0 || reloaded.wait(10000));
        }
        return *window;
    }

    QPushButton* CompareButton() {
        for (QPushButton* button : Window().findChildren<QPushButton*>()) {
            if (button->accessibleName() == U("Сравнить"))
                return button;
        }
        ADD_FAILURE() << "no button Сравнить";
        return nullptr;
    }

    // Selects these rows of the table (its order), as Ctrl+click would.
    void SelectRows(const std::vector<int>& rows) {
        // The selection is cleared first, so each call replaces the selection rather than adding
        // to it.
        QItemSelectionModel& selection = *Window().Table().selectionModel();
        selection.clearSelection();
        for (int row : rows)
            selection.select(Window().Model().index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    void SetPlace(std::int64_t id, const std::string& place) {
        EXPECT_TRUE(OpenArchive()->SetPlace(id, place).Ok());
    }

    // One run's bytes are lost behind the archive's back (a damaged file, a hand at the SQL).
    void DropBytes(std::int64_t id) {
        // The code uses its own named connection, opened on the same file the archive uses.
        const QString name = QStringLiteral("drop-bytes");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QString::fromStdString(ArchivePath()));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            // The archive's own guard against this goes first.
            ASSERT_TRUE(query.exec(QStringLiteral("DROP TRIGGER IF EXISTS run_bytes_no_delete")));
            query.prepare(QStringLiteral("DELETE FROM run_bytes WHERE run_id = ?"));
            query.addBindValue(static_cast<qlonglong>(id));
            ASSERT_TRUE(query.exec());
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Clicks "Сравнить..." and waits for the runs to be handed over.
    void Compare() {
        // The spy is set up before the click, so a signal sent during the click is still counted.
        QSignalSpy read(&Window(), &ArchiveWindow::CompareRead);
        ASSERT_TRUE(CompareButton()->isEnabled());
        CompareButton()->click();
        ASSERT_TRUE(read.count() > 0 || read.wait(10000));
    }

    RecordingMessageBoxes boxes;
    FakeSaveDialog saves;
    FakeCompareSaveDialog compareSaves;
    FixedClock clock;
    std::unique_ptr<ArchiveWindow> window;
    std::vector<std::vector<RunLoad>> handed;
    // The test owns the comparison window and deletes it in the destructor. The QPointer reads
    // null if the window is already gone.
    QPointer<CompareWindow> compare;
};

// The ids are read before Compare and matched to the handed-over runs by index, so their order
// must follow SelectedRunIds. Each label is "archive:" plus the id, only b has a place, and each
// digest equals the one the archive stores.
TEST_F(CompareFromArchiveTest, EnabledForTwoOrMoreSelectedRunsAndHandsThemOverWithTheirPlaces) {
    const std::int64_t a = AddRun(MakeRun("Камера 1", {2024, 5, 1, 8, 0, 0}, 30, 40));
    const std::int64_t b = AddRun(MakeRun("Камера 2", {2024, 5, 1, 8, 5, 0}, 30, 60));
    const std::int64_t c = AddRun(MakeRun("Камера 3", {2024, 5, 1, 8, 10, 0}, 30, 20));
    SetPlace(b, "Верхний стеллаж");
    ASSERT_EQ(Window().Model().rowCount(), 3);

    // With one row selected the button is disabled; it is enabled once three rows are selected.
    SelectRows({0});
    EXPECT_FALSE(CompareButton()->isEnabled());
    SelectRows({0, 1, 2});
    EXPECT_TRUE(CompareButton()->isEnabled());
    const std::vector<std::int64_t> ids = Window().SelectedRunIds();
    Compare();

    ASSERT_EQ(handed.size(), 1U);
    ASSERT_EQ(handed[0].size(), 3U);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto* run = std::get_if<LoadedRun>(&handed[0][i]);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->label, "archive:" + std::to_string(ids[i]));
        EXPECT_EQ(run->place, ids[i] == b ? "Верхний стеллаж" : "");
        EXPECT_EQ(run->sha256, OpenArchive()->Find(ids[i]).value->sha256);
    }
    EXPECT_TRUE(Window().StatusText().contains(U("Записи сравниваются: 3.")));

    // A real comparison window is built from the handed-over runs to show that a place reaches its
    // StudyRun.
    compare = new CompareWindow(std::move(handed[0]), {boxes, compareSaves, clock}, nullptr);
    ASSERT_EQ(compare->CurrentStudy().runs.size(), 3U);
    std::vector<std::string> places;
    for (const StudyRun& run : compare->CurrentStudy().runs)
        places.push_back(run.place);
    EXPECT_NE(std::find(places.begin(), places.end(), "Верхний стеллаж"), places.end());
    (void)a;
    (void)c;
}

TEST_F(CompareFromArchiveTest, ADamagedRunIsNamedAndTheRestCompared) {
    AddRun(MakeRun("Камера 1", {2024, 5, 1, 8, 0, 0}, 30, 40));
    const std::int64_t b = AddRun(MakeRun("Камера 2", {2024, 5, 1, 8, 5, 0}, 30, 60));
    AddRun(MakeRun("Камера 3", {2024, 5, 1, 8, 10, 0}, 30, 20));
    // With b's bytes deleted, its load becomes a failure. The window then compares the other two
    // and names archive:b in its notes with "повреждена".
    DropBytes(b);
    SelectRows({0, 1, 2});
    Compare();
    ASSERT_EQ(handed.size(), 1U);
    compare = new CompareWindow(std::move(handed[0]), {boxes, compareSaves, clock}, nullptr);
    EXPECT_EQ(compare->CurrentStudy().runs.size(), 2U);
    const QString label = QStringLiteral("archive:%1").arg(b);
    EXPECT_TRUE(compare->NotesText().contains(label)) << compare->NotesText().toStdString();
    EXPECT_TRUE(compare->NotesText().contains(U("повреждена")))
        << compare->NotesText().toStdString();
}

TEST_F(CompareFromArchiveTest, AnArchiveThatCannotBeOpenedIsSaidAndNothingHandedOver) {
    AddRun(MakeRun("Камера 1", {2024, 5, 1, 8, 0, 0}, 30, 40));
    AddRun(MakeRun("Камера 2", {2024, 5, 1, 8, 5, 0}, 30, 60));
    SelectRows({0, 1});
    // The archive goes away between the listing and the comparison.
    std::filesystem::remove(ArchivePath());
    std::filesystem::create_directory(ArchivePath());
    Compare();
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(Window().StatusText().isEmpty());
    // Nothing is handed over, a status is shown, and the button stays enabled after the failure.
    EXPECT_TRUE(CompareButton()->isEnabled());
}

TEST_F(CompareFromArchiveTest, NoHandlerNoButton) {
    AddRun(MakeRun("Камера 1", {2024, 5, 1, 8, 0, 0}, 30, 40));
    AddRun(MakeRun("Камера 2", {2024, 5, 1, 8, 5, 0}, 30, 60));
    // With the handler cleared, the button stays disabled even with two rows selected.
    Window().SetCompareHandler(nullptr);
    SelectRows({0, 1});
    EXPECT_FALSE(CompareButton()->isEnabled());
}

} // namespace
